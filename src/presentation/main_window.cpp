#include "presentation/main_window.h"

#include "app_version.h"

#include <QStackedWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), _pages(new QStackedWidget(this)) {
    setWindowTitle(windowTitleText());
    setCentralWidget(_pages);
    resize(1280, 800);
}

QString MainWindow::windowTitleText() {
    return QStringLiteral("Flottaxis - Vers. ") + QStringLiteral(FLOTTAXIS_VERSION);
}
