#include "presentation/pages/boards/filter_drawer_parts.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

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

FilterRadioTile::FilterRadioTile(ThemeProvider& theme, const QString& label, int value, bool chosen, QWidget* parent)
    : QAbstractButton(parent), _value(value), _chosen(chosen) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    connect(&theme, &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

namespace {
// The raised tile's shadow reaches this far beyond its surface; a tile's edge any closer cuts it off.
int tileShadowRoom() {
    return int(SoftShadowPainter::shadowExtent(2));
}
// Across, the whole shadow fits; down, the tiles stand close and share the gap between them.
QRectF tileSurface(const QRect& rect) {
    const int side = tileShadowRoom();
    const int upDown = side / 2 + 1;
    return QRectF(rect).adjusted(side, upDown, -side, -upDown);
}
} // namespace

QSize FilterRadioTile::sizeHint() const {
    return {240, 46 + 2 * (tileShadowRoom() / 2 + 1)};
}

QSize FilterRadioTile::minimumSizeHint() const {
    return {120, sizeHint().height()};
}

void FilterRadioTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor base = NeumorphicConstants::getBaseColor();
    const QColor accent = NeumorphicConstants::accentColor;
    const QRectF surface = tileSurface(rect());

    SoftShadowStyle tile;
    tile.depth = _chosen ? -2 : 2;
    tile.color = base;
    tile.radius = 10;
    tile.lightShadow = NeumorphicConstants::getShadowLightColor();
    SoftShadowPainter::paint(painter, surface, tile);
    if (_chosen) {
        QColor tint = accent;
        tint.setAlphaF(0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(surface, 10, 10);
    }

    const QRectF mark(surface.left() + 12, surface.center().y() - 11, 22, 22);
    SoftShadowStyle round;
    round.shape = SoftShadowStyle::Shape::Circle;
    round.depth = _chosen ? -1.5 : 1.5;
    round.color = _chosen ? accent : base;
    round.lightShadow = NeumorphicConstants::getShadowLightColor();
    SoftShadowPainter::paint(painter, mark, round);
    if (_chosen) {
        MaterialIcons::paint(painter, mark, Icons::check, Qt::white, 16);
    } else {
        QColor border = NeumorphicConstants::getIconColor();
        border.setAlphaF(0.5f);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(mark.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    QFont f = font();
    f.setPixelSize(15);
    f.setBold(_chosen);
    painter.setFont(f);
    painter.setPen(NeumorphicConstants::getTextColor());
    const QRectF label(mark.right() + 12, surface.top(), surface.right() - mark.right() - 24, surface.height());
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(label.width())));
}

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
    auto* scroll = new QScrollArea(drawer);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    colourText(label, theme);
    row->addWidget(label, 1);
    auto* toggle = new AppNeumorphicSwitch(value);
    toggle->setObjectName(QStringLiteral("onlyActiveSwitch"));
    toggle->setSwitchHeight(28);
    toggle->setEnabled(true);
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

QWidget* FilterDrawerParts::divider() {
    auto* line = new NeumorphicContainer;
    line->setDepth(-1);
    line->setShadowRoom(2);
    line->setPadding(0);
    line->setShape(SoftShadowStyle::Shape::RoundRect, 1);
    line->setFixedHeight(6);
    return line;
}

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
