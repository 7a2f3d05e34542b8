/*
 * Paints a pill-shaped button by hand, from the shadow up to the focus ring, and reports a size
 * that fits its text. The font is fixed in the constructor because both the measuring and the
 * painting depend on it.
 */
#include "presentation/pages/registers/accent_add_button.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QPainter>

AccentAddButton::AccentAddButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setBold(true);
    setFont(f);
}

QSize AccentAddButton::sizeHint() const {
    // The icon takes 20, the gap 8 and the sides 40 together: a text 50 wide gives 118, with the
    // icon from 18 to 38 and the text from 46 to 96.
    return QSize(fontMetrics().horizontalAdvance(text()) + 20 + 8 + 40, 48);
}

void AccentAddButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor surface = NeumorphicConstants::accentColor;
    if (isDown())
        surface = surface.darker(115);
    // The inset leaves room for the shadow, which is drawn 2 lower; at 48 high the pill is 44 high
    // with a radius of 22.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawRoundedRect(r.translated(0, 2), r.height() / 2, r.height() / 2);
    painter.setBrush(surface);
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    const QRectF icon(r.left() + 16, r.center().y() - 10, 20, 20);
    MaterialIcons::paint(painter, icon, Icons::add, Qt::white, 20);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(icon.right() + 8, r.top(), r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    // White inside the accent surface, as the login's button shows it: an accent ring would vanish on it.
    if (hasFocus()) {
        painter.setPen(QPen(QColor(255, 255, 255, 160), 1.5));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = r.adjusted(3, 3, -3, -3);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
    }
}
