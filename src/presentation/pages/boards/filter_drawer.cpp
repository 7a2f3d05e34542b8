/*
 * Lays out a themed, scrolling drawer and makes the pieces its subclasses put into it. The
 * constructor builds the scroll frame and places the header, so whatever a subclass later adds to
 * column() lands below the title. The other methods return widgets without a parent, which belong
 * to the drawer once they are added to that column. Colours are set once at creation and again at
 * each change signal of the theme.
 */
#include "presentation/pages/boards/filter_drawer.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Sets the label's text colour now and after each theme change. The colour is fetched inside the
// lambda, not captured, so each run reads the current one. The label is also the connection's
// context: Qt drops the connection when the label is destroyed, so the captured pointer is not
// used after that.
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

// The header band in the input colour with the title.
QWidget* drawerHeader(const QString& title, ThemeProvider& theme) {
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

} // namespace

FilterDrawer::FilterDrawer(ThemeProvider& theme, const QString& title, QWidget* parent)
    : QWidget(parent), _theme(theme) {
    // A plain widget does not paint its palette's Window colour by itself; with this flag Qt fills
    // the drawer with the colour applyBase sets.
    setAutoFillBackground(true);
    auto applyBase = [this] {
        QPalette p = palette();
        p.setColor(QPalette::Window, NeumorphicConstants::getBaseColor());
        setPalette(p);
    };
    applyBase();
    QObject::connect(&theme, &ThemeProvider::changed, this, applyBase);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new VerticalScrollArea(this);
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(0, 0, 0, 16);
    _column->setSpacing(12);
    // The content already has its layout here, as QScrollArea requires: a layout set after
    // setWidget would leave the content invisible. Adding widgets to that layout later is fine.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    _column->addWidget(drawerHeader(title, theme));
}

QWidget* FilterDrawer::activePanel(IconData icon, const QString& text, bool value,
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
    // The icon's colour is baked into the pixmap, so a palette change would not reach it; it is
    // drawn anew for each theme change.
    auto applyIcon = [iconLabel, icon] {
        iconLabel->setPixmap(MaterialIcons::icon(icon, NeumorphicConstants::getIconColor(), 24).pixmap(24, 24));
    };
    applyIcon();
    QObject::connect(&_theme, &ThemeProvider::changed, iconLabel, applyIcon);
    row->addWidget(iconLabel);
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(15);
    label->setFont(f);
    // The drawer is narrow: a long label wraps rather than pushing the switch out of it.
    label->setWordWrap(true);
    label->setMinimumWidth(0);
    // Ignored drops the text's own width from the layout's sum, and the stretch of 1 below gives
    // the label whatever the icon and the switch leave over.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colourText(label, _theme);
    row->addWidget(label, 1);
    auto* toggle = new AppNeumorphicSwitch(value);
    toggle->setObjectName(QStringLiteral("onlyActiveSwitch"));
    // The label beside it names the switch.
    label->setBuddy(toggle);
    toggle->setSwitchHeight(28);
    toggle->setEnabled(true);
    // The callback is copied into the lambda, since the reference parameter may be gone by the
    // time the switch is used. An empty one is skipped, as calling it would throw. The starting
    // value was set before this connection, so it is not reported as a choice.
    QObject::connect(toggle, &AppNeumorphicSwitch::changed, toggle, [onChanged](bool on) {
        if (onChanged)
            onChanged(on);
    });
    row->addWidget(toggle);
    outer->addWidget(panel);
    if (switchOut)
        *switchOut = toggle;
    return holder;
}

QWidget* FilterDrawer::divider() {
    auto* line = new NeumorphicContainer;
    line->setDepth(-1);
    line->setShadowRoom(2);
    line->setPadding(0);
    line->setShape(SoftShadowStyle::Shape::RoundRect, 1);
    line->setFixedHeight(6);
    return line;
}

QLabel* FilterDrawer::sectionTitle() {
    auto* label = new QLabel(QStringLiteral("Tipo Calendario"));
    QFont f = label->font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    label->setContentsMargins(16, 0, 16, 0);
    colourText(label, _theme);
    return label;
}
