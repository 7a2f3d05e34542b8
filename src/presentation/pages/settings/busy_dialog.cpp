/*
 * Shows a modal ring while a flow works and can let the user give that work up. The button and
 * reject() both end in _cancel(), which only tells the flow; the dialog itself goes away through
 * finish(), which the flow has to call in either case.
 */
#include "presentation/pages/settings/busy_dialog.h"

#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QVBoxLayout>

BusyDialog::BusyDialog(QWidget* parent, std::function<void()> cancel)
    : NeumorphicDialog<bool>(parent), _onCancel(std::move(cancel)) {
    setObjectName(QStringLiteral("BusyDialog"));
    setBarrierDismissible(false);
    // The member is tested, not the parameter, which was already moved from in the initialiser
    // list. With a cancel the panel is 200 wide instead of 120.
    setPanelWidth(_onCancel ? 200 : 120);
    panelLayout()->addWidget(new NeumorphicCircularLoader(40, panel()), 0, Qt::AlignCenter);
    if (_onCancel) {
        panelLayout()->addSpacing(16);
        auto* button = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
        connect(button, &QAbstractButton::clicked, this, &BusyDialog::_cancel);
        panelLayout()->addWidget(button, 0, Qt::AlignCenter);
        _cancelButton = button;
        // The only control: Enter and Space press it as Escape does.
        setSafeButton(button);
    }
}

BusyDialog* BusyDialog::open(QWidget* parent, std::function<void()> cancel) {
    auto* dialog = new BusyDialog(parent ? parent->window() : nullptr, std::move(cancel));
    dialog->QDialog::open();
    return dialog;
}

void BusyDialog::finish(QPointer<BusyDialog>& dialog) {
    if (!dialog)
        return;
    // The caller's pointer is cleared before the dialog closes, so a second finish() with it
    // returns at once.
    BusyDialog* closing = dialog;
    dialog = nullptr;
    closing->closeWith(true);
    closing->deleteLater();
}

void BusyDialog::reject() {
    // Escape gives the work up where it can be; otherwise the ring stays until the work ends.
    _cancel();
}

void BusyDialog::_cancel() {
    if (!_onCancel || _cancelled)
        return;
    _cancelled = true;
    if (_cancelButton)
        _cancelButton->setEnabled(false);
    // The flag is already set, so a nested call returns above. The copy keeps the callable alive
    // even if the callback destroys the dialog.
    const std::function<void()> cancel = _onCancel;
    cancel();
}
