/*
 * Builds the two buttons under a picker and colours their labels. _buildButtons has to run before
 * _loadSettings, which writes through button pointers that are null until then. The loaded colours
 * stay in _buttonColors, where both colour getters look them up.
 */
#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/pickers/picker_elements.h"

// The accent colour is passed as the fallback for the confirm key; the cancel getter passes none.
QColor SelectCancelButtons::confirmButtonColor() const {
    return _buttonColors.value(ButtonColorPreferences::btnTextColorConfirm, NeumorphicConstants::accentColor);
}

QColor SelectCancelButtons::cancelButtonColor() const {
    return _buttonColors.cancel();
}

QHBoxLayout* SelectCancelButtons::_buildButtons(QWidget* parent) {
    _cancel = PickerElements::adjustedButton(Icons::close, QStringLiteral("Annulla"), parent);
    _confirm = PickerElements::adjustedButton(Icons::arrow_downward, QStringLiteral("Seleziona"), parent);
    return PickerElements::buttonRow(_cancel, _confirm);
}

void SelectCancelButtons::_loadSettings() {
    // The theme is read once, here: a later theme change keeps these two colours.
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorCancel},
        ButtonColorPreferences::Parse::Lenient);
    _confirm->setContentColor(confirmButtonColor());
    _cancel->setContentColor(cancelButtonColor());
}
