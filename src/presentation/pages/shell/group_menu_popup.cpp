/*
 * Shows a list of menu entries as a pop-up that is an ordinary child widget, not a window of its
 * own. openBelow puts an unseen catcher over the anchor's window, makes the pop-up the catcher's
 * child and moves the focus to the first choice. A choice closes the pop-up and then emits its
 * value; Escape, a press on the catcher or a resize of the window only closes it. Closing hides
 * both widgets, returns the focus and leads to the deletion of the pop-up, which takes the catcher
 * with it.
 */
#include "presentation/pages/shell/group_menu_popup.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/release_click.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {
// Declares no Q_OBJECT, so the pop-up tells choices from dividers by dynamic_cast; qobject_cast
// would not know the type.
class PopupItem : public QAbstractButton, public AccessibleControl {
public:
    PopupItem(const MenuEntry& entry, QWidget* parent) : QAbstractButton(parent), _entry(entry) {
        setText(entry.label);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
    }
    const MenuEntry& entry() const { return _entry; }
    QAccessible::Role accessibleRole() const override { return QAccessible::MenuItem; }
    QSize sizeHint() const override {
        QFont f = font();
        f.setPixelSize(14);
        // A label 100 px wide makes the item 176 wide. The paint below starts the label at 48 and
        // gives it width() - 60 = 116 px, so it fits without being cut.
        return {QFontMetrics(f).horizontalAdvance(text()) + 24 + 20 + 32, 40};
    }

protected:
    // Up and Down go from choice to choice, as in a menu.
    void keyPressEvent(QKeyEvent* event) override {
        if (!Accessibility::moveFocusInList(this, event, Qt::Vertical))
            QAbstractButton::keyPressEvent(event);
    }
    // The choice is on its way before the item paints itself released.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!takeReleaseClick(*this, *event))
            QAbstractButton::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = _entry.destination == MenuDestination::logout ? TopMenuBar::logoutColor
                                                                           : NeumorphicConstants::getTextColor();
        if (underMouse() || hasFocus()) {
            QColor hover = color;
            hover.setAlphaF(0.08);
            p.fillRect(rect(), hover);
        }
        if (hasFocus())
            SoftShadowPainter::paintFocusRing(p, QRectF(rect()).adjusted(4, 1, -4, -1), 6);
        paintMenuIcon(p, QRectF(16, (height() - 20) / 2.0, 20, 20), _entry, color, std::nullopt);
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRectF(16 + 20 + 12, 0, width() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MenuEntry _entry;
};

class PopupDivider : public QWidget {
public:
    explicit PopupDivider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(9);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor line = NeumorphicConstants::getSubtitleColor();
        line.setAlphaF(0.25);
        p.fillRect(QRectF(8, height() / 2.0, width() - 16, 1), line);
    }
};
// Spread over the window, unseen, while a pop-up is open: a click beside the pop-up closes it and reaches nothing
// under it, as a pop-up window's would.
class PopupCatcher : public QWidget {
public:
    PopupCatcher(QWidget* window, QWidget* popup) : QWidget(window), _popup(popup) {
        setGeometry(window->rect());
        // The catcher does not follow the window's size by itself; the filter lets it see the
        // resize.
        window->installEventFilter(this);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (_popup)
            _popup->close();
    }
    // The wheel is swallowed too but, unlike a press, leaves the pop-up open.
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The catcher's size and the pop-up's place were worked out for the window as it was at
        // opening, so a resize closes the pop-up instead of moving it.
        if (watched == parent() && event->type() == QEvent::Resize && _popup)
            _popup->close();
        return QWidget::eventFilter(watched, event);
    }

private:
    // The pop-up dies before its catcher, which is deleted in answer; the pointer turns null in
    // between.
    QPointer<QWidget> _popup;
};
} // namespace

GroupMenuPopup::GroupMenuPopup(const QList<MenuEntry>& entries, QWidget* parent) : QWidget(parent) {
    // close() hides the pop-up and deletes it later, so each one is opened once and its owner must
    // not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without this, a pop-up made with a parent not yet on screen would appear together with that
    // parent.
    hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    for (const MenuEntry& e : entries) {
        if (e.isDivider()) {
            auto* divider = new PopupDivider(this);
            _rows << divider;
            layout->addWidget(divider);
            continue;
        }
        auto* item = new PopupItem(e, this);
        const QString value = e.value;
        connect(item, &QAbstractButton::clicked, this, [this, value] {
            // Closing first means the receiver finds the pop-up hidden and the focus returned. The
            // deletion is only scheduled at this point, so this object can still emit, and the
            // lambda holds its own copy of the value.
            close();
            emit chosen(value);
        });
        _rows << item;
        layout->addWidget(item);
    }
    setMinimumWidth(220);
}

void GroupMenuPopup::openBelow(QWidget* anchor) {
    QWidget* window = anchor->window();
    auto* catcher = new PopupCatcher(window, this);
    // The catcher starts at the window's corner, so window coordinates serve for move() below.
    setParent(catcher);
    connect(this, &QObject::destroyed, catcher, &QObject::deleteLater);
    // The size must be settled here, since the clamping below reads width() and height().
    adjustSize();
    // Under the anchor, kept inside the window.
    QPoint at = anchor->mapTo(window, QPoint(0, anchor->height()));
    // In a window 800 px wide a 220 px pop-up can start at 580 at most, so an anchor at 700 gives
    // 580. The inner max keeps the upper bound from falling below 0, which std::clamp does not
    // allow; a pop-up larger than the window starts at 0.
    at.setX(std::clamp(at.x(), 0, std::max(0, window->width() - width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, window->height() - height())));
    move(at);
    // Noted before the pop-up takes the focus, for hideEvent to give back.
    _returnFocus = window->focusWidget();
    // The catcher is shown before the pop-up: a child of a hidden parent stays invisible and could
    // not take the focus.
    catcher->show();
    catcher->raise();
    show();
    // The keys start on the first choice, as in a menu.
    for (QWidget* row : std::as_const(_rows))
        if (dynamic_cast<PopupItem*>(row)) {
            row->setFocus(Qt::PopupFocusReason);
            return;
        }
    // Reached when there is no choice at all; with the focus on the pop-up itself, Escape still
    // arrives.
    setFocus(Qt::PopupFocusReason);
}

bool GroupMenuPopup::focusNextPrevChild(bool next) {
    // Tab and the arrow keys go round the choices, never to the page under the pop-up.
    QList<QWidget*> items;
    for (QWidget* row : std::as_const(_rows))
        if (dynamic_cast<PopupItem*>(row) && row->isEnabled())
            items << row;
    if (items.isEmpty())
        return false;
    const qsizetype at = items.indexOf(focusWidget());
    // With three choices, forward from index 2 gives 3 % 3 = 0 and back from 0 gives 2 % 3 = 2.
    // When none has the focus, either direction goes to the first.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : items.size() - 1)) % items.size();
    items[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void GroupMenuPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The catcher lives until the pop-up is really deleted; left visible, it would go on taking
    // the clicks meant for the page.
    if (QWidget* catcher = parentWidget())
        catcher->hide();
    // The earlier holder may have been deleted or hidden while the pop-up was open; then the focus
    // is left alone.
    if (_returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::PopupFocusReason);
}

QStringList GroupMenuPopup::shownItems() const {
    QStringList out;
    for (QWidget* row : _rows)
        if (auto* item = dynamic_cast<PopupItem*>(row))
            out << item->text();
        else
            out << QStringLiteral("—");
    return out;
}

// The first choice with that label, or null; a divider is never returned. The pop-up keeps
// ownership.
QAbstractButton* GroupMenuPopup::item(const QString& label) const {
    for (QWidget* row : _rows)
        if (auto* item = dynamic_cast<PopupItem*>(row); item && item->text() == label)
            return item;
    return nullptr;
}

void GroupMenuPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel in on each side, so that the one-pixel outline lies inside the widget and is
    // not cut at its edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, NeumorphicConstants::getBaseColor());
    QColor edge = NeumorphicConstants::getSubtitleColor();
    edge.setAlphaF(0.2);
    p.setPen(edge);
    p.drawPath(path);
}

// Keys that the focused choice leaves unused come up to here, its parent.
void GroupMenuPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Return presses the choice under the focus, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* item = qobject_cast<QAbstractButton*>(focusWidget()); item && isAncestorOf(item)) {
            item->click();
            return;
        }
    }
    // Like a pop-up window, it holds the keys while open.
    event->accept();
}
