/*
 * Builds the parts of a filter drawer for a widget passed in from outside. The caller first has
 * scrollingColumn turn its widget into a scroll frame, then adds the other parts to the returned
 * column in the order they should appear. No state is kept here, so each part that needs colours
 * takes the theme as an argument and connects its own widget to the change signal.
 */
#include "presentation/pages/boards/filter_drawer_parts.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Changes only the WindowText role of the label's current palette and leaves its other roles
// alone. It runs once at once, because the signal only comes with a later theme change, and the
// connection ends with the label.
void colourText(QLabel* label, ThemeProvider& theme, bool subtitle = false) {
    auto apply = [label, subtitle] {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText,
                   subtitle ? NeumorphicConstants::getSubtitleColor() : NeumorphicConstants::getTextColor());
        label->setPalette(p);
    };
    apply();
    QObject::connect(&theme, &ThemeProvider::changed, label, apply);
}

} // namespace

// The drawer must not have a layout yet: Qt refuses a second one on the same widget. The returned
// column is empty and belongs to the scrolled content; the header is not in it until the caller
// adds it.
QVBoxLayout* FilterDrawerParts::scrollingColumn(QWidget* drawer, ThemeProvider& theme) {
    drawer->setAutoFillBackground(true);
    auto applyBase = [drawer] {
        QPalette p = drawer->palette();
        p.setColor(QPalette::Window, NeumorphicConstants::getBaseColor());
        drawer->setPalette(p);
    };
    applyBase();
    QObject::connect(&theme, &ThemeProvider::changed, drawer, applyBase);
    auto* outer = new QVBoxLayout(drawer);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = new VerticalScrollArea(drawer);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

// The title's font is a changed copy of the label's own, so the family stays and only size and
// weight differ. The band has no parent until the caller adds it to a layout.
QWidget* FilterDrawerParts::header(const QString& title, ThemeProvider& theme) {
    auto* band = new NeumorphicContainer;
    band->setColor(PaletteColor::Input);
    band->setDepth(0);
    band->setShadowRoom(0);
    band->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    band->setPadding(0);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(20, 36, 20, 20);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("drawerTitle"));
    QFont f = label->font();
    f.setPixelSize(24);
    f.setBold(true);
    label->setFont(f);
    colourText(label, theme);
    layout->addWidget(label);
    return band;
}

// Returns the outer holder, whose margins keep the panel 8 pixels from the drawer's sides; the
// switch lies two levels down, so a caller that needs it passes switchOut. The holder has no
// parent yet, but owns the panel and its contents through the layouts.
QWidget* FilterDrawerParts::activePanel(ThemeProvider& theme, IconData icon, const QString& text, bool value,
                                        const std::function<void(bool)>& onChanged, AppNeumorphicSwitch** switchOut) {
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(8, 0, 8, 0);
    auto* panel = new NeumorphicContainer;
    panel->setDepth(3);
    panel->setPadding(12);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* iconLabel = new QLabel;
    auto applyIcon = [iconLabel, icon] {
        iconLabel->setPixmap(MaterialIcons::icon(icon, NeumorphicConstants::getIconColor(), 24).pixmap(24, 24));
    };
    applyIcon();
    QObject::connect(&theme, &ThemeProvider::changed, iconLabel, applyIcon);
    row->addWidget(iconLabel);
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    // The drawer is narrow: a long label wraps rather than pushing the switch out of it.
    label->setWordWrap(true);
    // Together with the Ignored policy this lets the label shrink below the width of its longest
    // word, so it cannot force the row wider than the drawer.
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colourText(label, theme);
    row->addWidget(label, 1);
    auto* toggle = new AppNeumorphicSwitch(value);
    toggle->setObjectName(QStringLiteral("onlyActiveSwitch"));
    toggle->setSwitchHeight(28);
    toggle->setEnabled(true);
    // Holds its own copy of the callback, which must outlast this call, and accepts an empty one.
    // The switch is the context, so the connection goes when it does.
    QObject::connect(toggle, &AppNeumorphicSwitch::changed, toggle, [onChanged](bool on) {
        if (onChanged)
            onChanged(on);
    });
    row->addWidget(toggle);
    outer->addWidget(panel);
    // The pointer is only lent: the switch is destroyed with the holder.
    if (switchOut)
        *switchOut = toggle;
    return holder;
}

QWidget* FilterDrawerParts::divider() {
    auto* line = new NeumorphicContainer;
    line->setDepth(-1);
    line->setShadowRoom(2);
    line->setPadding(0);
    line->setShape(SoftShadowStyle::Shape::RoundRect, 1);
    line->setFixedHeight(6);
    return line;
}

// The caption is fixed; only its colour depends on the theme, which must therefore be passed in.
QLabel* FilterDrawerParts::sectionTitle(ThemeProvider& theme) {
    auto* label = new QLabel(QStringLiteral("Tipo Calendario"));
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setContentsMargins(16, 0, 16, 0);
    colourText(label, theme);
    return label;
}
