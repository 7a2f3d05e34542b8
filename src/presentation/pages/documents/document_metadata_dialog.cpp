/*
 * Shows a document's name, description and two dates in a form and closes with what was confirmed.
 * Each text exists in two forms: the stored one is kept in a member, the field shows its visible
 * form, and _confirmed() goes back from the second to the first. The dates are held in
 * _releaseDate and _expirationDate, and their fields merely display them; picking a date updates
 * both. Only an administrator gets the confirm button and the date pickers, so anyone else can
 * just dismiss the dialog.
 */
#include "presentation/pages/documents/document_metadata_dialog.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "core/utils/visible_text.h"
#include "presentation/main_window.h"
#include "presentation/pages/documents/document_sheet_rules.h"
#include "presentation/pages/page_labels.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
NeumorphicButton* dialogButton(const QString& text, const QColor& color, bool bold) {
    auto* button = new NeumorphicButton(std::nullopt, text);
    button->setDepth(2);
    button->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    button->setContentColor(color);
    button->setBold(bold);
    return button;
}
} // namespace

DocumentMetadataDialog::DocumentMetadataDialog(bool isAdmin, std::optional<QString> defaultName,
                                               std::optional<DocumentEntry> existingDoc, Clock& clock, QWidget* parent)
    : NeumorphicDialog<DocumentMetadata>(parent), _isAdmin(isAdmin), _clock(clock) {
    setPanelWidth(420);
    panel()->setShape(SoftShadowStyle::Shape::RoundRect, 12);
    panel()->setPadding(20);
    panelLayout()->setSpacing(0);
    // The dates are loaded before the fields are made, because the fields below are filled from
    // these members. For a new document both stay empty.
    if (existingDoc) {
        _releaseDate = existingDoc->releaseDate;
        _expirationDate = existingDoc->expirationDate;
    }

    // Only a stored document opened by an administrator is titled as an edit; a new upload has the
    // same title as a reader's view.
    _title = PageLabels::textLabel(existingDoc && _isAdmin ? QStringLiteral("Modifica Documento")
                                                           : QStringLiteral("Dettagli Documento"),
                                   20, true);
    panelLayout()->addWidget(_title);
    panelLayout()->addSpacing(24);

    _name = new NeumorphicInputField(QStringLiteral("Nome Documento"), Icons::description);
    // Names come from outside (a picked file, another desk): their bidirectional controls are shown, never obeyed.
    _storedName = existingDoc ? existingDoc->name : defaultName.value_or(QString());
    _name->setText(VisibleText::of(_storedName));
    _name->setReadOnly(!_isAdmin);
    panelLayout()->addWidget(_name);
    panelLayout()->addSpacing(16);

    _description = new NeumorphicInputField(QStringLiteral("Descrizione / Note"), Icons::notes);
    _description->setMaxLines(2);
    _storedDescription = existingDoc ? existingDoc->description.value_or(QString()) : QString();
    _description->setText(VisibleText::of(_storedDescription));
    _description->setReadOnly(!_isAdmin);
    panelLayout()->addWidget(_description);
    panelLayout()->addSpacing(16);

    _release = new NeumorphicInputField(QStringLiteral("Data Rilascio"), Icons::calendar_today);
    // Read-only for an administrator too: the date comes from the picker opened by a tap, so no
    // typed date ever has to be parsed.
    _release->setReadOnly(true);
    _release->setText(DocumentSheetRules::dateText(_releaseDate));
    panelLayout()->addWidget(_release);
    panelLayout()->addSpacing(16);

    _expiry = new NeumorphicInputField(QStringLiteral("Data Scadenza"), Icons::event_busy);
    _expiry->setReadOnly(true);
    _expiry->setText(DocumentSheetRules::dateText(_expirationDate));
    panelLayout()->addWidget(_expiry);
    panelLayout()->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    // The theme's colour is copied, so the lower alpha makes only this button fainter.
    QColor muted = NeumorphicConstants::getTextColor();
    muted.setAlphaF(0.7);
    _cancel = dialogButton(_isAdmin ? QStringLiteral("Annulla") : QStringLiteral("Chiudi"), muted, false);
    buttons->addWidget(_cancel);
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    // For a reader _confirm stays null and the date fields are not connected, so a tap on them
    // opens no picker.
    if (_isAdmin) {
        _confirm = dialogButton(existingDoc ? QStringLiteral("Salva") : QStringLiteral("Carica"),
                                NeumorphicConstants::accentColor, true);
        buttons->addWidget(_confirm);
        connect(_confirm, &QAbstractButton::clicked, this, [this] { _confirmed(); });
        // The addresses of the member and of its field go together, so that one method serves both
        // dates; a mixed pair would show one date under the other's label.
        connect(_release, &NeumorphicInputField::tapped, this,
                [this] { _pickDate(&_releaseDate, _release, QStringLiteral("Seleziona Rilascio")); });
        connect(_expiry, &NeumorphicInputField::tapped, this,
                [this] { _pickDate(&_expirationDate, _expiry, QStringLiteral("Seleziona Scadenza")); });
    }
    panelLayout()->addLayout(buttons);
    // Enter in the name answers as the button that ends the form does.
    setEnterButton(_confirm ? static_cast<QAbstractButton*>(_confirm) : static_cast<QAbstractButton*>(_cancel));
}

void DocumentMetadataDialog::_confirmed() {
    // Not trimmed: a name of blanks is a name.
    const QString name = _name->text();
    // With an empty name the dialog stays open and gives no answer.
    if (name.isEmpty())
        return;
    // A text left as it was shown is the stored one; an edited one has its shown controls back.
    const auto kept = [](const QString& shown, const QString& stored) {
        // Comparing with the visible form of the stored text finds an untouched field without
        // tracking edits. Such a field answers the stored text itself, so saving without a change
        // alters nothing in it, even if restored() should not exactly undo of().
        return shown == VisibleText::of(stored) ? stored : VisibleText::restored(shown);
    };
    DocumentMetadata answer;
    answer.name = kept(name, _storedName);
    // A missing description was shown as an empty field and comes back as an empty string: the
    // answer does not tell the two apart.
    answer.description = kept(_description->text(), _storedDescription);
    answer.releaseDate = _releaseDate;
    answer.expirationDate = _expirationDate;
    closeWith(answer);
}

// The current date is copied into the task as the picker's starting point, while the pointer is
// kept for writing the choice back later.
void DocumentMetadataDialog::_pickDate(std::optional<QDateTime>* date, NeumorphicInputField* field,
                                       const QString& title) {
    QPointer<DocumentMetadataDialog> self(this);
    // date and field are the dialog's own: touched only while it exists.
    MainWindow::startTask(this, _selectDate(*date, title, [self, date, field](const QDateTime& chosen) {
                              if (!self)
                                  return;
                              *date = chosen;
                              // _confirmed() reads the member and not this text, so the two must
                              // change together or the dialog would answer another date than it
                              // shows.
                              field->setText(DocumentSheetRules::dateText(chosen));
                          }));
}

// The parameters are taken by value because the coroutine's frame must keep them through the wait,
// when the caller's own objects may be gone.
QCoro::Task<> DocumentMetadataDialog::_selectDate(std::optional<QDateTime> initialDate, QString title,
                                                  std::function<void(const QDateTime&)> onPicked) {
    // The dialog's members are used only before the co_await. After it the dialog may no longer
    // exist, and just the picked date and the callback, both held in the frame, are read.
    const QDateTime initial = initialDate.value_or(_clock.now());
    QWidget* parent = this;
    auto pick = NeumorphicDateSelector::pick(parent, title, initial);
    const std::optional<QDateTime> date = co_await pick;
    if (date && onPicked)
        onPicked(*date);
}
