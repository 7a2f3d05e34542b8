#pragma once

#include "presentation/widgets/controls/neumorphic_button.h"

#include <QColor>

// A small raised button showing a colour swatch with a thin grey border.
class SwatchButton : public NeumorphicButton {
    Q_OBJECT
public:
    SwatchButton(int swatchSize, QWidget* parent = nullptr);

    QColor swatchColor() const { return _color; }
    void setSwatchColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _swatchSize;
    QColor _color;
};
