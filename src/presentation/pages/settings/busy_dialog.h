#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"

// The modal busy dialog of a long write: a busy ring of 40 that neither a tap outside nor Escape closes. The flow
// that opened it closes it, once, before its success or failure notice.
class BusyDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    explicit BusyDialog(QWidget* parent = nullptr);

    // Opens a busy dialog over the parent; close it with finish().
    static BusyDialog* open(QWidget* parent);
    // Closes and deletes the dialog; nothing when it is already gone.
    static void finish(QPointer<BusyDialog>& dialog);
};
