#pragma once

#include "presentation/widgets/painting/theme_colors.h"

#include <QWidget>

// A thin groove pressed into a surface: the rule across a dashboard card or a divider between menu entries. It
// paints in the current theme's colours; its owner gives it its size.
class InsetRule : public QWidget {
public:
    InsetRule(double depth, PaletteColor surface, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double _depth;
    PaletteColor _surface;
};
