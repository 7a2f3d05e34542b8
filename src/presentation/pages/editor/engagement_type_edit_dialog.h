#pragma once

#include "data/models/engagement_type.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>

#include <functional>
#include <optional>

class NeumorphicButton;
class SwatchButton;
class NeumorphicInputField;

// Creates or changes one engagement type: its description and its colour. "Salva" runs the caller's save with the
// description and colour; on success the dialog closes with true, on failure it stays open. "Annulla" gives false.
class EngagementTypeEditDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    using Save = std::function<QCoro::Task<bool>(QString description, QColor color)>;

    EngagementTypeEditDialog(const std::optional<EngagementType>& type, QColor startColor, Save save,
                             std::optional<QColor> confirmColor, std::optional<QColor> cancelColor,
                             QWidget* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    NeumorphicInputField* descriptionField() const { return _description; }
    SwatchButton* swatch() const { return _swatch; }
    NeumorphicButton* saveButton() const { return _saveButton; }
    NeumorphicButton* cancelButton() const { return _cancelButton; }

private:
    QCoro::Task<> _pickColor();
    QCoro::Task<> _save();

    Save _onSave;
    QColor _color;
    bool _saving = false;
    NeumorphicInputField* _description = nullptr;
    SwatchButton* _swatch = nullptr;
    NeumorphicButton* _saveButton = nullptr;
    NeumorphicButton* _cancelButton = nullptr;
};
