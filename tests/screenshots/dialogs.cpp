#include "gallery.h"

#include "presentation/app/closing_note.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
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

// Dialogs over a window of a given size, as they open over the application's smallest window or a low one.
QWidget* inWindow(NeumorphicDialogBase* dialog, QSize window) {
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(window);
    return dialog;
}

NeumorphicConfirmAlert* phoneInUse() {
    auto o = NeumorphicConfirmAlert::question(
        "Numero di cellulare già in uso",
        "Questo numero di cellulare risulta già associato a un altro account. Vuoi continuare lo stesso e creare una "
        "nuova azienda?",
        "Continua", Icons::check);
    o.confirmTextColor = QColor::fromRgba(0xFF6674C4);
    return new NeumorphicConfirmAlert(o);
}

NeumorphicConfirmAlert* reconnect() {
    auto o = NeumorphicConfirmAlert::question(
        "Ricollega o Cambia Account",
        "Stai per ricollegare l'account Google Drive.\n\nATTENZIONE: Se cambi account Google, i documenti caricati in "
        "precedenza potrebbero non essere più accessibili tramite l'app.\n\nVuoi procedere?",
        "Procedi", Icons::warning);
    o.confirmTextColor = QColor(Qt::darkYellow);
    return new NeumorphicConfirmAlert(o);
}

// A code to type before a deletion; confirmColor: the confirm button's, if not the theme's.
NeumorphicConfirmCode* code(const QString& title, const QString& message, int length,
                            std::optional<QColor> confirmColor = std::nullopt) {
    NeumorphicConfirmCode::Options o;
    o.title = title;
    o.message = message;
    o.codeLength = length;
    o.confirmColor = confirmColor;
    return new NeumorphicConfirmCode(o);
}

NeumorphicConfirmCode* deleteCompany() {
    return code("Elimina Azienda",
                "ATTENZIONE: L'azienda verrà eliminata. Di conseguenza tutti i dati relativi all'azienda saranno "
                "eliminati definitivamente.\nQuesta azione è irreversibile.",
                5, QColor(Qt::red));
}
} // namespace

GALLERY_ENTRY(NeumorphicConfirmAlert) {
    return sized(new NeumorphicConfirmAlert(NeumorphicConfirmAlert::deleteQuestion(
        "Elimina calendario", "Vuoi davvero eliminare il calendario \"Officina\"? L'operazione non si può annullare.",
        Icons::delete_forever)));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_info) {
    auto o = NeumorphicConfirmAlert::question("Salvato", "Le modifiche sono state salvate.", "Ottimo", std::nullopt);
    o.confirmTextColor = QColor::fromRgba(0xFF495AB9);
    o.showCancel = false;
    return sized(new NeumorphicConfirmAlert(o));
}

GALLERY_ENTRY(NeumorphicConfirmCode) {
    return sized(code("Elimina operatore", "Stai per eliminare l'operatore Mario Rossi e tutti i suoi dati.", 4));
}

GALLERY_ENTRY(NeumorphicConfirmCode_valid) {
    auto* dialog = code("Elimina azienda", "Tutti i dati dell'azienda saranno eliminati.", 5, QColor(Qt::red));
    const QString target = dialog->targetCode();
    for (int i = 0; i < target.size(); ++i)
        dialog->digitBoxes()[i]->setText(target.mid(i, 1));
    return sized(dialog);
}

GALLERY_ENTRY(NeumorphicDuplicateDeleteAlert) {
    return sized(new NeumorphicDuplicateDeleteAlert());
}

// Long texts over the smallest window: titles and messages wrap and are shown whole, buttons keep their height.
GALLERY_ENTRY(NeumorphicConfirmAlert_long) {
    return inWindow(phoneInUse(), QSize(450, 520));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_longButtons) {
    auto o = NeumorphicConfirmAlert::question("Aggiorna Duplicati",
                                              "Questo intervento fa parte di una serie duplicata.\nVuoi applicare le "
                                              "modifiche anche a tutti gli altri interventi della serie?",
                                              "Si, tutti gli interventi della serie", std::nullopt);
    o.cancelText = "No, solo questo";
    return inWindow(new NeumorphicConfirmAlert(o), QSize(450, 520));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_reconnect) {
    return inWindow(reconnect(), QSize(450, 600));
}

// A window lower than the message: the content scrolls inside the panel.
GALLERY_ENTRY(NeumorphicConfirmAlert_lowWindow) {
    return inWindow(reconnect(), QSize(450, 300));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_infoLong) {
    NeumorphicConfirmAlert::Options o;
    o.title = "Numero di cellulare già in uso";
    o.message = "Il numero di cellulare 3331234567 è già utilizzato dall'operatore \"Mario Rossi\".\n\nNon è "
                "possibile avere due operatori con lo stesso numero di cellulare.";
    o.confirmText = "Ok";
    o.showCancel = false;
    return inWindow(new NeumorphicConfirmAlert(o), QSize(450, 480));
}

GALLERY_ENTRY(NeumorphicConfirmAlert_holidaysClear) {
    return inWindow(new NeumorphicConfirmAlert(NeumorphicConfirmAlert::question(
                        "Attenzione",
                        "Sei sicuro di voler eliminare TUTTE le festività ricorrenti? Questa azione non può essere "
                        "annullata.",
                        "Svuota", Icons::delete_forever)),
                    QSize(700, 420));
}

// Wider than the smallest window: the panel narrows to it.
GALLERY_ENTRY(NeumorphicConfirmCode_long) {
    return inWindow(deleteCompany(), QSize(450, 620));
}

GALLERY_ENTRY(NeumorphicDuplicateDeleteAlert_450) {
    return inWindow(new NeumorphicDuplicateDeleteAlert(), QSize(450, 480));
}

namespace {
// The engagement that holds everyone of a conflict, on the morning of 5 March 2025.
Engagement morningMove(const QString& title) {
    Engagement move;
    move.title = title;
    move.dateIni = QDateTime(QDate(2025, 3, 5), QTime(8, 0));
    move.dateEnd = QDateTime(QDate(2025, 3, 5), QTime(12, 30));
    return move;
}

// `count` operators of the name, numbered, each busy with `move`.
QList<ConflictCheckResult::EmployeeConflict> busyOperators(int count, const QString& name, const QString& surname,
                                                           const Engagement& move) {
    QList<ConflictCheckResult::EmployeeConflict> employees;
    for (int i = 0; i < count; ++i) {
        Employee person;
        person.id = i + 1;
        person.name = name;
        person.surname = QStringLiteral("%1 %2").arg(surname).arg(i + 1);
        employees.append({person, move});
    }
    return employees;
}
} // namespace

GALLERY_ENTRY(NeumorphicCheckConflict_long) {
    const Engagement move = morningMove(QStringLiteral("Trasloco uffici Bianchi e figli, secondo piano"));
    const auto employees = busyOperators(6, QStringLiteral("Mario"), QStringLiteral("Rossi Ferraresi"), move);
    QList<ConflictCheckResult::VehicleConflict> vehicles;
    Vehicle van;
    van.id = 2;
    van.name = QStringLiteral("Furgone Iveco Daily 35");
    vehicles.append({van, move});
    auto* dialog =
        new NeumorphicCheckConflict(ConflictCheckResult(employees, vehicles), {}, QColor::fromRgba(0xFF495AB9));
    return inWindow(dialog, QSize(450, 520));
}

// Three busy operators whose lines wrap, in an ordinary window: the whole list and the button, no scroll bar.
GALLERY_ENTRY(NeumorphicCheckConflict_wrapped) {
    const Engagement move =
        morningMove(QStringLiteral("Trasloco della sede principale con tutti gli arredi degli uffici"));
    const auto employees =
        busyOperators(3, QStringLiteral("Massimiliano"), QStringLiteral("Bianchi Ferraresi di Castelnuovo"), move);
    return inWindow(new NeumorphicCheckConflict(ConflictCheckResult(employees, {}), {}), QSize(800, 600));
}

// The operator's deletion in an 800 x 600 window: its title, code and buttons whole, nothing to scroll.
GALLERY_ENTRY(NeumorphicConfirmCode_operator) {
    return inWindow(code("Elimina Operatore",
                         "Sei sicuro di voler eliminare questo operatore? Questa azione non può essere annullata.", 4),
                    QSize(800, 600));
}

// The modal busy dialog: a narrow panel, the ring's shadow whole.
GALLERY_ENTRY(BusyDialog) {
    return inWindow(new BusyDialog(), QSize(450, 300));
}

// The note of a close that waits for a write, while it waits and once the service did not confirm it.
GALLERY_ENTRY(ClosingNote) {
    return inWindow(new ClosingNote(), QSize(800, 600));
}

GALLERY_ENTRY(ClosingNote_unconfirmed) {
    auto* note = new ClosingNote();
    note->showEnded(false);
    return inWindow(note, QSize(800, 600));
}
