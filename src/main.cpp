#include "app_version.h"
#include "presentation/app/app_main.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Flottaxis");
    QApplication::setOrganizationName("Flottaxis");
    QApplication::setApplicationVersion(FLOTTAXIS_VERSION);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/icon/icon.png")));
    return AppMain::run(app);
}
