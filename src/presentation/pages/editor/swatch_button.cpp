#include "presentation/pages/editor/swatch_button.h"

#include <QPainter>

SwatchButton::SwatchButton(int swatchSize, QWidget* parent)
    : NeumorphicButton(std::nullopt, QString(), parent), _swatchSize(swatchSize) {
    setPadding(6, 6);
}

void SwatchButton::setSwatchColor(const QColor& color) {
    _color = color;
    update();
}

QSize SwatchButton::sizeHint() const {
    return QSize(_swatchSize + 16, _swatchSize + 16);
}

void SwatchButton::paintEvent(QPaintEvent* event) {
    NeumorphicButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(158, 158, 158, 128), 1));
    painter.setBrush(_color);
    QRectF swatch(0, 0, _swatchSize, _swatchSize);
    // The colour is what the swatch tells, so a swatch that cannot be pressed still shows it as it is.
    swatch.moveCenter(QRectF(rect()).center());
    painter.drawRoundedRect(swatch, 4, 4);
    // The swatch covers the button's own ring.
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, swatch.adjusted(-3, -3, 3, 3), 6);
}
