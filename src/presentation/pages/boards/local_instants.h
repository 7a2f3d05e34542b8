#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>

// Instants of date-times, with one time-zone lookup per distinct local day. Qt asks the C library for the zone on
// every conversion of a local value, and glibc checks the zone file each time: per engagement that was a tenth of a
// board's load. A day whose offset is the same from midnight to midnight maps a wall time by plain addition; the
// days of a clock change are left to Qt.
class LocalInstants {
public:
    static constexpr qint64 dayMs = 24LL * 3600 * 1000;

    qint64 msecsSinceEpoch(const QDateTime& value);

private:
    struct Day {
        qint64 startMs = 0;
        bool uniform = false;
    };
    const Day& _day(const QDate& date);

    QHash<qint64, Day> _days;
};
