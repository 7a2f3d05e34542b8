#include "gallery.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>

QList<Gallery::Entry>& Gallery::entries() {
    static QList<Entry> list;
    return list;
}

bool Gallery::add(const QString& name, Render render) {
    entries().append({name, std::move(render)});
    return true;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [name pattern]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // Only the entries whose names match, to look again at a few pictures without waiting for all of them.
    const QRegularExpression only(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());

    // Deterministic pictures: no animations, a fixed code, fresh preferences.
    NeumorphicAnimations::setEnabled(false);
    NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("04712").left(length); });
    TempStore temp;
    PreferencesStore store(temp.filePath("preferences.json"));
    PreferencesStore::setInstance(&store);
    ThemeProvider provider(&store);
    ThemeProvider::setInstance(&provider);
    ApplicationThemeBinder binder(provider);
    // As the app does at start: a frame built before any entry installed them would show an empty menu bar.
    MenuModel::installMenus();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);

    int written = 0;
    for (auto theme : {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
        provider.setTheme(theme);
        binder.apply();
        for (const auto& entry : Gallery::entries()) {
            if (!only.match(entry.name).hasMatch())
                continue;
            // A page-coloured backdrop, as the control would sit on a page.
            QWidget page;
            page.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&page);
            QWidget* widget = entry.render(theme);
            // A dialog brings its own barrier over the page.
            const int margin = widget->inherits("QDialog") ? 0 : 24;
            layout->setContentsMargins(margin, margin, margin, margin);
            widget->setParent(&page);
            layout->addWidget(widget);
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.show();
            page.adjustSize();
            QApplication::processEvents();
            const QString file = out.filePath(entry.name + "_" + AppCustomThemes::name(theme) + ".png");
            if (!page.grab().save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d screenshots in %s\n", written, qPrintable(out.path()));
    return 0;
}
