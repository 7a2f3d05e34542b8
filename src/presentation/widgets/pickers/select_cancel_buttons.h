#pragma once

#include <QColor>

#include <optional>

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

    std::optional<QColor> _confirmButtonColor;
    std::optional<QColor> _cancelButtonColor;
    NeumorphicButton* _confirm = nullptr;
    NeumorphicButton* _cancel = nullptr;
};
