#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <functional>

class QAbstractButton;

// The modal busy dialog of a long write: a busy ring of 40 that neither a tap outside nor Escape closes. The flow
// that opened it closes it, once, before its success or failure notice.
//
// Work that waits on someone else (the drive login waits for the browser) can be given up: opened with a cancel,
// the dialog shows "Annulla" under the ring, and that button or Escape calls the cancel (once). The dialog still
// closes only when the flow finishes it, which the cancel makes happen at once.
class BusyDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    explicit BusyDialog(QWidget* parent = nullptr, std::function<void()> cancel = {});

    // Opens a busy dialog over the parent; close it with finish().
    static BusyDialog* open(QWidget* parent, std::function<void()> cancel = {});
    // Closes and deletes the dialog; nothing when it is already gone.
    static void finish(QPointer<BusyDialog>& dialog);

    // None without a cancel.
    QAbstractButton* cancelButton() const { return _cancelButton; }
    bool isCancelled() const { return _cancelled; }

    void reject() override;

private:
    void _cancel();

    std::function<void()> _onCancel;
    QAbstractButton* _cancelButton = nullptr;
    bool _cancelled = false;
};
