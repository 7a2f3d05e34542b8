// Opening the operator selector over 2,000 operators (rows are painted lazily, so the first frame is quick), against
// a plain QListView over a string model of the same rows in a window of the same size. Medians of 7 rounds.
#include "bench_common.h"
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/utils/local_time_zone.h"
#include "presentation/application_theme_binder.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>

#include <cstdio>
#include <vector>

using BenchCommon::elapsedMs;
using BenchCommon::median;

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    NeumorphicAnimations::setEnabled(false);
    TempStore temp;
    PreferencesStore store(temp.filePath("prefs.json"));
    PreferencesStore::setInstance(&store);
    ThemeProvider provider(&store);
    ThemeProvider::setInstance(&provider);

    QList<Employee> employees;
    QStringList texts;
    for (int i = 1; i <= 2000; ++i) {
        Employee e;
        e.id = i;
        e.name = QStringLiteral("Nome%1").arg(i);
        e.surname = QStringLiteral("Cognome");
        e.mobilePhone = QStringLiteral("333%1").arg(i, 7, 10, QChar('0'));
        employees.append(e);
        texts << *e.surname + u' ' + *e.name + u'\n' + *e.mobilePhone;
    }
    std::vector<double> open, scroll, baseOpen, baseScroll;
    for (int round = 0; round < 8; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            ResourceSelector dialog(employees, {5, 17});
            dialog.resize(600, 900);
            dialog.show();
            dialog.grab(); // the first frame, rows included
            const double o = elapsedMs(timer);
            timer.restart();
            dialog.listView()->scrollToBottom();
            dialog.grab();
            const double s = elapsedMs(timer);
            if (round > 0) {
                open.push_back(o);
                scroll.push_back(s);
            }
        }
        timer.restart();
        {
            QStringListModel model(texts);
            QListView view;
            view.setModel(&model);
            view.setUniformItemSizes(true);
            view.resize(600, 900);
            view.show();
            view.grab();
            const double o = elapsedMs(timer);
            timer.restart();
            view.scrollToBottom();
            view.grab();
            const double s = elapsedMs(timer);
            if (round > 0) {
                baseOpen.push_back(o);
                baseScroll.push_back(s);
            }
        }
    }
    std::printf("bench_resource_selector: 2000 operators, medians of 7 rounds\n");
    std::printf("  open + first frame: selector %.1f ms, plain QListView %.1f ms, ratio %.2f\n", median(open),
                median(baseOpen), median(open) / median(baseOpen));
    std::printf("  scroll to the end + frame: selector %.1f ms, plain QListView %.1f ms, ratio %.2f\n", median(scroll),
                median(baseScroll), median(scroll) / median(baseScroll));
    return 0;
}
