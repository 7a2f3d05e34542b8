/*
 * Supplies the building blocks of the register forms: captioned fields, info tiles, buttons, the
 * action bar, the column arrangement and the picture swap. No state is kept between calls. Widgets
 * built without a parent belong to the caller until a layout or another widget takes them. Label
 * colours are read from the theme when a label is built, and paintLabel is the way to change one
 * afterwards. arrangeColumns and showPicture work on widgets that already exist and may be called
 * repeatedly.
 */
#include "presentation/pages/registers/register_form.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace RegisterForm {

namespace {
// The label's own palette is copied and only its text role changed, so its other colours stay.
void setColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

NetworkImage* picture(const QString& url, IconData fallback, const QColor& fallbackColor) {
    auto* image = new NetworkImage(url);
    image->setCornerRadius(6);
    image->setFallbackView(iconTile(fallback, 50, fallbackColor));
    return image;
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

namespace {
// The box takes over the widget below as its child. An input field is given the caption as its own
// label, while another widget gets the caption as its buddy.
QWidget* captionOver(const QString& label, QWidget* below, const QMargins& margins, int spacing) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    // A long caption wraps rather than widening a narrow column.
    QLabel* above = caption(label, box);
    above->setWordWrap(true);
    layout->addWidget(above);
    layout->addWidget(below);
    // The caption is the field's name: its hint ("gg/mm/aaaa") says only how to write it.
    if (auto* field = qobject_cast<NeumorphicInputField*>(below))
        field->setLabel(label);
    else
        above->setBuddy(below);
    return box;
}
} // namespace

QWidget* labelled(const QString& label, QWidget* field) {
    return captionOver(label, field, QMargins(0, 0, 0, 8), 4);
}

QWidget* switchRow(const QString& label, AppNeumorphicSwitch* toggle) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    QLabel* text = caption(label, row);
    text->setWordWrap(true);
    // The stretch gives the caption all the spare width, which keeps the switch at the right edge.
    layout->addWidget(text, 1);
    text->setBuddy(toggle);
    toggle->setSwitchHeight(28);
    layout->addWidget(toggle);
    return row;
}

QWidget* infoTile(const QString& label, const QString& value) {
    auto* valueLabel = new QLabel(value);
    // infoBlock finds the label by this name, so the two must change together.
    valueLabel->setObjectName(QStringLiteral("value"));
    valueLabel->setWordWrap(true);
    QFont font = valueLabel->font();
    font.setPixelSize(16);
    valueLabel->setFont(font);
    QColor color = NeumorphicConstants::getSubtitleColor();
    color.setAlphaF(0.7);
    setColor(valueLabel, color);
    return captionOver(label, valueLabel, QMargins(0, 2, 0, 2), 2);
}

QLabel* heading(const QString& text, QWidget* parent) {
    QLabel* label = caption(text, parent);
    QFont font = label->font();
    font.setPixelSize(18);
    label->setFont(font);
    return label;
}

// Appends one value label per caption to values, row by row, for the caller to fill. Rows {A, B}
// and {C} append the labels of A, B and C in that order. The list must not be null, and its
// pointers are valid only as long as the block lives.
QWidget* infoBlock(const QList<QStringList>& rows, int topMargin, QList<QLabel*>* values) {
    auto* block = new QWidget;
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, topMargin, 0, 0);
    layout->addWidget(insetLine(Qt::Horizontal));
    for (const QStringList& labels : rows) {
        auto* row = new QHBoxLayout;
        for (const QString& label : labels) {
            QWidget* tile = infoTile(label, QString());
            values->append(tile->findChild<QLabel*>(QStringLiteral("value")));
            row->addWidget(tile, 1);
        }
        // A lone tile shares its row with an equal stretch, so it takes half the width and lines
        // up with the first tile of a two-tile row.
        if (labels.size() == 1)
            row->addStretch(1);
        layout->addLayout(row);
    }
    return block;
}

NeumorphicButton* backToListButton(Page* page) {
    auto* back = new NeumorphicButton(Icons::arrow_back, QString());
    back->setObjectName(QStringLiteral("backToList"));
    MainScaffold::markAsBackAction(back);
    back->setToolTip(QStringLiteral("Torna alla lista"));
    back->setShape(SoftShadowStyle::Shape::Circle);
    back->setPadding(8, 8);
    // The page is the connection's context, so the connection ends with it.
    QObject::connect(back, &QAbstractButton::clicked, page, [page] {
        // Pops only while this page is the current one; otherwise a second click could take away
        // the page beneath it.
        if (page->navigator().currentPage() == page)
            page->navigator().pop();
    });
    return back;
}

QWidget* busyAction(int margin) {
    auto* busy = new QWidget;
    auto* layout = new QHBoxLayout(busy);
    // A negative margin leaves the layout's default margins in place.
    if (margin >= 0)
        layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(new NeumorphicCircularLoader(24));
    return busy;
}

QWidget* insetLine(Qt::Orientation orientation) {
    auto* line = new NeumorphicContainer;
    line->setDepth(-1);
    line->setShadowRoom(0);
    line->setShape(SoftShadowStyle::Shape::RoundRect, 1);
    // Only the thickness is fixed; the length follows the layout the line is put in.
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

// The caller receives the bar's layout through buttons and adds to it. The stretch already in it
// pushes what is added to the right edge. The layout belongs to the bar and must not be deleted
// separately.
NeumorphicContainer* actionBar(QBoxLayout** buttons) {
    auto* bar = new NeumorphicContainer;
    bar->setObjectName(QStringLiteral("actionBar"));
    Notices::keepClearOf(bar);
    bar->setColor(PaletteColor::ActionBar);
    bar->setDepth(2);
    bar->setLightSource(SoftShadowStyle::LightSource::Bottom);
    bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    bar->setLeftShadowClipped(true);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    layout->addStretch(1);
    *buttons = layout;
    return bar;
}

// The glyph is ordinary label text in the icon font, which is what lets paintLabel recolour a tile
// that callers hold as a plain QWidget.
QWidget* iconTile(IconData icon, int size, const QColor& color) {
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setFont(MaterialIcons::font(size));
    label->setText(MaterialIcons::text(icon));
    setColor(label, color);
    return label;
}

// QScrollArea::setWidget takes ownership of the content and makes it fill its own background. It
// does so with the Window colour inherited from the area, so the viewport need not paint one as
// well.
QScrollArea* scroll(QWidget* content) {
    QScrollArea* area = new VerticalScrollArea;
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
        // Id 0 is answered before the search, so it needs no entry in calendars.
        if (selected[0] == 0)
            return QStringLiteral("Default");
        for (const Calendar& calendar : calendars)
            if (calendar.id == selected[0])
                return calendar.name;
        return QStringLiteral("Sconosciuto");
    }
    // Names are given for a single selection only: {3, 5} gives "2 calendari selezionati", and {0,
    // 3} gives the same, as id 0 is counted like the others.
    return QString::number(selected.size()) + QStringLiteral(" calendari selezionati");
}

// An empty result means the text is accepted. Only the length is tested, so a text of blanks
// passes.
std::optional<QString> requiredText(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Questo campo è obbligatorio");
    return std::nullopt;
}

// A widget that is not a label, or a null one, is left alone, so callers can pass a button's child
// unchecked.
void paintLabel(QWidget* widget, const QColor& color) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        setColor(label, color);
}

QColor photoChangeColor(const std::optional<QColor>& editColor) {
    const QColor text = NeumorphicConstants::getTextColor();
    return editColor ? ReadableColor::onBase(*editColor, text) : text;
}

QCoro::Task<std::optional<bool>> askImageDeletion(QWidget* parent, const QString& message, IconData confirmIcon) {
    return NeumorphicConfirmAlert::ask(
        parent, NeumorphicConfirmAlert::deleteQuestion(QStringLiteral("Conferma eliminazione"), message, confirmIcon));
}

// Can run again whenever wide or tight changes, with the same three widgets. None of them may be
// null, and formHost must already have a layout.
void arrangeColumns(QWidget* formHost, QWidget* column1, QWidget* column2, QWidget* bar, bool wide, bool tight) {
    QLayout* hostLayout = formHost->layout();
    // Take the columns and the bar out of the old arrangement, which then goes.
    for (QWidget* part : {column1, column2, bar})
        part->setParent(nullptr);
    // Deleting the old inner widget destroys everything still inside it, so this loop must come
    // after the columns and the bar were detached.
    while (QLayoutItem* item = hostLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* inner = new QWidget;
    // Wide gives each column its own scroll area, with the bar under the second one. Narrow stacks
    // both columns in a single scroll area. In both cases the bar stays outside the scrolling part
    // and remains in view.
    if (wide) {
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(scroll(column1), 1);
        row->addWidget(insetLine(Qt::Vertical));
        auto* rightSide = new QVBoxLayout;
        if (tight)
            rightSide->setSpacing(0);
        rightSide->addWidget(scroll(column2), 1);
        rightSide->addWidget(bar);
        row->addLayout(rightSide, 1);
    } else {
        auto* column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        if (tight)
            column->setSpacing(0);
        // A scroll area holds one widget, so the two columns need a common host.
        auto* both = new BaseColorWidget;
        auto* bothLayout = new QVBoxLayout(both);
        bothLayout->setContentsMargins(0, 0, 0, 0);
        bothLayout->setSpacing(0);
        bothLayout->addWidget(column1);
        bothLayout->addWidget(column2);
        column->addWidget(scroll(both), 1);
        column->addWidget(bar);
    }
    hostLayout->addWidget(inner);
}

void showPicture(NetworkImage*& current, QWidget* frame, const QString& url, IconData fallback,
                 const QColor& fallbackColor) {
    // The same url keeps the widget and avoids a reload, even when the fallback glyph or its
    // colour differs.
    if (current && current->url() == url)
        return;
    NetworkImage* next = picture(url, fallback, fallbackColor);
    next->setFixedSize(100, 100);
    if (current) {
        // The old picture stands in while the new one loads. It is built afresh from the old url
        // because current is deleted next, so each swap carries only one earlier picture.
        next->setLoadingView(picture(current->url(), fallback, fallbackColor));
        delete current;
    }
    // current is the caller's own pointer; without this it would still point to the deleted
    // widget.
    current = next;
    frame->layout()->addWidget(next);
}

} // namespace RegisterForm
