#pragma once

#include <QColor>

// Button colours chosen for light bases (the edit colour's default is a dark grey in every theme) can all but
// vanish on a dark one; these keep a glyph or label legible there.
namespace ReadableColor {
// The WCAG relative luminance, from 0 (black) to 1 (white).
double relativeLuminance(const QColor& color);
// The WCAG contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contrast(const QColor& a, const QColor& b);
// `wanted` where it stands out from the current theme's base colour by 3:1 (what a control's glyph needs to be made
// out), else `fallback`.
QColor onBase(const QColor& wanted, const QColor& fallback);
} // namespace ReadableColor
