#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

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
} // namespace

NeumorphicDialogBase::NeumorphicDialogBase(QWidget* parent)
    : QDialog(parent), _closing(std::make_shared<Closing::State>()) {
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    _panel = new NeumorphicContainer(this);
    _panel->setDepth(0);
    _panel->setShadowRoom(0);
    _panel->setPadding(24);
    _panel->setFixedWidth(_panelWidth);
    _panelLayout = new QVBoxLayout(_panel);
    // The panel's padding is the only margin: the style's layout margin would push fixed-width content off-centre.
    _panelLayout->setContentsMargins(0, 0, 0, 0);
    _panelLayout->setSpacing(16);
    outer->addWidget(_panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

NeumorphicDialogBase::~NeumorphicDialogBase() {
    closeOnDestruction();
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

void NeumorphicDialogBase::showEvent(QShowEvent* event) {
    fitToWindow();
    QDialog::showEvent(event);
    // Otherwise the first button in the tab order takes the focus, and for the series question that is "Tutta la
    // serie".
    if (_safeButton)
        _safeButton->setFocus(Qt::OtherFocusReason);
}

bool NeumorphicDialogBase::event(QEvent* event) {
    // Enter must not press the first button by accident.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()))
                button->click();
            return true;
        }
    }
    return QDialog::event(event);
}

void NeumorphicDialogBase::fitToWindow() {
    // Covers the window it belongs to, so the barrier dims it.
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        setGeometry(owner->geometry());
        return;
    }
    adjustSize();
}
