#pragma once

class MonthCalendarGrid;
class MonthDayCell;
class QAccessibleInterface;

// What the month grid is to assistive technology: a table of the weeks by the weekdays, its column headers the
// weekdays' labels, each cell a day named by its date (its chips' names said after it) holding the chips as buttons.
namespace MonthAccessibility {

QAccessibleInterface* tableFor(MonthCalendarGrid* grid);
QAccessibleInterface* cellFor(MonthDayCell* cell);
// The grid was built anew (another month, other engagements): a listening screen reader reads the table again.
void tableChanged(MonthCalendarGrid* grid);

} // namespace MonthAccessibility
