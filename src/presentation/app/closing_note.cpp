/*
 * Builds a dialog with a busy ring above a message and moves it between a saving state and an
 * ended one. It starts out saving; showSaving and showEnded then change ring, text and accessible
 * name together, so that assistive technology is told what the screen shows. The label itself
 * holds the current text, which text() reads back.
 */
#include "presentation/app/closing_note.h"

#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QLabel>
#include <QVBoxLayout>

const QString ClosingNote::savingText = QStringLiteral("Salvataggio in corso: l'app si chiuderà appena terminato.");
const QString ClosingNote::savedText = QStringLiteral("Salvataggio completato: l'app si chiude.");
const QString ClosingNote::unconfirmedText =
    QStringLiteral("Il server non ha confermato il salvataggio: verifica i dati al prossimo avvio.");

ClosingNote::ClosingNote(QWidget* parent) : NeumorphicDialog<bool>(parent) {
    setObjectName(QStringLiteral("ClosingNote"));
    setBarrierDismissible(false);
    setPanelWidth(340);
    _loader = new NeumorphicCircularLoader(40, panel());
    panelLayout()->addWidget(_loader, 0, Qt::AlignCenter);
    _message = DialogElements::message(savingText, panel(), true);
    panelLayout()->addWidget(_message);
    setAccessibleName(savingText);
}

ClosingNote* ClosingNote::open(QWidget* parent) {
    auto* note = new ClosingNote(parent ? parent->window() : nullptr);
    // Qualified because the static open hides QDialog's own, which makes the dialog modal and
    // returns at once, without waiting for an answer.
    note->QDialog::open();
    return note;
}

QString ClosingNote::text() const {
    return _message->text();
}

void ClosingNote::showSaving() {
    _loader->show();
    _message->setText(savingText);
    setAccessibleName(savingText);
}

void ClosingNote::showEnded(bool confirmed) {
    _loader->hide();
    const QString& text = confirmed ? savedText : unconfirmedText;
    _message->setText(text);
    setAccessibleName(text);
}
