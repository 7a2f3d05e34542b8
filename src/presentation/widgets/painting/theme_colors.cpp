#include "presentation/widgets/painting/theme_colors.h"

QColor ThemeColors::resolve(PaletteColor role, const QColor& custom) {
    switch (role) {
    case PaletteColor::Base:
        return NeumorphicConstants::getBaseColor();
    case PaletteColor::Input:
        return NeumorphicConstants::getInputColor();
    case PaletteColor::Toolbar:
        return NeumorphicConstants::getToolbarColor();
    case PaletteColor::ActionBar:
        return NeumorphicConstants::getActionBarColor();
    case PaletteColor::Custom:
        return custom;
    }
    return custom;
}

std::optional<QColor> ThemeColors::resolve(ShadowColor role, const std::optional<QColor>& custom) {
    switch (role) {
    case ShadowColor::Light:
        return NeumorphicConstants::getShadowLightColor();
    case ShadowColor::LightInset:
        return NeumorphicConstants::getShadowLightColorInset();
    case ShadowColor::Adjusted:
        return NeumorphicConstants::getAdjustedShadowLightColor();
    case ShadowColor::Custom:
        return custom;
    case ShadowColor::White:
        return QColor(Qt::white);
    }
    return custom;
}
