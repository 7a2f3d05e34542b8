/*
 * Queues short messages and shows them one at a time in a single bar that is created once, hidden
 * and reused. A message enters the history and the queue together; when nothing is current, the
 * next one is taken out, written into the bar, placed and given its time, and the timer's end
 * hides it and pulls the one after it. While _current is set, new messages only wait, and the
 * host's resizes and new children make the bar move or rise.
 */
#include "presentation/app/notices.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {
constexpr int margin = 16;
const char* keepClearProperty = "_flottaxisKeepClearOfNotices";

// The floating form: a rounded panel of the notice's colour.
// To assistive technology an alert, read as its text, said as it shows.
class NoticeBar : public QWidget, public AccessibleControl {
public:
    explicit NoticeBar(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents, false); }
    QColor color;

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};
} // namespace

Notices::Notices(QWidget* host) : QObject(host), _host(host) {
    auto* bar = new NoticeBar(host);
    _bar = bar;
    auto* layout = new QHBoxLayout(_bar);
    layout->setContentsMargins(16, 14, 16, 14);
    _label = new QLabel(_bar);
    _label->setWordWrap(true);
    layout->addWidget(_label);
    _bar->hide();
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &Notices::dismissCurrent);
    host->installEventFilter(this);
}

Notices::~Notices() = default;

QWidget* Notices::bar() const {
    return _bar;
}

void Notices::show(const QString& text, const QColor& background, std::chrono::milliseconds duration,
                   const QColor& textColor) {
    show(Notice{text, background, textColor, duration});
}

void Notices::show(Notice notice) {
    if (!notice.background.isValid())
        notice.background = defaultColor();
    if (!notice.textColor.isValid())
        notice.textColor = Qt::white;
    _history.append(notice);
    _queue.append(notice);
    // While a notice is on screen, the timer's end calls _showNext() for those that wait; only an
    // idle bar needs the push from here.
    if (!_current)
        _showNext();
}

void Notices::dismissCurrent() {
    _timer->stop();
    _current.reset();
    if (_bar)
        _bar->hide();
    _showNext();
}

void Notices::clear() {
    _queue.clear();
    _timer->stop();
    _current.reset();
    _bar->hide();
}

QStringList Notices::historyTexts() const {
    QStringList texts;
    for (const Notice& n : _history)
        texts << n.text;
    return texts;
}

void Notices::_showNext() {
    if (_queue.isEmpty() || !_host)
        return;
    _current = _queue.takeFirst();
    // The colour is a plain field and asks for no repaint; the bar is hidden at this point, so the
    // show() below paints it.
    static_cast<NoticeBar*>(_bar)->color = _current->background;
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, _current->textColor);
    _label->setPalette(palette);
    _label->setText(_current->text);
    _place();
    _bar->show();
    _bar->raise();
    if (QAccessible::isActive()) {
        QAccessibleEvent alert(_bar, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    // The time runs from here, not from the call to show(): two notices of 4000 ms given together
    // end after about 4 and 8 seconds.
    _timer->start(_current->duration);
    emit shown(_current->text);
}

void Notices::_place() {
    if (!_host)
        return;
    const int width = qMax(0, _host->width() - 2 * margin);
    const int height =
        _bar->layout()->hasHeightForWidth() ? _bar->layout()->heightForWidth(width) : _bar->sizeHint().height();
    // Above whatever at the bottom must stay in view and in reach: action bars, a scroll bar, the offline badge.
    int bottom = _host->height() - margin;
    // With a host 700 high and a bar 46 high, bottom starts at 684; a marked widget covering 650
    // to 699 meets the band from 638 to 684, so bottom becomes 642 and the bar's top 596.
    for (QWidget* w : _host->findChildren<QWidget*>()) {
        if (!w->property(keepClearProperty).toBool() || !w->isVisible() || w->window() != _host->window())
            continue;
        const QRect at(w->mapTo(_host, QPoint(0, 0)), w->size());
        if (at.right() >= margin && at.left() < margin + width && at.bottom() >= bottom - height && at.top() < bottom)
            bottom = std::min(bottom, at.top() - 8);
    }
    // In a low host the bar's top stops at 0 instead of going negative.
    bottom = std::max(bottom, height);
    _bar->setGeometry(margin, bottom - height, width, height);
}

void Notices::keepClearOf(QWidget* widget) {
    widget->setProperty(keepClearProperty, true);
}

bool Notices::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _host && event->type() == QEvent::Resize && _current)
        _place();
    // A child added later is stacked above its siblings and would hide the bar.
    if (watched == _host && event->type() == QEvent::ChildAdded && _current)
        _bar->raise();
    return QObject::eventFilter(watched, event);
}
