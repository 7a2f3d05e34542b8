#pragma once

#include "presentation/widgets/dialogs/button_text_colors.h"

#include <QColor>

class NeumorphicButton;
class QHBoxLayout;
class QWidget;

// The "Annulla" and "Seleziona" buttons under a picker, and their label colours, which the theme's preferences
// give once when the picker opens.
class SelectCancelButtons {
public:
    QColor confirmButtonColor() const;
    QColor cancelButtonColor() const;
    NeumorphicButton* confirmButton() const { return _confirm; }
    NeumorphicButton* cancelButton() const { return _cancel; }

protected:
    // The right-aligned row, "Annulla" first; the caller connects the two buttons.
    QHBoxLayout* _buildButtons(QWidget* parent);
    // Reads the two colours (leniently parsed; none stays none) and paints the buttons with them.
    void _loadSettings();

    ButtonTextColors _buttonColors;
    NeumorphicButton* _confirm = nullptr;
    NeumorphicButton* _cancel = nullptr;
};
