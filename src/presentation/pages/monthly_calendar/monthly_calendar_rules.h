#pragma once

#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/holiday.h"
#include "presentation/pages/holidays/holiday_switches.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The monthly calendar's rules, free of widgets: who may look how far ahead, which days are holidays, how
// engagements spread over days, how the month steps, and how engagement colours and their text colour are read.
namespace MonthlyCalendarRules {

// The grid's range.
inline const QDate firstDay{2020, 1, 1};
inline const QDate lastDay{2030, 12, 31};

// Administrators only when the flag is exactly true.
bool isAdmin(const Employee& employee);

// The short-sight rule of two customer companies: their ordinary users see no further than the next working
// day; one named operator of theirs is exempt.
inline constexpr int exemptEmployeeId = 34;
inline const QList<int> shortSightCompanies{1, 2};
bool isUserRestricted(const Employee& employee);

// The last day a restricted user may see at the moment `now`.
QDate dayLimit(const QDateTime& now);
bool isDayRestricted(const Employee& employee, const QDate& day, const QDateTime& now);
// Whether "Mese successivo" is offered while `focused` is shown.
bool offersNextMonth(const Employee& employee, const QDate& focused, const QDateTime& now);

// A company holiday (day and month, every year), or a weekend day or Easter by the switches.
using HolidaySwitches = ::HolidaySwitches;
bool isHoliday(const QDate& day, const QList<Holiday>& holidays, const HolidaySwitches& switches);

// Each engagement on its start date and on each further calendar day reached by a whole 24 hours of its
// duration, in the given order; an engagement without a start or an end is left out.
QMap<QDate, QList<Engagement>> spreadByDay(const QList<Engagement>& engagements);

// The same day number in the month `months` away, kept within that month's length and within the grid's range.
QDate stepMonth(const QDate& day, int months);
bool canStepMonth(const QDate& day, int months);

// How a day cell looks: the first that applies, in this order.
enum class DayLook { Disabled, Selected, Today, Holiday, Outside, Weekend, Normal };
struct DayFacts {
    bool enabled = true; // not restricted and within the grid's range
    bool selected = false;
    bool today = false;
    bool holiday = false;
    bool outside = false; // a day of the previous or next month
    bool weekend = false;
};
DayLook dayLook(const DayFacts& facts);

// The calendar's colour reader: "&h00" and "#" dropped, six digits opaque, eight digits ARGB; anything else grey.
QColor grey();
QColor hexToColor(const std::optional<QString>& text);
// WCAG relative luminance of an sRGB colour.
double relativeLuminance(const QColor& color);
// Black above 0.5 or when dark text is forced, white otherwise.
QColor contrastColorForLuminance(double luminance, bool forceDarkText);
QColor contrastColor(const QColor& background, bool forceDarkText);

// An engagement failure whose text says the service could not be asked: the calendar is then rebuilt from the
// company-wide reads, which the cache answers.
bool isOfflineFailure(const QString& printed);

// "DICEMBRE 2026".
QString monthTitle(const QDate& day);
// "Lu 14/12/26".
QString dayTitle(const QDate& day);
} // namespace MonthlyCalendarRules
