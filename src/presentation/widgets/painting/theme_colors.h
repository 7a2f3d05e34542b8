#pragma once

#include "core/theme/neumorphic_constants.h"

#include <QColor>

#include <optional>

// Which palette colour a control paints with; resolved at paint time so a theme change shows at once.
enum class PaletteColor { Base, Input, Toolbar, ActionBar, Custom };
enum class ShadowColor { Light, LightInset, Adjusted, Custom, White };

namespace ThemeColors {
QColor resolve(PaletteColor role, const QColor& custom = {});
std::optional<QColor> resolve(ShadowColor role, const std::optional<QColor>& custom = std::nullopt);
} // namespace ThemeColors
