/*
 * Fills its whole rectangle with the palette's base colour, read afresh at each paint, so a
 * repaint on a theme change is enough to recolour it.
 */
#include "presentation/widgets/controls/base_color_widget.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"

#include <QPainter>

BaseColorWidget::BaseColorWidget(QWidget* parent) : QWidget(parent) {
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void BaseColorWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), NeumorphicConstants::getBaseColor());
}
