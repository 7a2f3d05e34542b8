/*
 * Draws a flat rounded button by hand on top of QAbstractButton, which supplies the clicks, the
 * keyboard handling and the pressed, enabled and focus states that the painting reads.
 */
#include "presentation/pages/login/accent_button.h"

#include "core/theme/neumorphic_constants.h"

#include <QPainter>

AccentButton::AccentButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AccentButton::setPixelSize(int size) {
    _pixelSize = size;
    updateGeometry();
    update();
}

QColor AccentButton::surfaceColor() const {
    return isEnabled() ? NeumorphicConstants::accentColor : QColor(Qt::gray);
}

QSize AccentButton::sizeHint() const {
    return {200, 50};
}

void AccentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor surface = surfaceColor();
    // darker(115) divides the brightness by 1.15, so a value of 200 becomes about 174 while the
    // button is held.
    if (isDown())
        surface = surface.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(_pixelSize);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus()) {
        // The ring lies 2 further in than the button's edge, so its radius is 10 instead of 12.
        p.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 10, 10);
    }
}
