#pragma once

#include "data/models/engagement_type.h"
#include "presentation/widgets/dialogs/button_text_colors.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>
#include <QList>

#include <optional>

class CustomMaterialPicker;
class NeumorphicButton;
class QComboBox;
class QScrollArea;

// The colour chooser: the shade picker and, when engagement types are given, a drop-down that takes a type's
// colour. "Seleziona" closes with the colour; "Annulla" or a tap outside gives none.
class NeumorphicColorPickerDialog : public NeumorphicDialog<QColor> {
    Q_OBJECT
public:
    NeumorphicColorPickerDialog(const QColor& initialColor,
                                std::optional<QList<EngagementType>> engagementTypes = std::nullopt,
                                QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QColor>> pick(QWidget* parent, QColor initialColor,
                                                   std::optional<QList<EngagementType>> engagementTypes = std::nullopt);

    // The first type whose colour text has the colour's value; none when a text met first cannot be read.
    static std::optional<int> matchingType(const QList<EngagementType>& types, const QColor& color);
    // "Color(0xFF" and the red, green and blue digits: the console line of each change.
    static QString diagnosticText(const QColor& color);

    QColor pickerColor() const { return _pickerColor; }
    std::optional<int> selectedTypeIndex() const { return _selectedType; }
    QColor confirmButtonColor() const;
    QColor cancelButtonColor() const;

    CustomMaterialPicker* picker() const { return _picker; }
    // Only when types were given and there is at least one.
    QComboBox* typeBox() const { return _typeBox; }
    NeumorphicButton* confirmButton() const { return _confirm; }
    NeumorphicButton* cancelButton() const { return _cancel; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _loadSettings();
    void setPickerColor(const QColor& color);
    void selectType(std::optional<int> index);
    void applyColors();

    std::optional<QList<EngagementType>> _engagementTypes;
    QColor _pickerColor;
    std::optional<int> _selectedType;
    ButtonTextColors _buttonColors;
    CustomMaterialPicker* _picker;
    QComboBox* _typeBox = nullptr;
    QScrollArea* _area;
    int _contentHeight = 0;
    NeumorphicButton* _confirm;
    NeumorphicButton* _cancel;
};
