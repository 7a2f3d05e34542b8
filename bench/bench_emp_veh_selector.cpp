// Opening the operator selector over 2,000 operators: rows are painted lazily, so the first frame is quick.
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/pickers/neumorphic_emp_veh_selector.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>

#include <cstdio>

// Each of three rounds builds a fresh dialog and times it twice: construction through the first
// frame, then a jump to the list's end with the frame that follows. Frames are forced with grab(),
// so no event loop runs. The times are only printed, not checked against a limit.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    NeumorphicAnimations::setEnabled(false);
    TempStore temp;
    PreferencesStore store(temp.filePath("prefs.json"));
    // The registered instances are locals of main, declared before the dialogs so that they
    // outlive them.
    PreferencesStore::setInstance(&store);
    ThemeProvider provider(&store);
    ThemeProvider::setInstance(&provider);

    QList<Employee> employees;
    for (int i = 1; i <= 2000; ++i) {
        Employee e;
        e.id = i;
        e.name = QStringLiteral("Nome%1").arg(i);
        e.surname = QStringLiteral("Cognome");
        // Zero-padded to seven digits, so 42 gives 3330000042 and each number has ten digits.
        e.mobilePhone = QStringLiteral("333%1").arg(i, 7, 10, QChar('0'));
        employees.append(e);
    }
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        NeumorphicEmpVehSelector dialog(employees, {5, 17});
        dialog.resize(600, 900);
        dialog.show();
        dialog.grab(); // the first frame, rows included
        std::printf("open + first frame, 2000 operators: %lld ms\n", static_cast<long long>(timer.elapsed()));
        // Restarting after the print keeps console output out of the scroll figure.
        timer.restart();
        dialog.listView()->scrollToBottom();
        dialog.grab();
        std::printf("scroll to the end + frame: %lld ms\n", static_cast<long long>(timer.elapsed()));
    }
    return 0;
}
