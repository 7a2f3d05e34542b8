/*
 * Paints a soft-shadow surface, an icon and a label centred on it as one block, and a focus ring.
 * Setters store their values and ask for a repaint, a new layout or both. When painting,
 * shownDepth() and shownContentColor() let the pressed and disabled states override the stored
 * values, so nothing has to be restored afterwards. sizeHint() and paintEvent() must agree on
 * room(), labelFont() and the gap of 8 between icon and label, or the content no longer fits the
 * size asked for.
 */
#include "presentation/widgets/controls/neumorphic_button.h"

#include "core/providers/theme_provider.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

NeumorphicButton::NeumorphicButton(QWidget* parent) : NeumorphicButton(std::nullopt, QString(), parent) {}

NeumorphicButton::NeumorphicButton(std::optional<IconData> icon, const QString& text, QWidget* parent)
    : QAbstractButton(parent), _icon(icon) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab gives the button the focus but a click does not, so no ring is left behind after a mouse
    // press.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void NeumorphicButton::setDepth(double depth) {
    _depth = depth;
    updateGeometry();
    update();
}

void NeumorphicButton::setIconData(std::optional<IconData> icon) {
    _icon = icon;
    updateGeometry();
    update();
}

void NeumorphicButton::setContentColor(const QColor& color) {
    _contentColor = color;
    update();
}

void NeumorphicButton::setIconSize(int pixelSize) {
    _iconSize = pixelSize;
    updateGeometry();
    update();
}

void NeumorphicButton::setBold(bool bold) {
    _bold = bold;
    updateGeometry();
    update();
}

void NeumorphicButton::setLightShadow(ShadowColor role, const std::optional<QColor>& custom) {
    _shadowRole = role;
    // Role and custom colour are kept unresolved; paintEvent() resolves them each time, so also
    // after a theme change.
    _customShadow = custom;
    update();
}

void NeumorphicButton::setShape(SoftShadowStyle::Shape shape, double radius) {
    _shape = shape;
    _radius = radius;
    // The size hint depends on neither shape nor radius, so a repaint is enough.
    update();
}

void NeumorphicButton::setPadding(int horizontal, int vertical) {
    _padH = horizontal;
    _padV = vertical;
    updateGeometry();
}

QFont NeumorphicButton::labelFont() const {
    QFont f = font();
    f.setBold(_bold);
    return f;
}

// The same room at every depth, so a button does not move when it sinks or is disabled.
int NeumorphicButton::room() const {
    // The extent is taken for depth 2, the default, and rounded up because margins are whole
    // pixels.
    return int(std::ceil(SoftShadowPainter::shadowExtent(2)));
}

QMargins NeumorphicButton::surfaceMargins() const {
    const int r = room();
    return {r, r, r, r};
}

// Read when painted, so a theme change repaints an unset colour in the new theme.
QColor NeumorphicButton::contentColor() const {
    return _contentColor.value_or(NeumorphicConstants::getTextColor());
}

QColor NeumorphicButton::disabledContentColor() {
    return QColor::fromRgba(0xFF9E9E9E);
}

QColor NeumorphicButton::shownContentColor() const {
    return isEnabled() ? contentColor() : disabledContentColor();
}

double NeumorphicButton::shownDepth() const {
    // A disabled button lies flat, as the code dialog's "Elimina" does until the code is right.
    if (!isEnabled() || isDown())
        return 0;
    return _depth;
}

void NeumorphicButton::changeEvent(QEvent* event) {
    // Qt also sends this event when a parent is enabled or disabled, so the cursor follows that
    // too.
    if (event->type() == QEvent::EnabledChange) {
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    QAbstractButton::changeEvent(event);
}

QSize NeumorphicButton::sizeHint() const {
    const QFontMetrics fm(labelFont());
    int w = 0;
    int h = fm.height();
    if (_icon) {
        w += _iconSize;
        h = std::max(h, _iconSize);
    }
    if (!text().isEmpty())
        w += (_icon ? 8 : 0) + fm.horizontalAdvance(text());
    // With the default paddings, an icon of 20 and a label 60 wide in a font 16 high give 20 + 8 +
    // 60 + 32 = 120 by 20 + 20 = 40, plus room() on each side.
    return QSize(w + 2 * _padH + 2 * room(), h + 2 * _padV + 2 * room());
}

void NeumorphicButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int r = room();
    // Insets the surface by the room that sizeHint() added, since a widget's painting is clipped
    // at its edge and the shadows have to fall inside it.
    const QRectF surface = QRectF(rect()).adjusted(r, r, -r, -r);
    SoftShadowStyle s;
    s.depth = shownDepth();
    s.color = NeumorphicConstants::getBaseColor();
    s.lightShadow = ThemeColors::resolve(_shadowRole, _customShadow);
    s.shape = _shape;
    s.radius = _radius;
    SoftShadowPainter::paint(painter, surface, s);

    const QFontMetrics fm(labelFont());
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int contentWidth = (_icon ? _iconSize : 0) + (_icon && textWidth ? 8 : 0) + textWidth;
    // A block 88 wide centred on x = 100 starts at 56; an icon of 20 ends at 76 and the label
    // begins at 84. The gap is counted only when both are present.
    double x = surface.center().x() - contentWidth / 2.0;
    const QColor content = shownContentColor();
    if (_icon) {
        MaterialIcons::paint(painter, QRectF(x, surface.center().y() - _iconSize / 2.0, _iconSize, _iconSize), *_icon,
                             content, _iconSize);
        x += _iconSize + (textWidth ? 8 : 0);
    }
    if (textWidth) {
        painter.setFont(labelFont());
        painter.setPen(content);
        // The extra 1 gives the label some slack, as drawText() clips at its rectangle.
        painter.drawText(QRectF(x, surface.top(), textWidth + 1, surface.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }
    if (hasFocus()) {
        QColor ring = NeumorphicConstants::accentColor;
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The pen reaches 0.75 to either side of its path, so an inset of 1 keeps the ring within
        // the surface.
        painter.drawRoundedRect(surface.adjusted(1, 1, -1, -1), _radius, _radius);
    }
}
