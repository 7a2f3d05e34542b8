#include "presentation/pages/monthly_calendar/month_calendar_grid.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/pickers/month_grid.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

using MonthlyCalendarRules::DayLook;

namespace {
constexpr int numberStrip = 28;
constexpr int bottomRoom = 4;
constexpr int swipeDistance = 40;

QColor redWeekday(bool dark) {
    return dark ? QColor::fromRgba(0xFFE57373) : QColor::fromRgba(0xFFFF5252);
}
} // namespace

EngagementChip::EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent)
    : QWidget(parent), _id(engagement.id), _title(engagement.title.value_or(QStringLiteral("Senza titolo"))),
      _fill(MonthlyCalendarRules::hexToColor(engagement.colorEng)),
      _text(MonthlyCalendarRules::contrastColor(_fill, forceDarkText)) {
    setFixedHeight(18);
    setCursor(Qt::PointingHandCursor);
    setToolTip(_title);
}

void EngagementChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(_fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(_text);
    const QRect inner = rect().adjusted(3, 0, -3, 0);
    painter.drawText(inner, Qt::AlignCenter, QFontMetrics(font).elidedText(_title, Qt::ElideRight, inner.width()));
}

void EngagementChip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped(_id);
}

MonthDayCell::MonthDayCell(const QDate& day, DayLook look, bool today, bool holiday, const MonthCalendarColors& colors,
                           QWidget* parent)
    : QWidget(parent), _day(day), _look(look), _today(today), _holiday(holiday), _colors(colors) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void MonthDayCell::setEngagements(const QList<Engagement>& engagements, bool forceDarkText) {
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
    _area->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 150); border-radius: 2px; min-height: 12px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* list = new QWidget;
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(2, 0, 2, 0);
    column->setSpacing(2);
    for (const Engagement& engagement : engagements) {
        auto* chip = new EngagementChip(engagement, forceDarkText, list);
        connect(chip, &EngagementChip::tapped, this, &MonthDayCell::engagementTapped);
        column->addWidget(chip);
        _chips.append(chip);
    }
    column->addStretch(1);
    _area->setWidget(list);
    _area->installEventFilter(this);
    _area->viewport()->installEventFilter(this);
    _area->show();
    resizeEvent(nullptr);
}

bool MonthDayCell::eventFilter(QObject* watched, QEvent* event) {
    // The chip list would page on Ctrl+wheel: that and the sideways wheel step the month in the grid instead.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        if (wheel->modifiers().testFlag(Qt::ControlModifier) || std::abs(delta.x()) > std::abs(delta.y())) {
            wheel->ignore();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QColor> MonthDayCell::fillColor() const {
    switch (_look) {
    case DayLook::Disabled:
    case DayLook::Today:
        return std::nullopt;
    case DayLook::Selected:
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
        const QRectF circle(numberBox.center().x() - 14, numberBox.center().y() - 14, 28, 28);
        painter.drawEllipse(circle.translated(0, 1));
        painter.setPen(numberColor());
        painter.drawText(circle.translated(0, 1), Qt::AlignCenter, QString::number(_day.day()));
        return;
    }
    painter.setPen(numberColor());
    painter.drawText(numberBox, Qt::AlignCenter, QString::number(_day.day()));
}

void MonthDayCell::resizeEvent(QResizeEvent*) {
    if (_area)
        _area->setGeometry(0, numberStrip, width(), std::max(0, height() - numberStrip - bottomRoom));
}

void MonthDayCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    _pressedAt = event->globalPosition().toPoint();
}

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

MonthCalendarGrid::MonthCalendarGrid(QWidget* parent) : QWidget(parent) {
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, qOverload<>(&QWidget::update));
}

void MonthCalendarGrid::setContent(Content content) {
    _content = std::move(content);
    _rebuild();
}

QDate MonthCalendarGrid::firstShownDay() const {
    const QDate first(_content.focused.year(), _content.focused.month(), 1);
    return first.addDays(-MonthGrid::leadingBlanks(first.year(), first.month()));
}

MonthDayCell* MonthCalendarGrid::cell(const QDate& day) const {
    for (auto* each : _cells)
        if (each->day() == day)
            return each;
    return nullptr;
}

QSize MonthCalendarGrid::sizeHint() const {
    return {700, weekdayRowHeight + _rows * rowHeight};
}

void MonthCalendarGrid::_rebuild() {
    qDeleteAll(_cells);
    _cells.clear();
    const QDate focused = _content.focused;
    const int blanks = MonthGrid::leadingBlanks(focused.year(), focused.month());
    const int length = MonthGrid::daysInMonth(focused.year(), focused.month());
    _rows = (blanks + length + 6) / 7;
    const QDate start = firstShownDay();
    for (int i = 0; i < _rows * 7; ++i) {
        const QDate day = start.addDays(i);
        MonthlyCalendarRules::DayFacts facts;
        const bool inRange = day >= MonthlyCalendarRules::firstDay && day <= MonthlyCalendarRules::lastDay;
        facts.enabled = inRange && (!_content.enabled || _content.enabled(day));
        facts.selected = _content.selected && *_content.selected == day;
        facts.today = day == _content.today;
        facts.holiday = _content.holiday && _content.holiday(day);
        facts.outside = day.month() != focused.month();
        facts.weekend = day.dayOfWeek() >= Qt::Saturday;
        auto* cell = new MonthDayCell(day, MonthlyCalendarRules::dayLook(facts), facts.today, facts.holiday,
                                      _content.colors, this);
        if (facts.enabled && _content.engagements)
            cell->setEngagements(_content.engagements(day), _content.forceDarkText);
        connect(cell, &MonthDayCell::tapped, this, &MonthCalendarGrid::dayTapped);
        connect(cell, &MonthDayCell::swiped, this, &MonthCalendarGrid::monthSwiped);
        connect(cell, &MonthDayCell::engagementTapped, this, &MonthCalendarGrid::engagementTapped);
        cell->show();
        _cells.append(cell);
    }
    updateGeometry();
    setMinimumHeight(weekdayRowHeight + _rows * rowHeight);
    _place();
    update();
}

void MonthCalendarGrid::_place() {
    const double columnWidth = width() / 7.0;
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / 7;
        const int column = i % 7;
        const int left = int(std::round(column * columnWidth));
        const int right = int(std::round((column + 1) * columnWidth));
        _cells[i]->setGeometry(left, weekdayRowHeight + row * rowHeight, right - left, rowHeight);
    }
}

void MonthCalendarGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = ThemeProvider::instance().isDark();
    painter.fillRect(QRect(0, 0, width(), weekdayRowHeight), NeumorphicConstants::getInputColor());
    const QStringList names = MonthGrid::weekdayLabels();
    const double columnWidth = width() / 7.0;
    QFont font = this->font();
    font.setPixelSize(13);
    painter.setFont(font);
    for (int i = 0; i < 7; ++i) {
        QColor color = i >= 5 ? redWeekday(dark)
                       : dark ? QColor(255, 255, 255, int(0.70 * 255))
                              : QColor(0, 0, 0, int(0.54 * 255));
        painter.setPen(color);
        painter.drawText(QRectF(i * columnWidth, 0, columnWidth, weekdayRowHeight), Qt::AlignCenter, names.value(i));
    }
}

void MonthCalendarGrid::resizeEvent(QResizeEvent*) {
    _place();
}

void MonthCalendarGrid::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
    // The plain wheel goes on to the scroll view around the grid, which reaches the lower weeks of a low window;
    // Ctrl+wheel and a sideways wheel (a touchpad's swipe) step the month.
    if (!sideways && !event->modifiers().testFlag(Qt::ControlModifier)) {
        _wheel = 0;
        event->ignore();
        return;
    }
    _wheel += sideways ? delta.x() : delta.y();
    event->accept();
    if (std::abs(_wheel) < 120)
        return;
    const int months = _wheel < 0 ? 1 : -1;
    _wheel = 0;
    emit monthSwiped(months);
}
