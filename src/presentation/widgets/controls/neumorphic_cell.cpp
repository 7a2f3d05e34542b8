/*
 * Draws a picker's cell as a soft-shadow surface with centred text, taking colours, depth and font
 * style from a Look. A colour the Look leaves unset is read from the theme at each paint, so a
 * theme change needs only a repaint. Key presses go first to Accessibility::moveFocusInGrid() and
 * reach the button's own handling only when that returns false.
 */
#include "presentation/widgets/controls/neumorphic_cell.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QKeyEvent>
#include <QPainter>

NeumorphicCell::NeumorphicCell(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches every cell of a picker (Space picks it); a tap leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void NeumorphicCell::setLook(const Look& look) {
    _look = look;
    update();
}

QColor NeumorphicCell::fillColor() const {
    return _look.fill.value_or(NeumorphicConstants::getBaseColor());
}

QColor NeumorphicCell::textColor() const {
    return _look.textColor.value_or(NeumorphicConstants::getTextColor());
}

void NeumorphicCell::setPixelSize(int size) {
    _pixelSize = size;
    updateGeometry();
    update();
}

void NeumorphicCell::setRadius(double radius) {
    _radius = radius;
    update();
}

void NeumorphicCell::setSquare(bool square) {
    _square = square;
    // sizePolicy() returns a copy, so the change takes effect only once it is set back; the other
    // settings of the policy survive.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(square);
    setSizePolicy(policy);
    updateGeometry();
}

void NeumorphicCell::setShadowRoom(double room) {
    // The room comes out of the cell's own rectangle and is not added to the size hint: a 40 by 40
    // cell with a room of 6 has a surface of 28 by 28.
    _room = room;
    update();
}

QSize NeumorphicCell::sizeHint() const {
    // Fixed whatever the text or pixel size; a larger cell has to come from the layout.
    return QSize(40, 40);
}

QSize NeumorphicCell::minimumSizeHint() const {
    return QSize(24, 24);
}

void NeumorphicCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF surface = QRectF(rect()).adjusted(_room, _room, -_room, -_room);
    SoftShadowStyle s;
    s.depth = _look.depth;
    s.color = fillColor();
    s.lightShadow = NeumorphicConstants::getAdjustedShadowLightColor();
    s.intensity = 0.9;
    s.radius = _radius;
    SoftShadowPainter::paint(painter, surface, s);

    QFont f = font();
    f.setPixelSize(_pixelSize);
    f.setBold(_look.bold);
    f.setStrikeOut(_look.strikeOut);
    painter.setFont(f);
    painter.setPen(textColor());
    painter.drawText(surface, Qt::AlignCenter, text());
    // The ring follows the widget's edge, not the surface's, so the shadow room does not move it.
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), _radius + 1);
}

void NeumorphicCell::keyPressEvent(QKeyEvent* event) {
    // The grid goes first because QAbstractButton has its own use for arrow keys: it moves the
    // focus among sibling buttons.
    if (!Accessibility::moveFocusInGrid(this, event))
        QAbstractButton::keyPressEvent(event);
}
