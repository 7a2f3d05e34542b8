/*
 * Paints scroll bars flat and leaves every other complex control to the base style. A bar is
 * painted from back to front: the track over the whole rectangle, then the arrow buttons, then the
 * thumb, each later part covering what lies under it. Every colour is a mix of the palette's
 * window and text colours, where a larger share means closer to the text. The geometry is asked of
 * the style, so what is drawn stays where clicks are taken.
 */
#include "presentation/widgets/painting/flat_scroll_bar_style.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/readable_color.h"

#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// A rounded bar across the thickness of r: the straight part filled, the two ends drawn as discs.
void fillPill(QPainter& painter, const QRect& r, Qt::Orientation orientation, const QColor& color) {
    if (r.isEmpty())
        return;
    const bool horizontal = orientation == Qt::Horizontal;
    const int thickness = horizontal ? r.height() : r.width();
    const int length = horizontal ? r.width() : r.height();
    // A bar no longer than it is thick has no straight part between two discs, so it is filled as
    // a plain rectangle.
    if (length <= thickness) {
        painter.fillRect(r, color);
        return;
    }
    // Rounds down, so the straight part always reaches into the discs: at thickness 7 it starts 3
    // pixels in, while the disc's radius is 3.5, and no gap shows.
    const int half = thickness / 2;
    painter.fillRect(horizontal ? r.adjusted(half, 0, -half, 0) : r.adjusted(0, half, 0, -half), color);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF first(r.topLeft(), QSizeF(thickness, thickness));
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. With left 10, width
    // 50 and thickness 8, right() is 59 and the disc spans 52 to 60, flush with the end.
    const QRectF last = horizontal
                            ? QRectF(QPointF(r.right() + 1 - thickness, r.top()), QSizeF(thickness, thickness))
                            : QRectF(QPointF(r.left(), r.bottom() + 1 - thickness), QSizeF(thickness, thickness));
    painter.drawEllipse(first);
    painter.drawEllipse(last);
    painter.restore();
}

// A small solid triangle in the middle of r, pointing the way of the arrow.
void fillArrow(QPainter& painter, const QRect& r, Qt::ArrowType arrow, const QColor& color) {
    if (r.isEmpty())
        return;
    // Half the shorter side, but at least 4 so that the arrow stays visible on a thin bar. A 16 by
    // 16 button gives size 8: a triangle 8 across its base and 4 deep.
    const qreal size = std::max(4.0, std::min(r.width(), r.height()) * 0.5);
    const QPointF c = QRectF(r).center();
    const qreal h = size / 2;
    const qreal q = size / 4;
    QPolygonF triangle;
    switch (arrow) {
    case Qt::UpArrow:
        triangle << QPointF(c.x() - h, c.y() + q) << QPointF(c.x() + h, c.y() + q) << QPointF(c.x(), c.y() - q);
        break;
    case Qt::DownArrow:
        triangle << QPointF(c.x() - h, c.y() - q) << QPointF(c.x() + h, c.y() - q) << QPointF(c.x(), c.y() + q);
        break;
    case Qt::LeftArrow:
        triangle << QPointF(c.x() + q, c.y() - h) << QPointF(c.x() + q, c.y() + h) << QPointF(c.x() - q, c.y());
        break;
    default:
        triangle << QPointF(c.x() - q, c.y() - h) << QPointF(c.x() - q, c.y() + h) << QPointF(c.x() + q, c.y());
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPolygon(triangle);
    painter.restore();
}

// How far from the track towards the text the thumb goes: the least that sets it apart from its track as a
// control must be (3:1), in any theme.
qreal thumbShade(const QColor& track, const QColor& window, const QColor& text) {
    // Climbs from 0.2 in steps of 0.02. When even the pure text colour falls short of the
    // contrast, the loop stops at 1.0 instead of running on.
    qreal shade = 0.2;
    while (shade < 1.0 && ReadableColor::contrast(NeumorphicConstants::lerp(window, text, shade), track) < 3.0)
        shade += 0.02;
    // The steps add up in floating point and may land just past 1.0, which would mix beyond the
    // text colour.
    return std::min(shade, 1.0);
}

} // namespace

FlatScrollBarStyle::FlatScrollBarStyle(QStyle* base) : QProxyStyle(base) {}

void FlatScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    // The cast gives null for an option of another type, which goes to the base style as well.
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Every colour lies between the palette's window and text colours, both opaque: an opaque fill is a plain memory
    // fill for the raster engine.
    const QColor window = bar->palette.color(QPalette::Window);
    const QColor text = bar->palette.color(QPalette::WindowText);
    const bool enabled = bar->state & State_Enabled;
    const bool sunken = bar->state & State_Sunken;
    const bool hovered = bar->state & State_MouseOver;
    // Sunken and hovered describe the whole bar; this tells which part they concern, so pressing
    // an arrow doesn't darken the thumb.
    const auto active = [bar](SubControl part) { return bool(bar->activeSubControls & part); };
    const bool horizontal = bar->orientation == Qt::Horizontal;

    const QColor track = NeumorphicConstants::lerp(window, text, 0.06);
    painter->fillRect(bar->rect, track);

    // The arrows' buttons: the track's colour, darker while pressed.
    const struct {
        SubControl part;
        Qt::ArrowType arrow;
    } buttons[] = {{SC_ScrollBarSubLine, horizontal ? Qt::LeftArrow : Qt::UpArrow},
                   {SC_ScrollBarAddLine, horizontal ? Qt::RightArrow : Qt::DownArrow}};
    for (const auto& button : buttons) {
        if (!(bar->subControls & button.part))
            continue;
        // Goes through proxy() so that a style wrapped around this one can still decide the
        // geometry.
        const QRect r = proxy()->subControlRect(control, bar, button.part, widget);
        if (enabled && sunken && active(button.part))
            painter->fillRect(r, NeumorphicConstants::lerp(window, text, 0.18));
        fillArrow(*painter, r, button.arrow, NeumorphicConstants::lerp(window, text, enabled ? 0.55 : 0.25));
    }

    if (bar->subControls & SC_ScrollBarSlider) {
        QRect thumb = proxy()->subControlRect(control, bar, SC_ScrollBarSlider, widget);
        // A quarter of the thickness is left free on each side, at least 2 pixels: a thumb 16
        // thick is drawn 8 thick. If nothing remains, fillPill draws nothing.
        const int inset = std::max(2, (horizontal ? thumb.height() : thumb.width()) / 4);
        thumb = horizontal ? thumb.adjusted(1, inset, -1, -inset) : thumb.adjusted(inset, 1, -inset, -1);
        qreal shade = thumbShade(track, window, text);
        // The order matters: a disabled thumb ignores the mouse and the contrast rule, and a
        // pressed one, usually hovered too, takes the stronger shade.
        if (!enabled)
            shade = 0.14;
        else if (sunken && active(SC_ScrollBarSlider))
            shade = std::min(1.0, shade + 0.2);
        else if (hovered && active(SC_ScrollBarSlider))
            shade = std::min(1.0, shade + 0.1);
        fillPill(*painter, thumb, bar->orientation, NeumorphicConstants::lerp(window, text, shade));
    }
}
