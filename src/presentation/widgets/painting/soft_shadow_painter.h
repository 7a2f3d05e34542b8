#pragma once

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QRectF>

#include <optional>

class QPainter;
class QWidget;

// How one soft-shadow surface looks: raised (depth > 0), inset (depth < 0) or flat (0).
struct SoftShadowStyle {
    enum class Shape { RoundRect, Circle, Stadium };
    enum class LightSource { TopLeft, Bottom };
    enum class Surface { Flat, Concave };

    double depth = 0;
    QColor color;
    std::optional<QColor> lightShadow; // none: the painter's default (white)
    std::optional<QColor> darkShadow;  // none: the painter's default (black)
    double intensity = 0.7;
    double surfaceIntensity = 0.25;
    Shape shape = Shape::RoundRect;
    double radius = 12;
    LightSource lightSource = LightSource::TopLeft;
    Surface surface = Surface::Flat;
};

// The one painter of raised, inset and flat panels: a light shadow towards the light and a dark one away from
// it, both blurred. Shadow images are cached by size and style, so repaints cost a pixmap draw.
class SoftShadowPainter {
public:
    static QColor defaultLightShadow() { return QColor(Qt::white); }
    static QColor defaultDarkShadow() { return QColor(Qt::black); }

    // Room a raised panel's shadows need around its surface.
    static double shadowExtent(double depth);
    static QMarginsF shadowMargins(double depth,
                                   SoftShadowStyle::LightSource source = SoftShadowStyle::LightSource::TopLeft);

    // Paints the surface in `surface`; a raised panel's shadows spread outside it.
    static void paint(QPainter& painter, const QRectF& surface, const SoftShadowStyle& style);

    // Text lifted off the surface (depth > 0) by a light and a dark edge.
    static void paintEmbossedText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                                  const QFont& font, const QColor& color, double depth,
                                  const std::optional<QColor>& lightShadow, const QColor& base);

    // The keyboard focus's mark, as the soft buttons draw it: a thin accent outline along `rect`.
    static void paintFocusRing(QPainter& painter, const QRectF& rect, double radius);
    // The same ring over a button that Qt's style draws (a flat tool or push button), whose style shows no focus:
    // drawn after the widget's own paint, around its whole rectangle, while it has the focus.
    static void ringWhenFocused(QWidget* widget, double radius);
};
