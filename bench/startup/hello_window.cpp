// The start-up benchmark's reference: a Qt Widgets window with one label, which prints "painted" once it has painted
// and ends, as the app does under FLOTTAXIS_EXIT_AFTER_FIRST_PAINT. A number as the argument shows the window that
// many milliseconds after the event loop starts (as the app's window restore waits before showing its window).
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !_done) {
            _done = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool _done = false;
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstPaintExit exit;
    app.installEventFilter(&exit);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello, world")));
    window.resize(1200, 800);
    const int showAfterMs = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    if (showAfterMs > 0)
        QTimer::singleShot(showAfterMs, &window, &QWidget::show);
    else
        window.show();
    return app.exec();
}
