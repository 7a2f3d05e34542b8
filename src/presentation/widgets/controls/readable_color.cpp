/*
 * Measures how far two colours differ in brightness and picks the fallback when that is too little
 * on the base colour.
 */
#include "presentation/widgets/controls/readable_color.h"

#include "core/theme/neumorphic_constants.h"

#include <algorithm>
#include <cmath>

double ReadableColor::relativeLuminance(const QColor& color) {
    // Brings HSV and other colour models to RGB; alpha plays no part.
    const QColor rgb = color.toRgb();
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double ReadableColor::contrast(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The larger goes on top, so the order of a and b is free.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColor::onBase(const QColor& wanted, const QColor& fallback) {
    return contrast(wanted, NeumorphicConstants::getBaseColor()) >= 3.0 ? wanted : fallback;
}
