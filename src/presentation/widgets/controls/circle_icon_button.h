#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QToolButton>

// A round icon button without a panel of its own (the sheets' "+"): the icon on a faint disc while the pointer is
// over it, darker while pressed, and, while it holds the focus, a ring that follows its round shape in the
// theme's accent (a style's square focus box would stand around a round glyph). It stays a tool button for
// assistive technology, named by its tooltip.
class CircleIconButton : public QToolButton {
    Q_OBJECT
public:
    CircleIconButton(IconData icon, QColor color, int iconSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The circle the button is drawn in and takes clicks in.
    QRectF circle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    IconData _icon;
    QColor _color;
    int _iconSize;
};
