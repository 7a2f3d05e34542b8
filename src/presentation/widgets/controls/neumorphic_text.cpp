/*
 * Paints a string with an embossed edge and tells layouts how much room it takes. The measurements
 * and the painting share textFont(), so they agree on size and weight. Setters that can change the
 * size call updateGeometry(), while those that change only the look just repaint, as a theme
 * change does.
 */
#include "presentation/widgets/controls/neumorphic_text.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QPainter>

NeumorphicText::NeumorphicText(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void NeumorphicText::setText(const QString& text) {
    _text = text;
    updateGeometry();
    update();
}

void NeumorphicText::setDepth(double depth) {
    _depth = depth;
    update();
}

void NeumorphicText::setPixelSize(int size) {
    _pixelSize = size;
    updateGeometry();
}

void NeumorphicText::setBold(bool bold) {
    _bold = bold;
    updateGeometry();
}

void NeumorphicText::setAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
}

QFont NeumorphicText::textFont() const {
    QFont f = font();
    f.setPixelSize(_pixelSize);
    f.setBold(_bold);
    return f;
}

QSize NeumorphicText::sizeHint() const {
    const QFontMetrics fm(textFont());
    // The 4 px are the 2 px that paintEvent leaves free on each side: text 100 px wide asks for
    // 104.
    return QSize(fm.horizontalAdvance(_text) + 4, fm.height() + 4);
}

QSize NeumorphicText::minimumSizeHint() const {
    const QFontMetrics fm(textFont());
    return QSize(fm.averageCharWidth() * 4, fm.height() + 4);
}

int NeumorphicText::heightForWidth(int width) const {
    const QFontMetrics fm(textFont());
    // Wraps in the width paintEvent really has: 204 px leaves 200 for the text. The 10000 only
    // gives the lines room, and max keeps the rectangle at least 1 px wide.
    return fm.boundingRect(QRect(0, 0, std::max(1, width - 4), 10000), Qt::TextWordWrap, _text).height() + 4;
}

void NeumorphicText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    SoftShadowPainter::paintEmbossedText(
        painter, QRectF(rect()).adjusted(2, 2, -2, -2), int(_alignment) | Qt::TextWordWrap, _text, textFont(),
        NeumorphicConstants::getTextColor(), _depth, NeumorphicConstants::getShadowLightColor(),
        NeumorphicConstants::getBaseColor());
}
