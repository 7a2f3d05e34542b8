#include "app_version.h"
#include "presentation/app/app_main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QApplication::setApplicationVersion(FLOTTAXIS_VERSION);
    return AppMain::run(app);
}
