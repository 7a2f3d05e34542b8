/*
 * Calendar rules as free functions that keep no state: which days a user may see, how engagements
 * fall onto days, and how a day is ranked, coloured and titled. The current time comes in as an
 * argument, so a result depends only on what the caller passes. isUserRestricted is the gate:
 * isDayRestricted and offersNextMonth consult it first and limit nobody it lets through. Colour
 * helpers fall back to grey on text they cannot read.
 */
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include "presentation/widgets/controls/readable_color.h"

#include "core/utils/holiday_utils.h"
#include "presentation/widgets/pickers/month_grid.h"

#include <QLocale>

#include <cmath>

namespace {
QLocale italian() {
    return QLocale(QLocale::Italian, QLocale::Italy);
}
} // namespace

namespace MonthlyCalendarRules {

bool isAdmin(const Employee& employee) {
    // An unset flag counts as not an administrator.
    return employee.isAdmin.value_or(false);
}

bool isUserRestricted(const Employee& employee) {
    return employee.id != exemptEmployeeId && shortSightCompanies.contains(employee.companyId) && !isAdmin(employee);
}

// The last day a restricted user may see, with noon as the switch on working days. Thursday 11:59
// gives Thursday and 12:00 gives Friday; Friday from 12:00 jumps three days to Monday, where
// Saturday and Sunday also land. Holidays are not consulted.
QDate dayLimit(const QDateTime& now) {
    const QDate today = now.date();
    const bool afternoon = now.time().hour() >= 12;
    switch (today.dayOfWeek()) {
    case Qt::Friday:
        return afternoon ? today.addDays(3) : today;
    case Qt::Saturday:
        return today.addDays(2);
    case Qt::Sunday:
        return today.addDays(1);
    default:
        return afternoon ? today.addDays(1) : today;
    }
}

bool isDayRestricted(const Employee& employee, const QDate& day, const QDateTime& now) {
    if (!isUserRestricted(employee))
        return false;
    // Only days after the limit are closed; past days stay open.
    return day > dayLimit(now);
}

bool offersNextMonth(const Employee& employee, const QDate& focused, const QDateTime& now) {
    if (!isUserRestricted(employee))
        return true;
    const QDate today = now.date();
    // The year is compared first, so December counts as earlier than the following January.
    return focused.year() < today.year() || (focused.year() == today.year() && focused.month() < today.month());
}

bool isHoliday(const QDate& day, const QList<Holiday>& holidays, const HolidaySwitches& switches) {
    for (const Holiday& holiday : holidays)
        if (holiday.day == day.day() && holiday.month == day.month())
            return true;
    if (switches.saturday && day.dayOfWeek() == Qt::Saturday)
        return true;
    if (switches.sunday && day.dayOfWeek() == Qt::Sunday)
        return true;
    return switches.easter && HolidayUtils::isEasterOrMonday(QDateTime(day, QTime(0, 0)));
}

QMap<QDate, QList<Engagement>> spreadByDay(const QList<Engagement>& engagements) {
    static constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;
    QMap<QDate, QList<Engagement>> byDay;
    for (const Engagement& engagement : engagements) {
        if (!engagement.dateIni || !engagement.dateEnd || !engagement.dateIni->isValid() ||
            !engagement.dateEnd->isValid())
            continue;
        // Whole 24-hour periods of real time, truncated towards zero; the days are calendar days, so a
        // summer-time change neither repeats nor skips one.
        const qint64 n = engagement.dateIni->msecsTo(*engagement.dateEnd) / dayMs;
        const QDate start = engagement.dateIni->toLocalTime().date();
        // The bound is inclusive: 1 March 08:00 to 3 March 17:00 is 57 hours, so n is 2 and three
        // days are filled. Under 24 hours fills just the start day.
        for (qint64 i = 0; i <= n; ++i)
            byDay[start.addDays(i)].append(engagement);
    }
    return byDay;
}

QDate stepMonth(const QDate& day, int months) {
    // Stepping from the first keeps the month arithmetic apart from the day, which is clamped
    // below: 31 January plus one gives 28 February, or 29 in a leap year.
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    if (first < QDate(firstDay.year(), firstDay.month(), 1) || first > QDate(lastDay.year(), lastDay.month(), 1))
        return day;
    const int length = MonthGrid::daysInMonth(first.year(), first.month());
    return QDate(first.year(), first.month(), std::min(day.day(), length));
}

// Must keep the same bounds as stepMonth, which returns the day unchanged outside them.
bool canStepMonth(const QDate& day, int months) {
    const QDate first = QDate(day.year(), day.month(), 1).addMonths(months);
    return first >= QDate(firstDay.year(), firstDay.month(), 1) && first <= QDate(lastDay.year(), lastDay.month(), 1);
}

// The order of the tests is the priority: a disabled day stays Disabled even when selected, and a
// holiday on a Saturday is Holiday, not Weekend.
DayLook dayLook(const DayFacts& facts) {
    if (!facts.enabled)
        return DayLook::Disabled;
    if (facts.selected)
        return DayLook::Selected;
    if (facts.today)
        return DayLook::Today;
    if (facts.holiday)
        return DayLook::Holiday;
    if (facts.outside)
        return DayLook::Outside;
    if (facts.weekend)
        return DayLook::Weekend;
    return DayLook::Normal;
}

QColor grey() {
    return QColor::fromRgba(0xFF9E9E9E);
}

QColor hexToColor(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return grey();
    QString digits = *text;
    digits.remove(QStringLiteral("&h00"));
    digits.remove(QLatin1Char('#'));
    // Six digits carry no alpha, so an opaque one is added: "#2196F3" becomes "ff2196F3".
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("ff"));
    else if (digits.size() != 8)
        return grey();
    bool ok = false;
    const uint argb = digits.toUInt(&ok, 16);
    if (!ok)
        return grey();
    return QColor::fromRgba(argb);
}

double relativeLuminance(const QColor& color) {
    return ReadableColor::relativeLuminance(color);
}

QColor contrastColorForLuminance(double luminance, bool forceDarkText) {
    // Exactly 0.5 still gives white.
    if (forceDarkText || luminance > 0.5)
        return Qt::black;
    return Qt::white;
}

QColor contrastColor(const QColor& background, bool forceDarkText) {
    return contrastColorForLuminance(relativeLuminance(background), forceDarkText);
}

bool isOfflineFailure(const QString& printed) {
    return printed.contains(QLatin1String("Offline Mode")) || printed.contains(QLatin1String("SocketException"));
}

QString monthTitle(const QDate& day) {
    return italian().toString(day, QStringLiteral("MMMM yyyy")).toUpper();
}

QString dayTitle(const QDate& day) {
    QString weekday = italian().toString(day, QStringLiteral("ddd")).left(2);
    // An invalid date formats as empty text, which has no first letter to raise.
    if (!weekday.isEmpty())
        weekday[0] = weekday[0].toUpper();
    return weekday + QLatin1Char(' ') + day.toString(QStringLiteral("dd/MM/yy"));
}
} // namespace MonthlyCalendarRules
