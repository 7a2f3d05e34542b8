#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

NeumorphicDialogBase::NeumorphicDialogBase(QWidget* parent) : QDialog(parent) {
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
    // A pending await must not wait forever for a dialog that is gone.
    if (!_closed) {
        _closed = true;
        emit closed();
    }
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
