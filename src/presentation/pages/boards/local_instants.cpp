#include "presentation/pages/boards/local_instants.h"

#include <QTime>

const LocalInstants::Day& LocalInstants::_day(const QDate& date) {
    const qint64 julian = date.toJulianDay();
    auto it = _days.find(julian);
    if (it == _days.end()) {
        const QDateTime first = date.startOfDay();
        const qint64 start = first.toMSecsSinceEpoch();
        const qint64 next = date.addDays(1).startOfDay().toMSecsSinceEpoch();
        // A day of 24 hours that begins at midnight has no clock change in it (zones change at most once a day).
        const bool uniform = next - start == LocalInstants::dayMs && first.time() == QTime(0, 0);
        it = _days.insert(julian, Day{start, uniform});
    }
    return *it;
}

qint64 LocalInstants::msecsSinceEpoch(const QDateTime& value) {
    if (value.timeSpec() != Qt::LocalTime)
        return value.toMSecsSinceEpoch(); // no zone to look up
    // date() and time() of a local value are its wall time as stored: no conversion.
    const Day& day = _day(value.date());
    if (!day.uniform)
        return value.toMSecsSinceEpoch();
    return day.startMs + value.time().msecsSinceStartOfDay();
}
