#pragma once

#include <QMainWindow>

class QStackedWidget;

// The application's one window; the pages live in its stack.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    QStackedWidget* pageStack() const { return _pages; }
    static QString windowTitleText();

private:
    QStackedWidget* _pages;
};
