#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class QLabel;
class QTimer;
class QWidget;

// The window's notices: short messages floating at the bottom of the window, 16 px from its edges, one at a time.
// One per window (MainWindow owns it); a notice outlives the page that showed it, and notices shown while one is
// on screen wait their turn in order.
//
//     notices().show("Salvato");                                  // dark grey, 4 seconds
//     notices().show("Sei offline.", Notices::orange());          // the caller's colour
//     notices().show(text, Notices::red(), std::chrono::seconds(2));
//
// Tests read what was shown through current(), queued() and history().
class Notices : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString text;
        QColor background;
        QColor textColor;
        std::chrono::milliseconds duration{4000};
    };

    static QColor defaultColor() { return QColor(0x32, 0x32, 0x32); }
    static QColor red() { return QColor(0xF4, 0x43, 0x36); }
    static QColor orange() { return QColor(0xFF, 0x98, 0x00); }
    static QColor green() { return QColor(0x4C, 0xAF, 0x50); }
    static constexpr std::chrono::milliseconds defaultDuration{4000};

    // The notices float over host (the window's central area).
    explicit Notices(QWidget* host);
    ~Notices() override;

    void show(const QString& text, const QColor& background = defaultColor(),
              std::chrono::milliseconds duration = defaultDuration, const QColor& textColor = Qt::white);
    void show(Notice notice);

    // Marks a widget that notices must never cover (a page's action bar, a scroll bar): they float above it.
    static void keepClearOf(QWidget* widget);

    // Takes the notice on screen away now; the next one, if any, follows.
    void dismissCurrent();
    // Takes every notice away, also those waiting.
    void clear();

    std::optional<Notice> current() const { return _current; }
    QList<Notice> queued() const { return _queue; }
    // Every notice shown or queued so far, in order.
    QList<Notice> history() const { return _history; }
    QStringList historyTexts() const;
    void clearHistory() { _history.clear(); }

    QWidget* bar() const;

signals:
    void shown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showNext();
    void _place();

    QPointer<QWidget> _host;
    QWidget* _bar;
    QLabel* _label;
    QTimer* _timer;
    std::optional<Notice> _current;
    QList<Notice> _queue;
    QList<Notice> _history;
};
