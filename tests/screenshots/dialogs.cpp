#include "gallery.h"

#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QLineEdit>

namespace {
// Dialogs are photographed at a fixed size, over their dimmed barrier.
QWidget* sized(NeumorphicDialogBase* dialog) {
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, dialog->sizeHint().height() + 40);
    return dialog;
}
} // namespace

GALLERY_ENTRY(NeumorphicConfirmAlert) {
    NeumorphicConfirmAlert::Options o;
    o.title = "Elimina calendario";
    o.message = "Vuoi davvero eliminare il calendario \"Officina\"? L'operazione non si può annullare.";
    o.confirmText = "Elimina";
    o.cancelText = "Annulla";
    o.confirmIcon = Icons::delete_forever;
    return sized(new NeumorphicConfirmAlert(o));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_info) {
    NeumorphicConfirmAlert::Options o;
    o.title = "Salvato";
    o.message = "Le modifiche sono state salvate.";
    o.confirmText = "Ottimo";
    o.cancelText = "Annulla";
    o.confirmTextColor = QColor::fromRgba(0xFF495AB9);
    o.showCancel = false;
    return sized(new NeumorphicConfirmAlert(o));
}

GALLERY_ENTRY(NeumorphicConfirmCode) {
    NeumorphicConfirmCode::Options o;
    o.title = "Elimina operatore";
    o.message = "Stai per eliminare l'operatore Mario Rossi e tutti i suoi dati.";
    o.codeLength = 4;
    return sized(new NeumorphicConfirmCode(o));
}

GALLERY_ENTRY(NeumorphicConfirmCode_valid) {
    NeumorphicConfirmCode::Options o;
    o.title = "Elimina azienda";
    o.message = "Tutti i dati dell'azienda saranno eliminati.";
    o.codeLength = 5;
    o.confirmColor = QColor(Qt::red);
    auto* dialog = new NeumorphicConfirmCode(o);
    const QString code = dialog->targetCode();
    for (int i = 0; i < code.size(); ++i)
        dialog->digitBoxes()[i]->setText(code.mid(i, 1));
    return sized(dialog);
}

GALLERY_ENTRY(NeumorphicDuplicateDeleteAlert) {
    return sized(new NeumorphicDuplicateDeleteAlert());
}
