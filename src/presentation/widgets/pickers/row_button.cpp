/*
 * Takes a button's size from the layout placed on it, and from the base class while it has none.
 */
#include "presentation/widgets/pickers/row_button.h"

#include <QLayout>

RowButton::RowButton(ShadowColor lightShadow, QWidget* parent) : NeumorphicButton(parent) {
    setDepth(2);
    setLightShadow(lightShadow);
}

QSize RowButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : NeumorphicButton::sizeHint();
}

QSize RowButton::minimumSizeHint() const {
    return sizeHint();
}
