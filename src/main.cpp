/*
 * Starts the application: loads the time zone, creates the QApplication, names it, and returns
 * AppMain::run's result as the exit code.
 */
#include "app_version.h"
#include "core/utils/local_time_zone.h"
#include "presentation/app/app_main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QApplication::setApplicationVersion(FLOTTAXIS_VERSION);
    return AppMain::run(app);
}
