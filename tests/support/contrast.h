#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// Contrast as WCAG 2 measures it: the relative luminance of the sRGB colours, then (lighter + 0.05) /
// (darker + 0.05), from 1 (no difference) to 21 (black on white). Translucent colours are measured as the eye sees
// them, composed over the opaque surface they lie on.
namespace Contrast {

inline double luminance(const QColor& color) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// The colour at its own alpha times `opacity`, laid over an opaque surface.
inline QColor over(const QColor& color, const QColor& surface, double opacity = 1.0) {
    const double a = std::clamp(color.alphaF() * opacity, 0.0, 1.0);
    auto mix = [a](double top, double bottom) { return top * a + bottom * (1 - a); };
    return QColor::fromRgbF(float(mix(color.redF(), surface.redF())), float(mix(color.greenF(), surface.greenF())),
                            float(mix(color.blueF(), surface.blueF())));
}

inline double ratio(const QColor& first, const QColor& second) {
    const double a = luminance(first), b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The ratio of a colour as it shows on its surface.
inline double onSurface(const QColor& color, const QColor& surface, double opacity = 1.0) {
    return ratio(over(color, surface, opacity), surface);
}

inline bool lighter(const QColor& first, const QColor& second) {
    return luminance(first) > luminance(second);
}

} // namespace Contrast
