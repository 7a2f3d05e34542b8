#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/boards/local_instants.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A link of an engagement to the board's resource (a vehicle or an operator).
struct BoardLink {
    int engagementId = 0;
    int resourceId = 0;
};

// The engagements booked onto each resource on each day, under the key "<resource id>-yyyy-MM-dd". A key exists
// only for a cell that received at least one engagement; an engagement is at most once in a cell.
class CellMap {
public:
    struct Cell {
        int resourceId = 0;
        QDate day;
        QList<Engagement> engagements;
    };

    static QString key(int resourceId, const QDate& day);

    // The last day index (from 0) of an engagement's span: the whole periods of 24 hours of real time from its start
    // to its end, truncated toward zero; -1 when it has no start or no end (or ends a day or more before its start).
    static int lastDayIndex(const Engagement& engagement);
    static int lastDayIndex(const Engagement& engagement, LocalInstants& instants);

    // Places each link's engagement on the start day and the following calendar days of its span. A later
    // engagement with an id already seen in the same list replaces the earlier one; links to engagements that are
    // not in the list, or that have no start or end, are skipped.
    void merge(const QList<Engagement>& engagements, const QList<BoardLink>& links);
    // The same, taking the records from a list that is left with its records moved out.
    void merge(QList<Engagement>&& engagements, const QList<BoardLink>& links);

    // Orders every cell by start, earliest first; engagements without start go last.
    void sortCells();

    const QList<Engagement>* find(const QString& key) const;
    const QList<Engagement>* find(int resourceId, const QDate& day) const;
    QList<Engagement> engagements(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    int size() const { return int(_cells.size()); }
    bool isEmpty() const { return _cells.empty(); }
    QStringList keys() const;
    const std::vector<Cell>& cells() const { return _cells; }

private:
    // A cell is found by its resource and the day's Julian number; the text key is only read back for callers.
    using Place = std::pair<int, qint64>;
    static std::optional<Place> placeOf(const QString& key);
    void _merge(QList<Engagement>& engagements, const QList<BoardLink>& links);
    const QList<Engagement>* find(const Place& place) const;

    QHash<Place, int> _index;
    std::vector<Cell> _cells;
};
