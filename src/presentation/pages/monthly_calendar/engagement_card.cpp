/*
 * Turns an engagement into a column of rich-text labels, the bands, and lays up to two round
 * buttons over the first of them. The constructor adds the bands from top to bottom, then makes
 * the buttons, then reserves space for them, and last rounds the outer corners; each of these
 * steps reads what the one before left in the members. The buttons stand outside the layout and
 * are placed by hand at each resize. Clicks and keys end in signals that carry the engagement's
 * id, the telephone number or the map link, and the card itself opens nothing.
 */
#include "presentation/pages/monthly_calendar/engagement_card.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int cardDepth = 3;
// Free space between the widget's edge and the bands, in which the raised surface's rim, its
// shadow and the focus ring are painted. The surface starts at 8 - 4 = 4 pixels from the edge.
constexpr int room = 8;

// Writes the alpha as a fraction with three decimals: opaque white at 0.4 becomes
// "rgba(255,255,255,0.400)". A plain `%4` ignores the system's language, so the decimal sign stays
// a point and does not clash with the commas.
QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

// Scales the alpha the colour already has instead of replacing it: 0.4 on a half-transparent
// colour gives 0.2.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// The band text of the engagement's operators or vehicles: "Operatori: <b>Rossi, Bianchi</b>"; none without any.
template <class Resource, class Name>
QString namesText(const QString& caption, const QList<Resource>& resources, Name name) {
    // `name` is a pointer to an optional string member, such as `&Employee::surname`, which lets
    // one template serve operators and vehicles.
    QStringList names;
    // Names are escaped one by one before the bold tags are put around them, so a "<" in a name
    // shows as a character while the tags still work as markup.
    for (const Resource& each : resources)
        names << VisibleText::of((each.*name).value_or(QString())).toHtmlEscaped();
    return names.isEmpty()
               ? QString()
               : caption + QStringLiteral(": <b>") + names.join(QStringLiteral(", ")) + QStringLiteral("</b>");
}
} // namespace

// The bands are filled here and not refreshed later, so a changed engagement needs a new card.
// Employees and vehicles are read during construction and not kept.
EngagementCard::EngagementCard(const Engagement& engagement, const QList<Employee>& employees,
                               const QList<Vehicle>& vehicles, bool forceDarkText, QWidget* parent)
    : QWidget(parent), _engagement(engagement) {
    setCursor(Qt::PointingHandCursor);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    const QColor fill = MonthlyCalendarRules::hexToColor(engagement.colorEng);
    const QColor text = MonthlyCalendarRules::contrastColor(fill, forceDarkText);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(room, room, room, room);
    _column->setSpacing(0);

    // The times need both ends; with one missing there is no such band and the title comes first.
    if (engagement.dateIni && engagement.dateEnd)
        _band(engagement.dateIni->toString(QStringLiteral("HH:mm")) + QStringLiteral(" - ") +
                  engagement.dateEnd->toString(QStringLiteral("HH:mm")),
              withOpacity(fill, 0.4), text, false, false);
    // Must be read just before the title is added, when the number of bands equals the index the
    // title will get: 1 after a times band, 0 without one. The accessible name and description
    // rely on it.
    _titleBand = int(_bands.size());
    _band(VisibleText::of(engagement.title.value_or(QStringLiteral("Senza titolo"))).toHtmlEscaped(), fill, text, true,
          false);
    if (engagement.destinationName && !engagement.destinationName->isEmpty())
        _band(VisibleText::of(*engagement.destinationName).toHtmlEscaped(), fill, text, false, true);
    if (engagement.note && !engagement.note->isEmpty())
        _band(engagement.note->toHtmlEscaped(), fill, text, false, false);
    for (const QString& names : {namesText(QStringLiteral("Operatori"), employees, &Employee::surname),
                                 namesText(QStringLiteral("Veicoli"), vehicles, &Vehicle::name)})
        if (!names.isEmpty())
            _band(names, fill, withOpacity(text, 0.8), false, false);

    const QColor accent = NeumorphicConstants::accentColor;
    // The buttons are children of the card beside the bands, not items of the column, so
    // `_placeButtons` has to set their geometry. Raising them keeps them above the band they
    // cover.
    auto makeButton = [&](IconData icon, const QString& tip) {
        auto* button = new NeumorphicButton(icon, QString(), this);
        button->setDepth(2);
        button->setPadding(6, 6);
        button->setIconSize(20);
        button->setContentColor(accent);
        button->setToolTip(tip);
        button->setShape(SoftShadowStyle::Shape::Circle);
        button->raise();
        return button;
    };
    if (engagement.destinationPhone && !engagement.destinationPhone->isEmpty()) {
        // Copied into the lambda, because the `engagement` reference may no longer be valid when
        // the button is clicked.
        const QString number = *engagement.destinationPhone;
        _phone = makeButton(Icons::phone, QStringLiteral("Chiama ") + number);
        _phone->setObjectName(QStringLiteral("phoneButton"));
        connect(_phone, &QAbstractButton::clicked, this, [this, number] { emit phoneRequested(number); });
    }
    if (engagement.maps && !engagement.maps->isEmpty()) {
        const QString link = *engagement.maps;
        _map = makeButton(Icons::map, QStringLiteral("Apri mappa"));
        _map->setObjectName(QStringLiteral("mapButton"));
        connect(_map, &QAbstractButton::clicked, this, [this, link] { emit mapRequested(link); });
    }
    // Has to come before `_roundBands`, which writes the reach found here into the first band's
    // style sheet.
    _fitButtonsIntoFirstBand();
    _roundBands();
    // The name is the title and times; the other bands say the rest.
    QStringList rest = bandTexts();
    // Drops everything up to and including the title: with times, title and note, `_titleBand` is
    // 1, two texts go and the note remains. The `min` keeps the end of the range inside the list.
    rest.erase(rest.begin(), rest.begin() + std::min<qsizetype>(_titleBand + 1, rest.size()));
    setAccessibleDescription(rest.join(QStringLiteral(", ")));
}

// Without buttons nothing is changed: `_firstBandReach` stays 0 and the first band keeps its
// natural height and full text width.
void EngagementCard::_fitButtonsIntoFirstBand() {
    if (_bands.isEmpty() || (!_phone && !_map))
        return;
    // The buttons' visible circles sit inside the first band, not across its lower edge, and its text stops short
    // of them. A button's size includes the room for its shadow around the circle.
    int height = 0;
    int reach = 0;
    for (NeumorphicButton* button : {_phone, _map}) {
        if (!button)
            continue;
        const QSize size = button->sizeHint();
        const QMargins shadow = button->surfaceMargins();
        height = std::max(height, size.height() - shadow.top() - shadow.bottom());
        // The reach runs from the band's right edge to the left edge of the farthest circle. With
        // both buttons 40 wide and a shadow margin of 5, the telephone gives 4 + 40 - 5 = 39 and
        // the map 50 + 40 - 5 = 85; the larger counts, and 8 more pixels separate it from the
        // text.
        const int fromRight = button == _map && _phone ? mapBesidePhone : buttonEdge;
        reach = std::max(reach, fromRight + size.width() - shadow.left());
    }
    QLabel* first = _bands.first();
    // Leaves `buttonEdge` above and below the circle, so a circle 30 high needs a band of at least
    // 38. `_placeButtons` uses the same distance from the top, and the two must change together.
    first->setMinimumHeight(height + 2 * buttonEdge);
    first->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _firstBandReach = reach + 8;
}

void EngagementCard::_roundBands() {
    // The bands follow the card's rounded surface, which lies `room - 4` outside them.
    const int radius = 12 - 4;
    // The first band gets the upper corners and the last the lower ones; a lone band gets both,
    // and those in between stay square.
    for (int i = 0; i < _bands.size(); ++i) {
        QString corners;
        if (i == 0 && _firstBandReach > 0)
            corners += QStringLiteral("padding: 0px %1px 0px 0px;").arg(_firstBandReach);
        if (i == 0)
            corners += QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %1px;").arg(radius);
        if (i == _bands.size() - 1)
            corners += QStringLiteral("border-bottom-left-radius: %1px; border-bottom-right-radius: %1px;").arg(radius);
        if (corners.isEmpty())
            continue;
        QString sheet = _bands[i]->styleSheet();
        // Relies on the sheet written by `_band`: a single rule with one space before its closing
        // brace. In another format the replacement would find nothing, and both corners and
        // padding would be lost without an error.
        sheet.replace(QStringLiteral(" }"), QStringLiteral(" ") + corners + QStringLiteral(" }"));
        _bands[i]->setStyleSheet(sheet);
    }
}

// Appends a band to the column and to `_bands` alike, so an index in the list is also the position
// on screen. The text is taken as rich text, so callers must escape whatever comes from data.
QLabel* EngagementCard::_band(const QString& html, const QColor& fill, const QColor& text, bool bold, bool italic) {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setText(html);
    // Lets a click on the text reach the card, whose `mouseReleaseEvent` turns it into a tap.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = label->font();
    font.setPixelSize(16);
    font.setBold(bold);
    font.setItalic(italic);
    label->setFont(font);
    label->setContentsMargins(12, 6, 12, 6);
    // A style sheet's box would otherwise add half an "x" before the text of that band alone.
    label->setIndent(0);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; }").arg(cssColor(fill), cssColor(text)));
    _column->addWidget(label);
    _bands.append(label);
    return label;
}

// Reads the bands back through a document to shed tags and entities, so names in bold come out as
// "Operatori: Rossi, Bianchi" and an escaped "&" as itself.
QStringList EngagementCard::bandTexts() const {
    QStringList texts;
    for (auto* band : _bands) {
        QTextDocument document;
        document.setHtml(band->text());
        texts << document.toPlainText();
    }
    return texts;
}

void EngagementCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    SoftShadowStyle style;
    style.depth = cardDepth;
    style.color = NeumorphicConstants::getBaseColor();
    style.lightShadow = NeumorphicConstants::getAdjustedShadowLightColor();
    style.radius = 12;
    SoftShadowPainter::paint(painter, QRectF(rect()).adjusted(room - 4, room - 4, -(room - 4), -(room - 4)), style);
    // The ring runs in the free space outside the surface, 1.5 pixels from the widget's edge,
    // hence its wider radius of 14 against 12.
    if (hasFocus())
        SoftShadowPainter::paintFocusRing(painter, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 14);
}

void EngagementCard::resizeEvent(QResizeEvent*) {
    _placeButtons();
}

// Needed at each resize, as the buttons are held to the right edge. On a card 400 wide with
// buttons 40 wide, the telephone starts at 400 - 8 - 4 - 40 = 348 and the map at 400 - 8 - 50 - 40
// = 302; alone, the map takes the telephone's place. The top subtracts the shadow margin so that
// the circle, not its box, lies `buttonEdge` below the band's top.
void EngagementCard::_placeButtons() {
    if (_phone) {
        const QSize size = _phone->sizeHint();
        const int top = room + buttonEdge - _phone->surfaceMargins().top();
        _phone->setGeometry(width() - room - buttonEdge - size.width(), top, size.width(), size.height());
    }
    if (_map) {
        const QSize size = _map->sizeHint();
        const int top = room + buttonEdge - _map->surfaceMargins().top();
        const int fromRight = _phone ? mapBesidePhone : buttonEdge;
        _map->setGeometry(width() - room - fromRight - size.width(), top, size.width(), size.height());
    }
}

void EngagementCard::mouseReleaseEvent(QMouseEvent* event) {
    // The release still comes here when the pointer has left the card with the button held, so the
    // position is checked and letting go outside drops the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(_engagement.id);
}

// Puts the title before the times although the bands stand the other way round: "Riunione 08:00 -
// 10:00". When `_titleBand` is above 0, the first band holds the times.
QString EngagementCard::accessibleLabel() const {
    const QStringList texts = bandTexts();
    QString name = texts.value(_titleBand);
    if (_titleBand > 0)
        name += u' ' + texts.first();
    return name;
}

void EngagementCard::keyPressEvent(QKeyEvent* event) {
    // The day's cards stand one under the other in their list.
    if (activateByKey(event) || Accessibility::moveFocusInList(this, event, Qt::Vertical))
        return;
    QWidget::keyPressEvent(event);
}

// The focus ring is drawn in `paintEvent`, so gaining or losing the focus has to ask for a
// repaint.
void EngagementCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void EngagementCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}
