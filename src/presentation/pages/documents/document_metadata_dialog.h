#pragma once

#include "presentation/pages/documents/document_kind.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class Clock;
class NeumorphicButton;
class NeumorphicInputField;
class QLabel;

// The answer of the details dialog.
struct DocumentMetadata {
    QString name; // never empty
    QString description;
    std::optional<QDateTime> releaseDate;
    std::optional<QDateTime> expirationDate;
};

// The details of a document: taken before an upload (defaultName), or shown for a stored one (existingDoc), which
// an administrator may change. It writes nothing: it answers what was typed and picked, none when closed without
// an answer ("Annulla", "Chiudi", a click outside).
class DocumentMetadataDialog : public NeumorphicDialog<DocumentMetadata> {
    Q_OBJECT
public:
    DocumentMetadataDialog(bool isAdmin, std::optional<QString> defaultName, std::optional<DocumentEntry> existingDoc,
                           Clock& clock, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return _title; }
    NeumorphicInputField* nameField() const { return _name; }
    NeumorphicInputField* descriptionField() const { return _description; }
    NeumorphicInputField* releaseField() const { return _release; }
    NeumorphicInputField* expiryField() const { return _expiry; }
    // "Carica" or "Salva" for an administrator; none otherwise.
    NeumorphicButton* confirmButton() const { return _confirm; }
    // "Annulla" for an administrator, "Chiudi" otherwise.
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    // Shows the date picker titled `title` on the initial date (now when there is none) and hands a picked date
    // to the callback; nothing happens when the picker is cancelled.
    QCoro::Task<> _selectDate(std::optional<QDateTime> initialDate, QString title,
                              std::function<void(const QDateTime&)> onPicked);
    // Picks the date shown in field (the release or the expiry).
    void _pickDate(std::optional<QDateTime>* date, NeumorphicInputField* field, const QString& title);
    void _confirmed();

    bool _isAdmin;
    Clock& _clock;
    std::optional<QDateTime> _releaseDate;
    std::optional<QDateTime> _expirationDate;
    QLabel* _title = nullptr;
    // The name and description as given, before they were made visible for the fields.
    QString _storedName;
    QString _storedDescription;
    NeumorphicInputField* _name = nullptr;
    NeumorphicInputField* _description = nullptr;
    NeumorphicInputField* _release = nullptr;
    NeumorphicInputField* _expiry = nullptr;
    NeumorphicButton* _confirm = nullptr;
    NeumorphicButton* _cancel = nullptr;
};
