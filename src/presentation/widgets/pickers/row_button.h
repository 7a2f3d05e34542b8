#pragma once

#include "presentation/widgets/controls/neumorphic_button.h"

// A raised row button that holds a layout of widgets and is as large as that layout.
class RowButton : public NeumorphicButton {
public:
    RowButton(ShadowColor lightShadow, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
