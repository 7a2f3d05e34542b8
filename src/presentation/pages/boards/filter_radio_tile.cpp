/*
 * Paints one radio choice and tells the layout its size. Whether it is chosen is set once, in the
 * constructor; paintEvent sinks or raises the surface by it, then draws mark, label and focus ring
 * over that surface. The size hints and the painted surface both start from the shadow's reach, so
 * a change to one margin needs the same change in the other.
 */
#include "presentation/pages/boards/filter_radio_tile.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QKeyEvent>
#include <QPainter>

FilterRadioTile::FilterRadioTile(ThemeProvider& theme, const QString& label, int value, bool chosen, QWidget* parent)
    : QAbstractButton(parent), _value(value), _chosen(chosen) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // The colours are looked up while painting, so a repaint is all a theme change needs.
    connect(&theme, &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

namespace {
// The raised tile's shadow reaches this far beyond its surface; a tile's edge any closer cuts it off.
int tileShadowRoom() {
    return int(SoftShadowPainter::shadowExtent(2));
}
// Across, the whole shadow fits; down, the tiles stand close and share the gap between them.
QRectF tileSurface(const QRect& rect) {
    // With a reach of 9, the surface stands 9 in from each side and 9 / 2 + 1 = 5 from top and
    // bottom.
    const int side = tileShadowRoom();
    const int upDown = side / 2 + 1;
    return QRectF(rect).adjusted(side, upDown, -side, -upDown);
}
} // namespace

QSize FilterRadioTile::sizeHint() const {
    // The surface keeps 46 pixels whatever the reach, since the height adds back what tileSurface
    // takes off: a reach of 9 gives 46 + 2 * 5 = 56.
    return {240, 46 + 2 * (tileShadowRoom() / 2 + 1)};
}

QSize FilterRadioTile::minimumSizeHint() const {
    return {120, sizeHint().height()};
}

void FilterRadioTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = NeumorphicConstants::getBaseColor();
    const QColor accent = NeumorphicConstants::accentColor;
    const QRectF surface = tileSurface(rect());

    SoftShadowStyle tile;
    tile.depth = _chosen ? -2 : 2;
    tile.color = base;
    tile.radius = 10;
    tile.lightShadow = NeumorphicConstants::getShadowLightColor();
    SoftShadowPainter::paint(painter, surface, tile);
    if (_chosen) {
        QColor tint = accent;
        tint.setAlphaF(0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(surface, 10, 10);
    }

    const QRectF mark(surface.left() + 12, surface.center().y() - 11, 22, 22);
    SoftShadowStyle round;
    round.shape = SoftShadowStyle::Shape::Circle;
    round.depth = _chosen ? -1.5 : 1.5;
    round.color = _chosen ? accent : base;
    round.lightShadow = NeumorphicConstants::getShadowLightColor();
    SoftShadowPainter::paint(painter, mark, round);
    if (_chosen) {
        MaterialIcons::paint(painter, mark, Icons::check, Qt::white, 16);
    } else {
        QColor border = NeumorphicConstants::getIconColor();
        border.setAlphaF(0.5f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    QFont f = font();
    f.setPixelSize(15);
    f.setBold(_chosen);
    painter.setFont(f);
    painter.setPen(NeumorphicConstants::getTextColor());
    // Twelve pixels stay free on both sides of the label: a surface ending at 231 and a mark
    // ending at 43 leave 231 - 43 - 24 = 164.
    const QRectF label(mark.right() + 12, surface.top(), surface.right() - mark.right() - 24, surface.height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, surface.adjusted(-2, -2, 2, 2), 12);
}

void FilterRadioTile::keyPressEvent(QKeyEvent* event) {
    // A key the list does not take goes on to the button, which keeps Space working as a press.
    if (!Accessibility::moveFocusInList(this, event, Qt::Vertical))
        QAbstractButton::keyPressEvent(event);
}
