/*
 * Lays out pairs of the same button, enabled and then disabled, in one row, so that the two states
 * can be compared in a single picture.
 */
#include "gallery.h"

#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>

// Each button enabled and, beside it, disabled: flat, its content muted.
GALLERY_ENTRY(NeumorphicButton_disabled) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(16);
    for (const bool enabled : {true, false}) {
        auto* button = new NeumorphicButton(Icons::delete_, "Elimina", box);
        button->setContentColor(ButtonColorPreferences::fallbackDelete());
        button->setEnabled(enabled);
        row->addWidget(button);
    }
    for (const bool enabled : {true, false}) {
        auto* button = new NeumorphicButton(Icons::check, "Salva", box);
        button->setContentColor(NeumorphicConstants::accentColor);
        button->setEnabled(enabled);
        row->addWidget(button);
    }
    // The stretch takes the spare width, so the buttons stay together at the left at their own
    // size.
    row->addStretch(1);
    return box;
}

GALLERY_ENTRY(NeumorphicImageButton_disabled) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(16);
    for (const bool enabled : {true, false}) {
        // Each button needs a label of its own, since a widget can have only one parent. The
        // QColor constructor used for the icon ignores alpha, so six hex digits give an opaque
        // colour, unlike QColor::fromRgba().
        auto* bin = new QLabel;
        bin->setPixmap(MaterialIcons::icon(Icons::delete_, QColor(0xEA2828), 28).pixmap(28, 28));
        auto* button = new NeumorphicImageButton([] {}, bin, "Elimina foto", box);
        button->setEnabled(enabled);
        row->addWidget(button);
    }
    row->addStretch(1);
    return box;
}
