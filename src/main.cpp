#include "app_version.h"
#include "core/providers/theme_provider.h"
#include "core/services/installation_settings.h"
#include "presentation/application_theme_binder.h"
#include "presentation/main_window.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QApplication::setApplicationVersion(FLOTTAXIS_VERSION);

    try {
        InstallationSettings::setInstance(InstallationSettings::load());
    } catch (const InstallationSettings::Error& error) {
        std::fprintf(stderr, "Flottaxis: %s\n", error.what());
        QMessageBox::critical(nullptr, "Flottaxis", QString::fromUtf8(error.what()));
        return 2;
    }

    // The one theme provider; the binder makes palette and style follow it.
    ThemeProvider themeProvider;
    ThemeProvider::setInstance(&themeProvider);
    ApplicationThemeBinder themeBinder(themeProvider);

    MainWindow window;
    window.show();
    return app.exec();
}
