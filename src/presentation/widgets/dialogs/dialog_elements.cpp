/*
 * Builds preset widgets for dialogs, so that a caller gives little more than text, icon and
 * parent. Each function returns a new widget created under the given parent; placing it,
 * connecting it and colouring the buttons stay with the caller.
 */
#include "presentation/widgets/dialogs/dialog_elements.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_text.h"

#include <QLabel>

NeumorphicText* DialogElements::title(const QString& text, QWidget* parent) {
    auto* label = new NeumorphicText(text, parent);
    label->setDepth(2);
    label->setPixelSize(20);
    label->setBold(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* DialogElements::message(const QString& text, QWidget* parent, bool centred) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    // The colour is that of the theme at this moment. Nothing here listens for changes, so a
    // caller that follows the theme sets the palette again.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    label->setPalette(p);
    return label;
}

NeumorphicButton* DialogElements::button(std::optional<IconData> icon, const QString& text, QWidget* parent) {
    auto* b = new NeumorphicButton(icon, text, parent);
    b->setDepth(2);
    b->setBold(true);
    b->setShape(SoftShadowStyle::Shape::RoundRect, 12);
    b->setLightShadow(ShadowColor::Light);
    return b;
}
