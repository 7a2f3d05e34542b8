#include "presentation/pages/settings/busy_dialog.h"

#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QVBoxLayout>

BusyDialog::BusyDialog(QWidget* parent) : NeumorphicDialog<bool>(parent) {
    setObjectName(QStringLiteral("BusyDialog"));
    setBarrierDismissible(false);
    setPanelWidth(120);
    panelLayout()->addWidget(new NeumorphicCircularLoader(40, panel()), 0, Qt::AlignCenter);
}

BusyDialog* BusyDialog::open(QWidget* parent) {
    auto* dialog = new BusyDialog(parent ? parent->window() : nullptr);
    dialog->QDialog::open();
    return dialog;
}

void BusyDialog::finish(QPointer<BusyDialog>& dialog) {
    if (!dialog)
        return;
    BusyDialog* closing = dialog;
    dialog = nullptr;
    closing->closeWith(true);
    closing->deleteLater();
}
