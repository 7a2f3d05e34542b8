#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QString>

#include <optional>

class NeumorphicButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

// The buttons, labels and scroll area that the pickers and selectors build alike.
namespace PickerElements {
// A raised dialog button (depth 2) whose light shadow is the adjusted shadow light colour.
NeumorphicButton* adjustedButton(std::optional<IconData> icon, const QString& text, QWidget* parent);
// The right-aligned row under a picker, "Annulla" first; the caller connects the two buttons.
QHBoxLayout* buttonRow(NeumorphicButton* cancel, NeumorphicButton* confirm);
// A label whose colour and font follow the palette at every theme change.
enum class TextRole { Text, Subtitle, Icon, Grey };
QLabel* label(const QString& text, QWidget* parent, int pixelSize, bool bold, TextRole role = TextRole::Text,
              double opacity = 1.0);
// The theme's large title style (22), bold, in the text colour.
QLabel* largeTitle(const QString& text, QWidget* parent);
// A frameless vertical scrolling area on the panel; its content widget paints the base colour.
QScrollArea* scrollArea(QWidget* parent, QWidget** content);
// Closes the innermost dialog that holds the widget, without a result.
void dismissEnclosingDialog(QWidget* widget);
} // namespace PickerElements
