#include "presentation/pages/registers/register_form.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace RegisterForm {

namespace {
void setColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}
} // namespace

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(14);
    label->setFont(font);
    setColor(label, NeumorphicConstants::getTextColor());
    return label;
}

QWidget* labelled(const QString& label, QWidget* field) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(4);
    layout->addWidget(caption(label, box));
    layout->addWidget(field);
    return box;
}

QWidget* switchRow(const QString& label, AppNeumorphicSwitch* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(caption(label, row), 1);
    toggle->setSwitchHeight(28);
    layout->addWidget(toggle);
    return row;
}

QWidget* infoTile(const QString& label, const QString& value) {
    auto* tile = new QWidget;
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    layout->addWidget(caption(label, tile));
    auto* valueLabel = new QLabel(value, tile);
    valueLabel->setObjectName(QStringLiteral("value"));
    QFont font = valueLabel->font();
    font.setPixelSize(16);
    valueLabel->setFont(font);
    QColor color = NeumorphicConstants::getSubtitleColor();
    color.setAlphaF(0.7);
    setColor(valueLabel, color);
    layout->addWidget(valueLabel);
    return tile;
}

QWidget* insetLine(Qt::Orientation orientation) {
    auto* line = new NeumorphicContainer;
    line->setDepth(-1);
    line->setShadowRoom(0);
    line->setShape(SoftShadowStyle::Shape::RoundRect, 1);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(2);
    else
        line->setFixedWidth(2);
    return line;
}

NeumorphicButton* textButton(IconData icon, const QString& text, const QColor& color) {
    auto* button = new NeumorphicButton(icon, text);
    button->setDepth(0);
    button->setContentColor(color);
    button->setBold(true);
    button->setPadding(10, 8);
    return button;
}

NeumorphicContainer* actionBar(QBoxLayout** buttons) {
    auto* bar = new NeumorphicContainer;
    bar->setObjectName(QStringLiteral("actionBar"));
    bar->setColor(PaletteColor::ActionBar);
    bar->setDepth(2);
    bar->setLightSource(SoftShadowStyle::LightSource::Bottom);
    bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    layout->addStretch(1);
    *buttons = layout;
    return bar;
}

QWidget* iconTile(IconData icon, int size, const QColor& color) {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setFont(MaterialIcons::font(size));
    label->setText(MaterialIcons::text(icon));
    setColor(label, color);
    return label;
}

QScrollArea* scroll(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, NeumorphicConstants::getBaseColor());
    area->setPalette(palette);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

QString calendarSummary(const QList<int>& selected, const QList<Calendar>& calendars) {
    if (selected.isEmpty())
        return QStringLiteral("Nessun calendario");
    if (selected.size() == 1) {
        if (selected[0] == 0)
            return QStringLiteral("Default");
        for (const Calendar& calendar : calendars)
            if (calendar.id == selected[0])
                return calendar.name;
        return QStringLiteral("Sconosciuto");
    }
    return QString::number(selected.size()) + QStringLiteral(" calendari selezionati");
}

} // namespace RegisterForm
