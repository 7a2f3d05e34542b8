#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QString>

#include <optional>

class NeumorphicButton;
class NeumorphicText;
class QLabel;
class QWidget;

// What the confirmation dialogs build alike: the embossed title, the message and the soft-shadow buttons.
namespace DialogElements {
NeumorphicText* title(const QString& text, QWidget* parent);
QLabel* message(const QString& text, QWidget* parent, bool centred);
NeumorphicButton* button(std::optional<IconData> icon, const QString& text, QWidget* parent);
} // namespace DialogElements
