#include "presentation/widgets/pickers/select_cancel_buttons.h"

#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QHBoxLayout>

QColor SelectCancelButtons::confirmButtonColor() const {
    return _confirmButtonColor.value_or(NeumorphicConstants::accentColor);
}

QColor SelectCancelButtons::cancelButtonColor() const {
    return _cancelButtonColor.value_or(ButtonColorPreferences::fallbackCancel());
}

QHBoxLayout* SelectCancelButtons::_buildButtons(QWidget* parent) {
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    _cancel = PickerElements::adjustedButton(Icons::close, QStringLiteral("Annulla"), parent);
    _confirm = PickerElements::adjustedButton(Icons::arrow_downward, QStringLiteral("Seleziona"), parent);
    buttons->addWidget(_cancel);
    buttons->addWidget(_confirm);
    return buttons;
}

void SelectCancelButtons::_loadSettings() {
    // The theme is read once, here: a later theme change keeps these two colours.
    const auto colors = ButtonColorPreferences::load(
        {ButtonColorPreferences::btnTextColorConfirm, ButtonColorPreferences::btnTextColorCancel},
        ButtonColorPreferences::Parse::Lenient);
    _confirmButtonColor = colors[0];
    _cancelButtonColor = colors[1];
    _confirm->setContentColor(confirmButtonColor());
    _cancel->setContentColor(cancelButtonColor());
}
