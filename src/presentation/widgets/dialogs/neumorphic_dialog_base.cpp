#include "presentation/widgets/dialogs/neumorphic_dialog_base.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

struct NeumorphicDialogBase::Closing::State {
    bool closed = false;
    std::coroutine_handle<> waiting;
};

bool NeumorphicDialogBase::Closing::await_ready() const noexcept {
    return _state->closed;
}

void NeumorphicDialogBase::Closing::await_suspend(std::coroutine_handle<> waiting) noexcept {
    _state->waiting = waiting;
}

namespace {
// Resumes the coroutine awaiting a dialog's close once: when the posted call runs, or when the call is dropped
// unrun (the application goes), whichever comes first.
class Wake {
public:
    explicit Wake(std::shared_ptr<NeumorphicDialogBase::Closing::State> state) : _state(std::move(state)) {}
    Wake(const Wake&) = delete;
    Wake& operator=(const Wake&) = delete;
    ~Wake() { resume(); }

    void resume() {
        if (std::coroutine_handle<> waiting = std::exchange(_state->waiting, {}))
            waiting.resume();
    }

private:
    std::shared_ptr<NeumorphicDialogBase::Closing::State> _state;
};

// Room around the panel, so that the barrier shows on every side.
constexpr int kBarrierMargin = 24;
// A window lower than the content still shows this much of it before the scrolling starts.
constexpr int kLeastContentHeight = 120;

// The panel's content area: as tall as its content at the panel's width (the height that wrapped texts need, not
// the one-line guess of a size hint), and willing to shrink and scroll when the window is lower than that.
class ContentScrollArea : public QScrollArea {
public:
    explicit ContentScrollArea(QWidget* panel) : QScrollArea(panel) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A click on the panel's background must leave the focus where it is (in a digit box, say).
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        // No style sheet here: one on the scroll area would reach every field of every dialog, and the style-sheet
        // style paints a line edit's or text edit's own box behind its text.
        // A thin neutral bar that sits well on every theme.
        verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; "
            "min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    }

    QSize sizeHint() const override {
        const int w = contentWidth();
        return {w, contentHeight(w)};
    }
    QSize minimumSizeHint() const override {
        const int w = contentWidth();
        return {w, std::min(contentHeight(w), kLeastContentHeight)};
    }

    // The bar shows only when the content, measured at the whole width, is taller than the room: once shown, Qt
    // measures the content at the width the bar leaves, where a text may need one line more, and so keeps a bar
    // for a content that would fit without it.
    void settle() {
        const QSize room = maximumViewportSize();
        const Qt::ScrollBarPolicy policy =
            contentHeight(room.width()) <= room.height() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
        if (verticalScrollBarPolicy() != policy)
            setVerticalScrollBarPolicy(policy);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        settle();
        QScrollArea::resizeEvent(event);
    }
    // Only as far as the control needs, so that the focus going to a button never scrolls more of the title
    // away than it must (Qt's own keeps 50 px around it).
    bool focusNextPrevChild(bool next) override {
        if (!QWidget::focusNextPrevChild(next))
            return false;
        if (QWidget* focus = focusWidget(); focus && widget() && widget()->isAncestorOf(focus))
            ensureWidgetVisible(focus, 0, 0);
        return true;
    }

private:
    // The width the content gets: the panel's, less its padding, before the panel has taken it.
    int contentWidth() const {
        const QWidget* panel = parentWidget();
        const int panelWidth = panel->minimumWidth() == panel->maximumWidth() ? panel->maximumWidth() : panel->width();
        const QMargins m = panel->contentsMargins();
        return std::max(1, panelWidth - m.left() - m.right());
    }
    int contentHeight(int width) const {
        const QWidget* content = widget();
        if (!content)
            return 0;
        if (QLayout* column = content->layout())
            return column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
        return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
    }
};
} // namespace

NeumorphicDialogBase::NeumorphicDialogBase(QWidget* parent)
    : QDialog(parent), _closing(std::make_shared<Closing::State>()) {
    if (QWidget* host = parent ? parent->window() : nullptr) {
        setParent(host, Qt::Widget);
        // Hidden until opened, as a window would be.
        hide();
        // It still goes with what it was opened from (a page, a sheet), as a child of it would.
        if (parent != host)
            connect(parent, &QObject::destroyed, this, [this] { delete this; });
    } else {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Dialog);
        setAttribute(Qt::WA_TranslucentBackground);
        setModal(true);
    }
    auto* outer = new QVBoxLayout(this);
    // The dialog takes the window's size whatever its content: the panel narrows to fit, or its content scrolls.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    outer->setContentsMargins(kBarrierMargin, kBarrierMargin, kBarrierMargin, kBarrierMargin);
    outer->addStretch(1);
    _panel = new NeumorphicContainer(this);
    _panel->setDepth(0);
    _panel->setShadowRoom(0);
    _panel->setPadding(24);
    _panel->setFixedWidth(_panelWidth);
    // Never taller than the content: a picker's expanding grid must not stretch the panel to the window.
    _panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* frame = new QVBoxLayout(_panel);
    frame->setContentsMargins(0, 0, 0, 0);
    _scroll = new ContentScrollArea(_panel);
    auto* content = new QWidget;
    _panelLayout = new QVBoxLayout(content);
    // The panel's padding is the only margin: the style's layout margin would push fixed-width content off-centre.
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    _panelLayout->setSpacing(16);
    _scroll->setWidget(content);
    // setWidget turns the fill on; the panel paints the surface, with its rounded corners.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    frame->addWidget(_scroll);
    outer->addWidget(_panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

NeumorphicDialogBase::~NeumorphicDialogBase() {
    if (isVisible())
        giveFocusBack();
    closeOnDestruction();
}

NeumorphicDialogBase* NeumorphicDialogBase::openIn(const QWidget* window) {
    if (!window)
        return nullptr;
    // The children's order is their stacking order: the last one open is on top.
    const QList<NeumorphicDialogBase*> dialogs =
        window->findChildren<NeumorphicDialogBase*>(Qt::FindDirectChildrenOnly);
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if ((*it)->isVisible() && !(*it)->isClosed())
            return *it;
    return nullptr;
}

void NeumorphicDialogBase::closeOnDestruction() {
    // A pending await must not wait forever for a dialog that is gone.
    _markClosed();
    if (!_closed) {
        _closed = true;
        emit closed();
    }
}

void NeumorphicDialogBase::_markClosed() {
    if (_closing->closed)
        return;
    _closing->closed = true;
    if (!_closing->waiting)
        return;
    auto wake = std::make_shared<Wake>(_closing);
    // Posted to the application, which outlives every dialog and page.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [wake] { wake->resume(); }, Qt::QueuedConnection);
}

void NeumorphicDialogBase::setPanelWidth(int width) {
    _panelWidth = width;
    _panel->setFixedWidth(width);
    fitPanelWidth();
}

void NeumorphicDialogBase::fitPanelWidth() {
    // A panel that a subclass lets grow keeps its own width rules.
    if (_panel->minimumWidth() != _panel->maximumWidth())
        return;
    // Never narrower than what the content cannot do without (a busy ring's shadow, a button's label), and never
    // wider than the window.
    const QMargins padding = _panel->contentsMargins();
    const int least = _panelLayout->totalMinimumSize().width() + padding.left() + padding.right();
    int width = std::max(_panelWidth, least);
    if (isVisible() || testAttribute(Qt::WA_Resized))
        width = std::min(width, std::max(least, this->width() - 2 * kBarrierMargin));
    if (_panel->maximumWidth() != width)
        _panel->setFixedWidth(width);
    _scroll->updateGeometry();
}

void NeumorphicDialogBase::dismiss() {
    if (_closed)
        return;
    clearResult();
    done(QDialog::Rejected);
}

void NeumorphicDialogBase::done(int code) {
    if (_closed)
        return;
    _closed = true;
    QDialog::done(code);
    _markClosed();
    emit closed();
}

void NeumorphicDialogBase::reject() {
    // Escape and the window's close button count as a tap outside.
    if (_barrierDismissible)
        dismiss();
}

void NeumorphicDialogBase::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(0x8A000000));
}

void NeumorphicDialogBase::mousePressEvent(QMouseEvent* event) {
    if (!_panel->geometry().contains(event->position().toPoint())) {
        event->accept();
        if (_barrierDismissible)
            dismiss();
        return;
    }
    QDialog::mousePressEvent(event);
}

void NeumorphicDialogBase::setVisible(bool visible) {
    // Before Qt lays the content out for the first time: at a child's first size (100 x 30) the content would be
    // laid out squeezed, with a scroll bar, and measured again at the narrower width the bar leaves.
    if (visible && !isVisible())
        fitToWindow();
    QDialog::setVisible(visible);
}

void NeumorphicDialogBase::showEvent(QShowEvent* event) {
    fitToWindow();
    fitPanelWidth();
    if (isWindow()) {
        QDialog::showEvent(event);
    } else {
        // QDialog's would move it to a place of its own on the screen.
        QWidget::showEvent(event);
        raise();
    }
    takeFocus();
}

void NeumorphicDialogBase::hideEvent(QHideEvent* event) {
    // Before Qt moves the focus off the hidden dialog to whatever comes next in the window.
    giveFocusBack();
    QDialog::hideEvent(event);
}

void NeumorphicDialogBase::takeFocus() {
    if (!isWindow()) {
        QWidget* had = window()->focusWidget();
        _returnFocus = had && had != this && !isAncestorOf(had) ? had : nullptr;
    }
    // Otherwise the first button in the tab order takes the focus, and for the series question that is "Tutta la
    // serie".
    if (_safeButton) {
        _safeButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (isWindow())
        return;
    if (QWidget* inside = focusWidget(); inside && isAncestorOf(inside) && inside->isVisible()) {
        inside->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!focusNextPrevChild(true))
        setFocus(Qt::OtherFocusReason);
}

void NeumorphicDialogBase::giveFocusBack() {
    if (isWindow())
        return;
    QWidget* focus = QApplication::focusWidget();
    const bool inside = !focus || focus == this || isAncestorOf(focus);
    if (inside && _returnFocus && _returnFocus->isVisible())
        _returnFocus->setFocus(Qt::OtherFocusReason);
    _returnFocus = nullptr;
}

bool NeumorphicDialogBase::focusNextPrevChild(bool next) {
    if (isWindow() || !isVisible())
        return QDialog::focusNextPrevChild(next);
    // Tab goes round the dialog's own controls, never to the page under the barrier.
    QWidget* from = QApplication::focusWidget();
    if (!from || !isAncestorOf(from))
        from = this;
    QWidget* w = from;
    while ((w = next ? w->nextInFocusChain() : w->previousInFocusChain()) && w != from) {
        if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void NeumorphicDialogBase::keyPressEvent(QKeyEvent* event) {
    QDialog::keyPressEvent(event);
    // The keys belong to the dialog while it is open: none reaches the window's own (back, say) past it.
    if (!isWindow())
        event->accept();
}

void NeumorphicDialogBase::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitPanelWidth();
}

bool NeumorphicDialogBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _owner && !_closed && event->type() == QEvent::Resize)
        fitToWindow();
    // The content's new height (a text set, a month of six weeks) must reach the panel's size.
    if (watched == _scroll->widget() && event->type() == QEvent::LayoutRequest) {
        fitPanelWidth();
        static_cast<ContentScrollArea*>(_scroll)->settle();
    }
    return QDialog::eventFilter(watched, event);
}

bool NeumorphicDialogBase::event(QEvent* event) {
    // Moved to another parent: the old window is no longer the one to cover.
    if (event->type() == QEvent::ParentChange && _owner) {
        _owner->removeEventFilter(this);
        _owner = nullptr;
    }
    // Enter must not press the first button by accident.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()))
                button->click();
            else if (_enterButton && _enterButton->isEnabled() && _enterButton->isVisible())
                _enterButton->click();
            return true;
        }
    }
    return QDialog::event(event);
}

void NeumorphicDialogBase::fitToWindow() {
    // Covers the window it belongs to, so the barrier dims it.
    if (QWidget* owner = isWindow() ? nullptr : parentWidget()) {
        // And follows it while open.
        if (_owner != owner) {
            if (_owner)
                _owner->removeEventFilter(this);
            _owner = owner;
            owner->installEventFilter(this);
        }
        setGeometry(owner->rect());
        return;
    }
    adjustSize();
}
