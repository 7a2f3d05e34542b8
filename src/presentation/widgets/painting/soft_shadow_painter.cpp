/*
 * Draws raised, inset and flat panels, rendering their blurred shadows once into an image and
 * reusing it from QPixmapCache. SoftShadowPainter::paint() scales the shadow colours by depth,
 * forms a key and, on a miss, calls renderRaised or renderInset. Both fill a shape into an alpha
 * mask, blur it, tint it and layer the results around the surface colour. The concave gradient is
 * painted afterwards, straight onto the target, so it is not part of the cached image. Embossed
 * text and focus rings are drawn without the cache, the ring for foreign widgets through an event
 * filter.
 */
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include "core/theme/neumorphic_constants.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The absolute value gives an inset panel the same softness as a raised one: depth 4 or -4 yields
// 11. The result is at least 1.
double blurRadius(double depth) {
    return std::abs(depth) * 2.5 + 1.0;
}
double offsetOf(double depth) {
    return std::abs(depth) * 1.2;
}

// The same outline serves the shadow masks, the surface and the gradient, so their edges coincide.
QPainterPath shapePath(const QRectF& r, const SoftShadowStyle& style) {
    QPainterPath path;
    switch (style.shape) {
    case SoftShadowStyle::Shape::Circle:
        path.addEllipse(r);
        break;
    case SoftShadowStyle::Shape::Stadium: {
        const double radius = std::min(r.width(), r.height()) / 2.0;
        path.addRoundedRect(r, radius, radius);
        break;
    }
    case SoftShadowStyle::Shape::RoundRect: {
        // Limited to half of each side, so the corner arcs cannot overlap: a radius of 30 on a
        // panel 40 high becomes 20.
        const double radius = std::min({style.radius, r.width() / 2.0, r.height() / 2.0});
        path.addRoundedRect(r, radius, radius);
        break;
    }
    }
    return path;
}

// Three box passes per direction approximate a Gaussian blur of the alpha mask. Each pass repeats the edge pixels
// beyond the border and truncates the mean; the columns are summed row by row, which keeps the memory access
// sequential (a shadow is drawn at every start, so this sits on the way to the first paint).
void blurAlpha(QImage& mask, int radius) {
    if (radius < 1)
        return;
    const int w = mask.width(), h = mask.height();
    if (w < 1 || h < 1)
        return;
    const int window = 2 * radius + 1;
    // A window of values up to 255 sums to at most 255 * window, so the table covers each possible
    // sum and replaces a division per pixel. Radius 6 gives a window of 13 and 3316 entries.
    std::vector<uchar> mean(std::size_t(255 * window + 1));
    for (std::size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(int(sum) / window);

    // One element longer than the row with its two borders, because the last slide, at x = w - 1,
    // reads index w + 2 * radius. The copy is needed as the row is overwritten while it is being
    // averaged.
    std::vector<uchar> padded(std::size_t(w + 2 * radius + 1));
    auto rows = [&] {
        for (int y = 0; y < h; ++y) {
            uchar* row = mask.scanLine(y);
            std::fill_n(padded.begin(), radius, row[0]);
            std::copy_n(row, w, padded.begin() + radius);
            std::fill_n(padded.begin() + radius + w, radius + 1, row[w - 1]);
            int sum = 0;
            for (int i = 0; i < window; ++i)
                sum += padded[i];
            for (int x = 0; x < w; ++x) {
                row[x] = mean[sum];
                sum += padded[x + window] - padded[x];
            }
        }
    };

    // Scan lines of a QImage are padded to four bytes, so the step from row to row may exceed the
    // width.
    const qsizetype stride = mask.bytesPerLine();
    std::vector<uchar> source(std::size_t(stride) * h);
    std::vector<int> sums(w);
    auto columns = [&] {
        // Rows further down still need the unblurred values of those above, which are being
        // overwritten, so the sums read from a copy.
        std::copy_n(mask.constBits(), source.size(), source.begin());
        auto sourceRow = [&](int y) { return source.data() + std::clamp(y, 0, h - 1) * stride; };
        std::fill(sums.begin(), sums.end(), 0);
        // Starts with the window around row 0. Clamping makes rows above the image count as row 0,
        // which therefore enters radius + 1 times.
        for (int i = -radius; i <= radius; ++i) {
            const uchar* in = sourceRow(i);
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        for (int y = 0; y < h; ++y) {
            uchar* out = mask.scanLine(y);
            // After row y is written, the window moves down by one: for y = 0 and radius 6, row 7
            // enters and row -6, clamped to 0, leaves.
            const uchar* entering = sourceRow(y + radius + 1);
            const uchar* leaving = sourceRow(y - radius);
            for (int x = 0; x < w; ++x) {
                out[x] = mean[sums[x]];
                sums[x] += entering[x] - leaving[x];
            }
        }
    };

    for (int round = 0; round < 3; ++round) {
        rows();
        columns();
    }
}

// DestinationIn multiplies the solid colour by the mask's alpha, so the colour's own alpha is the
// upper limit: 0.3 under a half covered mask pixel gives 0.15.
QImage colourise(const QImage& mask, const QColor& color) {
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return out;
}

QColor scaled(QColor color, double factor) {
    color.setAlphaF(std::clamp(color.alphaF() * factor, 0.0, 1.0));
    return color;
}

// Points towards the light, with y growing downwards. TopLeft shifts by the full offset on both
// axes, Bottom on the vertical one alone.
QPointF lightDirection(SoftShadowStyle::LightSource source) {
    return source == SoftShadowStyle::LightSource::Bottom ? QPointF(0, 1) : QPointF(-1, -1);
}

// Whatever changes the rendered image has to be part of the key, or two different panels would
// share one picture. The surface intensity is absent because the gradient is painted outside the
// cached image. The two colours arrive already scaled.
QString cacheKey(const QSizeF& size, const SoftShadowStyle& s, const QColor& light, const QColor& dark) {
    // Built in one pass: every soft panel asks for its key at each paint.
    return QString::asprintf("soft:%gx%g:%g:%d:%g:%d:%u:%u:%g:%u:%d", size.width(), size.height(), s.depth,
                             int(s.shape), s.radius, int(s.lightSource), light.rgba(), dark.rgba(), s.intensity,
                             s.color.rgba(), int(s.surface));
}

// Raised: both shadows and the surface, in an image that extends `extent` beyond the surface on every side.
QImage renderRaised(const QSizeF& size, const SoftShadowStyle& s, const QColor& light, const QColor& dark,
                    double extent) {
    const QSize full(int(std::ceil(size.width() + 2 * extent)), int(std::ceil(size.height() + 2 * extent)));
    const QRectF surface(extent, extent, size.width(), size.height());
    const QPointF dir = lightDirection(s.lightSource) * offsetOf(s.depth);
    // Half the blur radius for each box pass, as three passes add up: depth 4 gives lround(5.5) =
    // 6 and a reach of 18 pixels.
    const int blur = int(std::lround(blurRadius(s.depth) / 2.0));

    auto shadow = [&](const QPointF& shift, const QColor& colour) {
        QImage mask(full, QImage::Format_Alpha8);
        mask.fill(0);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shapePath(surface.translated(shift), s), QColor(0, 0, 0, 255));
        // The painter has to let go of the mask before blurAlpha writes to its scan lines
        // directly.
        p.end();
        blurAlpha(mask, blur);
        return colourise(mask, colour);
    };

    QImage out(full, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    // The dark shadow falls away from the light, the light one towards it. The surface comes last
    // and covers the parts of both that lie beneath it.
    p.drawImage(0, 0, shadow(-dir, dark));
    p.drawImage(0, 0, shadow(dir, light));
    p.fillPath(shapePath(surface, s), s.color);
    // Ended before the return, because the image must not be handed over while a painter is still
    // active on it.
    p.end();
    return out;
}

// Inset: the surface with shadows cast inward from its edges, clipped to the shape.
QImage renderInset(const QSizeF& size, const SoftShadowStyle& s, const QColor& light, const QColor& dark) {
    const QSize full(int(std::ceil(size.width())), int(std::ceil(size.height())));
    const QRectF surface(0, 0, size.width(), size.height());
    const QPointF dir = lightDirection(s.lightSource) * offsetOf(s.depth);
    const int blur = int(std::lround(blurRadius(s.depth) / 2.0));
    // Room for the reach of three blur passes, the shift and 2 spare pixels, so the repeated
    // border pixels do not disturb the visible part. Depth -4 gives 18 + 4.8 + 2 = 24.8.
    const double pad = blur * 3 + offsetOf(s.depth) + 2;

    // The area outside the shape, shifted, blurred and kept inside the shape.
    auto inner = [&](const QPointF& shift, const QColor& colour) {
        const QSize padded(int(full.width() + 2 * pad), int(full.height() + 2 * pad));
        QImage mask(padded, QImage::Format_Alpha8);
        // The mask starts full and the shape is cut out of it, leaving the surroundings, whose
        // blurred edge then reaches into the shape. Clear ignores the brush colour; only the
        // path's coverage counts.
        mask.fill(255);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillPath(shapePath(surface.translated(QPointF(pad, pad) + shift), s), Qt::black);
        p.end();
        blurAlpha(mask, blur);
        return colourise(mask.copy(int(pad), int(pad), full.width(), full.height()), colour);
    };

    QImage out(full, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shapePath(surface, s), s.color);
    // Light from the top left: the top-left inner edge is in shadow, the bottom-right one catches the light.
    p.drawImage(0, 0, inner(-dir, dark));
    p.drawImage(0, 0, inner(dir, light));
    // The inner shadows were drawn over the whole rectangle, corners included. A path would affect
    // only the pixels it covers, so the cut uses a full-size image whose transparent parts erase
    // what lies outside the shape.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QImage shapeMask(full, QImage::Format_ARGB32_Premultiplied);
    shapeMask.fill(Qt::transparent);
    {
        QPainter m(&shapeMask);
        m.setRenderHint(QPainter::Antialiasing);
        m.fillPath(shapePath(surface, s), Qt::black);
    }
    p.drawImage(0, 0, shapeMask);
    p.end();
    return out;
}

void paintSurfaceGradient(QPainter& painter, const QRectF& rect, const SoftShadowStyle& s) {
    if (s.surface != SoftShadowStyle::Surface::Concave)
        return;
    // Concave: darker towards the light, lighter away from it.
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    // With the default intensity of 0.25, the black corner gets an alpha of 0.125 and the white
    // one 0.25, meeting in a transparent middle.
    g.setColorAt(0, scaled(QColor(Qt::black), s.surfaceIntensity * 0.5));
    g.setColorAt(0.5, Qt::transparent);
    g.setColorAt(1, scaled(QColor(Qt::white), s.surfaceIntensity));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shapePath(rect, s), g);
    painter.restore();
}

} // namespace

// Depth 4 needs ceil(4.8 + 17.6) = 23 pixels. Flat and inset panels need none, since they draw
// nothing outside their surface.
double SoftShadowPainter::shadowExtent(double depth) {
    if (depth <= 0)
        return 0;
    return std::ceil(offsetOf(depth) + blurRadius(depth) * 1.6);
}

// Equal on all sides whatever the light source, because renderRaised extends its image evenly.
QMarginsF SoftShadowPainter::shadowMargins(double depth, SoftShadowStyle::LightSource) {
    const double e = shadowExtent(depth);
    return QMarginsF(e, e, e, e);
}

void SoftShadowPainter::paint(QPainter& painter, const QRectF& surface, const SoftShadowStyle& style) {
    if (surface.width() < 1 || surface.height() < 1)
        return;
    if (style.depth == 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shapePath(surface, style), style.color);
        painter.restore();
        paintSurfaceGradient(painter, surface, style);
        return;
    }
    // Shadows weaken as the depth nears zero, so animated presses fade smoothly.
    const double strength = style.intensity * std::min(1.0, std::abs(style.depth) / 2.0 + 0.3);
    // The strength reaches the full intensity at depth 1.4; at depth 1 it is 0.8 of it. With the
    // default intensity and full strength, the light shadow has an alpha of 0.7 and the dark one
    // about 0.29.
    const QColor light = scaled(style.lightShadow.value_or(defaultLightShadow()), strength);
    const QColor dark = scaled(style.darkShadow.value_or(defaultDarkShadow()), strength * 0.42);

    const QSizeF size = surface.size();
    const QString key = cacheKey(size, style, light, dark);
    QPixmap pixmap;
    const double extent = shadowExtent(style.depth);
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(style.depth > 0 ? renderRaised(size, style, light, dark, extent)
                                                    : renderInset(size, style, light, dark));
        // The local pixmap is drawn below even if the cache declines to keep it; a later paint
        // then renders it again.
        QPixmapCache::insert(key, pixmap);
    }
    // A raised image includes its shadow border, so it starts that much further up and left to put
    // the surface exactly on the requested rectangle.
    const QPointF origin = style.depth > 0 ? surface.topLeft() - QPointF(extent, extent) : surface.topLeft();
    painter.drawPixmap(origin, pixmap);
    paintSurfaceGradient(painter, surface, style);
}

void SoftShadowPainter::paintEmbossedText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                                          const QFont& font, const QColor& color, double depth,
                                          const std::optional<QColor>& lightShadow, const QColor& base) {
    painter.save();
    painter.setFont(font);
    if (depth > 0) {
        // Half the depth, but at least half a pixel, so a slight depth still separates the edges
        // from the text drawn over them last.
        const double d = std::max(0.5, depth / 2.0);
        QColor light = lightShadow.value_or(defaultLightShadow());
        light.setAlphaF(light.alphaF() * 0.8);
        // On a dark base, with a lightness below 80 of 255, the dark edge needs more opacity to
        // stand out.
        QColor dark = base.lightness() < 80 ? QColor(0, 0, 0, 150) : QColor(0, 0, 0, 60);
        painter.setPen(light);
        painter.drawText(rect.translated(-d, -d), flags, text);
        painter.setPen(dark);
        painter.drawText(rect.translated(d, d), flags, text);
    }
    painter.setPen(color);
    painter.drawText(rect, flags, text);
    painter.restore();
}

void SoftShadowPainter::paintFocusRing(QPainter& painter, const QRectF& rect, double radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ring = NeumorphicConstants::accentColor;
    ring.setAlphaF(0.5);
    // The pen is centred on the outline, so 0.75 pixels fall outside the rectangle; callers leave
    // room for that.
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
    painter.restore();
}

namespace {
// A child of the widget it watches, so it is deleted with the widget and the raw pointer stays
// valid for its lifetime.
class FocusRingOver : public QObject {
public:
    FocusRingOver(QWidget* widget, double radius) : QObject(widget), _widget(widget), _radius(radius) {}

protected:
    // Calling event() directly bypasses the event filters, so this does not call itself again. The
    // cast is needed because event() is public in QObject but protected in QWidget; being virtual,
    // it still reaches the widget's own version.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != _widget || event->type() != QEvent::Paint || !_widget->hasFocus())
            return false;
        // The widget paints first; the ring goes over what it painted.
        static_cast<QObject*>(_widget)->event(event);
        QPainter painter(_widget);
        SoftShadowPainter::paintFocusRing(painter, QRectF(_widget->rect()).adjusted(1.5, 1.5, -1.5, -1.5), _radius);
        // Reports the event as handled; otherwise the widget would paint a second time, over the
        // ring.
        return true;
    }

private:
    QWidget* _widget;
    double _radius;
};
} // namespace

void SoftShadowPainter::ringWhenFocused(QWidget* widget, double radius) {
    widget->installEventFilter(new FocusRingOver(widget, radius));
}
