#pragma once

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>

#include <optional>

class QLabel;
class QWidget;

// Which palette colour a control paints with; resolved at paint time so a theme change shows at once.
enum class PaletteColor { Base, Input, Toolbar, ActionBar, Custom };
enum class ShadowColor { Light, LightInset, Adjusted, Custom, White };
// The colour of a text or an icon.
enum class ContentColor { Text, Subtitle, Icon, Accent };

namespace ThemeColors {
QColor resolve(PaletteColor role, const QColor& custom = {});
std::optional<QColor> resolve(ShadowColor role, const std::optional<QColor>& custom = std::nullopt);
QColor resolve(ContentColor role);

// For widgets that take their colour from a palette or a pixmap rather than painting it: the colour is given now
// and given again after every theme or accent change, so no widget keeps the look it was built with. A later call
// on the same widget replaces the earlier one.
// The widget's text (WindowText and Text) in the role's colour, or in a colour of its own that no theme changes.
void bindText(QWidget* widget, ContentColor role, std::optional<QColor> own = std::nullopt);
// The label shows the icon at the given pixel size in the role's colour, or in a colour of its own.
void bindIcon(QLabel* label, IconData icon, ContentColor role, int size, std::optional<QColor> own = std::nullopt);
} // namespace ThemeColors
