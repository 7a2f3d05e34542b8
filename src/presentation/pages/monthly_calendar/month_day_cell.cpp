/*
 * Paints one day and turns mouse and keyboard input on it into signals, leaving the grid to decide
 * what follows. The look given to the constructor drives fill, number colour, border and whether a
 * tap counts. setEngagements fills a small scroll area with chips, whose indexes in _chips are the
 * numbers that focusPart takes and arrowPressed sends, with -1 for the day itself. Wheel movements
 * meant for the month are kept from that scroll area by the event filter and travel on to the
 * grid.
 */
#include "presentation/pages/monthly_calendar/month_day_cell.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/monthly_calendar/month_accessibility.h"

#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using MonthlyCalendarRules::DayLook;

namespace {
// The chips get the height left between these two: in a cell 90 high, 90 - 28 - 4 = 58 pixels.
constexpr int numberStrip = 28;
constexpr int bottomRoom = 4;
constexpr int swipeDistance = 40;
} // namespace

MonthDayCell::MonthDayCell(const QDate& day, DayLook look, bool today, bool holiday, const MonthCalendarColors& colors,
                           QWidget* parent)
    : QWidget(parent), _day(day), _look(look), _today(today), _holiday(holiday), _colors(colors) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The grid gives one day the Tab stop; the arrow keys reach the others.
    setFocusPolicy(Qt::NoFocus);
}

QString MonthDayCell::accessibleLabel() const {
    // The date written out, as a screen reader says it well: the cell itself shows only the day's number.
    static const QLocale italian(QLocale::Italian, QLocale::Italy);
    return italian.toString(_day, QStringLiteral("dddd d MMMM yyyy"));
}

// Follows the order of the chips on screen; a day without chips gives an empty string.
QString MonthDayCell::chipsText() const {
    QStringList names;
    for (const EngagementChip* chip : _chips)
        names << chip->accessibleLabel();
    return names.join(QStringLiteral("; "));
}

void MonthDayCell::addAccessibleState(QAccessible::State& state) const {
    // The arrow keys give every day the focus, though Tab reaches only one.
    state.focusable = true;
    state.selectable = true;
    state.selected = _look == DayLook::Selected;
    // A day the user may not see is shown, but takes no tap.
    if (_look == DayLook::Disabled)
        state.disabled = true;
}

// Applies the same rule as a mouse tap, so a disabled day cannot be chosen through assistive
// technology either.
void MonthDayCell::accessibleActivate() {
    if (_look != DayLook::Disabled)
        emit tapped(_day);
}

QAccessibleInterface* MonthDayCell::createAccessibleInterface() {
    return MonthAccessibility::cellFor(this);
}

// The index counts in the same order as focusPart and arrowPressed, so the grid can store it and
// hand it back after a rebuild.
int MonthDayCell::focusedChip() const {
    for (int i = 0; i < _chips.size(); ++i)
        if (_chips[i]->hasFocus())
            return i;
    return -1;
}

// Any index outside the list means the day itself, which covers -1 as well as a chip that has gone
// since.
void MonthDayCell::focusPart(int chip) {
    if (chip < 0 || chip >= _chips.size()) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // Chips exist only while _area does, so a valid index is enough to use it here.
    _area->ensureWidgetVisible(_chips[chip], 0, 0);
    _chips[chip]->setFocus(Qt::OtherFocusReason);
}

// Activation keys are tried first, then plain arrows; an arrow with Ctrl, Shift or Alt is left to
// the base class.
void MonthDayCell::keyPressEvent(QKeyEvent* event) {
    if (activateByKey(event))
        return;
    const int key = event->key();
    // The keypad modifier is masked out because macOS sets it on ordinary arrow keys, which would
    // otherwise not count as plain.
    if ((key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit arrowPressed(key, -1);
        return;
    }
    QWidget::keyPressEvent(event);
}

// The focus ring is drawn in paintEvent, hence the repaint; the signal lets the grid move its Tab
// stop here.
void MonthDayCell::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
    emit focusEntered();
}

void MonthDayCell::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Replaces the whole chip list. An empty list leaves the cell without a scroll area, so _area is
// null for such days.
void MonthDayCell::setEngagements(const QList<Engagement>& engagements, bool forceDarkText) {
    // The chips are descendants of the area and go with it; _chips is emptied afterwards so that
    // it holds no dangling pointers.
    delete _area;
    _area = nullptr;
    _chips.clear();
    if (engagements.isEmpty())
        return;
    _area = new QScrollArea(this);
    _area->setFrameShape(QFrame::NoFrame);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _area->setWidgetResizable(true);
    // The day's chips are reached by the arrow keys from the day; Tab passes the list by.
    _area->setFocusPolicy(Qt::NoFocus);
    _area->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 150); border-radius: 2px; min-height: 12px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // Has no parent yet: setWidget below hands it to the scroll area, which then owns it.
    auto* list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(2);
    for (const Engagement& engagement : engagements) {
        auto* chip = new EngagementChip(engagement, forceDarkText, list);
        connect(chip, &EngagementChip::tapped, this, &MonthDayCell::engagementTapped);
        const int index = int(_chips.size());
        // The index is captured by value and stays right because chips are not added or removed
        // singly, only replaced together.
        connect(chip, &EngagementChip::arrowPressed, this, [this, index](int key) { emit arrowPressed(key, index); });
        connect(chip, &EngagementChip::focusEntered, this, &MonthDayCell::focusEntered);
        column->addWidget(chip);
        _chips.append(chip);
    }
    // Takes up the spare height, so that a few chips stay at the top instead of spreading out.
    column->addStretch(1);
    _area->setWidget(list);
    // A wheel event may be delivered to the viewport or to the area itself, so both are filtered.
    _area->installEventFilter(this);
    _area->viewport()->installEventFilter(this);
    _area->show();
    // Places the area at once, since a cell that already has its size gets no resize event. The
    // handler does not read its argument, so null will do.
    resizeEvent(nullptr);
}

bool MonthDayCell::eventFilter(QObject* watched, QEvent* event) {
    // The chip list would page on Ctrl+wheel: that and the sideways wheel step the month in the grid instead.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (wheel->modifiers().testFlag(Qt::ControlModifier) || std::abs(delta.x()) > std::abs(delta.y())) {
            // Returning true keeps the event from the list, while ignoring it lets Qt offer it to
            // the parents, up to the grid's wheelEvent. A plain vertical wheel still scrolls the
            // chips.
            wheel->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// No value means that nothing is filled and the parent shows through. Today is left unfilled
// because paintEvent draws a disc behind its number instead.
std::optional<QColor> MonthDayCell::fillColor() const {
    switch (_look) {
    case DayLook::Disabled:
    case DayLook::Today:
        return std::nullopt;
    case DayLook::Selected:
        // Today wins over holiday: a chosen day that is both gets today's colour.
        return _today ? _colors.today : _holiday ? _colors.holiday : QColor::fromRgba(0xFFFEFEFE);
    case DayLook::Holiday:
        return _colors.holiday;
    case DayLook::Outside:
        return _colors.alternateRow;
    case DayLook::Weekend:
    case DayLook::Normal:
        return _colors.normalRow;
    }
    return std::nullopt;
}

// Only a normal day follows the theme's text colour; the other looks have fixed colours.
QColor MonthDayCell::numberColor() const {
    switch (_look) {
    case DayLook::Disabled:
        return QColor::fromRgba(0xFFBFBFBF);
    case DayLook::Selected:
    case DayLook::Today:
        return Qt::black;
    case DayLook::Holiday:
        return QColor::fromRgba(0xFFC62828);
    case DayLook::Outside:
        return QColor::fromRgba(0xFFAEAEAE);
    case DayLook::Weekend:
        return QColor::fromRgba(0xFF5A5A5A);
    case DayLook::Normal:
        return NeumorphicConstants::getTextColor();
    }
    return NeumorphicConstants::getTextColor();
}

bool MonthDayCell::hasBorder() const {
    return _look != DayLook::Disabled && _look != DayLook::Today;
}

void MonthDayCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 0.5 pen, so that the grid line falls wholly inside the cell.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    if (const auto fill = fillColor())
        painter.fillRect(box, *fill);
    if (hasBorder()) {
        painter.setPen(QPen(_colors.gridLine, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
    }
    QFont font = this->font();
    font.setPixelSize(14);
    font.setBold(_look == DayLook::Selected || _look == DayLook::Today);
    painter.setFont(font);
    const QRectF numberBox(4, 2, 28, 24);
    if (_look == DayLook::Today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(_colors.today);
        // The disc is centred on the number box, at (18, 14), and then moved down by 1 with its
        // number, so it spans 4 to 32 across and 1 to 29 down.
        const QRectF circle(numberBox.center().x() - 14, numberBox.center().y() - 14, 28, 28);
        painter.drawEllipse(circle.translated(0, 1));
        painter.setPen(numberColor());
        painter.drawText(circle.translated(0, 1), Qt::AlignCenter, QString::number(_day.day()));
    } else {
        painter.setPen(numberColor());
        painter.drawText(numberBox, Qt::AlignCenter, QString::number(_day.day()));
    }
    if (hasFocus()) {
        // Full strength and lined inside in the theme's text colour, as the boards' cursor: the cell's fill may be
        // any of the calendar's colours.
        painter.setBrush(Qt::NoBrush);
        // A pen of 2 on an inset of 1.5 covers 0.5 to 2.5 from the edge; the lining, 1 wide on an
        // inset of 3, covers 2.5 to 3.5, so the two lines touch.
        painter.setPen(QPen(NeumorphicConstants::accentColor, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        QColor lining = NeumorphicConstants::getTextColor();
        lining.setAlphaF(0.6f);
        painter.setPen(QPen(lining, 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 2.5, 2.5);
    }
}

void MonthDayCell::resizeEvent(QResizeEvent*) {
    // Clamped at 0, since a cell lower than 32 pixels would otherwise give a negative height.
    if (_area)
        _area->setGeometry(0, numberStrip, width(), std::max(0, height() - numberStrip - bottomRoom));
}

void MonthDayCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    // Kept in global coordinates, so the distance holds when the drag ends over another cell.
    _pressedAt = event->globalPosition().toPoint();
}

// Tells a swipe from a tap by the distance moved. A move of (-60, 10) asks for the next month;
// (-30, 5) is too short for a swipe and too long for a tap, so it does nothing. A disabled day
// still takes swipes.
void MonthDayCell::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed || event->button() != Qt::LeftButton)
        return;
    _pressed = false;
    const QPoint moved = event->globalPosition().toPoint() - _pressedAt;
    if (std::abs(moved.x()) >= swipeDistance && std::abs(moved.x()) > std::abs(moved.y())) {
        emit swiped(moved.x() < 0 ? 1 : -1);
        return;
    }
    if (moved.manhattanLength() < 10 && _look != DayLook::Disabled)
        emit tapped(_day);
}
