#pragma once

#include <QProxyStyle>

// Fusion, with scroll bars of our own: a flat track, a rounded thumb and small arrows, all in colours taken from the
// palette (so every theme has its own). Fusion strokes a bar's whole length one scan line at a time, which Qt's
// raster engine hands to its thread pool piece by piece; a bar took about a millisecond to paint, more than a whole
// planning board. These are filled as plain rectangles and two small discs, and keep Fusion's geometry (arrows,
// thumb size, clicks) unchanged.
class FlatScrollBarStyle : public QProxyStyle {
public:
    // Takes ownership of the base style, as QProxyStyle does.
    explicit FlatScrollBarStyle(QStyle* base);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
