#include "presentation/pages/boards/cell_map.h"

#include <QTime>

#include <algorithm>

QString CellMap::key(int resourceId, const QDate& day) {
    // Built by hand: QDate::toString with a pattern is slow, and the map is filled for every link and day.
    QString text = QString::number(resourceId);
    text.reserve(text.size() + 11);
    const int y = day.year(), m = day.month(), d = day.day();
    const char16_t buffer[11] = {u'-',
                                 char16_t(u'0' + y / 1000 % 10),
                                 char16_t(u'0' + y / 100 % 10),
                                 char16_t(u'0' + y / 10 % 10),
                                 char16_t(u'0' + y % 10),
                                 u'-',
                                 char16_t(u'0' + m / 10),
                                 char16_t(u'0' + m % 10),
                                 u'-',
                                 char16_t(u'0' + d / 10),
                                 char16_t(u'0' + d % 10)};
    text.append(reinterpret_cast<const QChar*>(buffer), 11);
    return text;
}

int CellMap::lastDayIndex(const Engagement& engagement) {
    LocalInstants instants;
    return lastDayIndex(engagement, instants);
}

int CellMap::lastDayIndex(const Engagement& engagement, LocalInstants& instants) {
    if (!engagement.dateIni || !engagement.dateEnd || !engagement.dateIni->isValid() || !engagement.dateEnd->isValid())
        return -1;
    const qint64 ms = instants.msecsSinceEpoch(*engagement.dateEnd) - instants.msecsSinceEpoch(*engagement.dateIni);
    const qint64 periods = ms / LocalInstants::dayMs; // C++ division truncates toward zero
    return periods < 0 ? -1 : int(periods);
}

std::optional<CellMap::Place> CellMap::placeOf(const QString& key) {
    // "<resource id>-yyyy-MM-dd": the id may carry a sign, the day is always the last ten characters.
    if (key.size() < 12 || key[key.size() - 11] != u'-')
        return std::nullopt;
    bool ok = false;
    const int resourceId = QStringView(key).left(key.size() - 11).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QStringView day = QStringView(key).right(10);
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        parts[i] = day.mid(starts[i], lengths[i]).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    // Only the spelling key() gives names a cell.
    if (!date.isValid() || CellMap::key(resourceId, date) != key)
        return std::nullopt;
    return Place{resourceId, date.toJulianDay()};
}

void CellMap::merge(const QList<Engagement>& engagements, const QList<BoardLink>& links) {
    QList<Engagement> shared = engagements;
    _merge(shared, links);
}

void CellMap::merge(QList<Engagement>&& engagements, const QList<BoardLink>& links) {
    _merge(engagements, links);
}

namespace {
bool holds(const QList<Engagement>& list, int id) {
    return std::any_of(list.cbegin(), list.cend(), [id](const Engagement& held) { return held.id == id; });
}
} // namespace

// The cells are first made of positions in the list, then filled: an engagement is copied into all its cells but
// the last, and moved into that one when the list is the caller's alone (a copy touches every text of the record).
void CellMap::_merge(QList<Engagement>& engagements, const QList<BoardLink>& links) {
    // The span of each engagement, worked out once however many resources it is linked to, in one pass down the
    // list: the links come in their own order, and reading the records in that order missed the cache on nearly
    // every link.
    struct Span {
        int at = 0;
        int last = -1;       // days after the first; below 0: no cell
        qint64 firstDay = 0; // Julian day of the start
    };
    QHash<int, Span> byId;
    LocalInstants instants;
    byId.reserve(engagements.size());
    for (qsizetype at = 0; at < engagements.size(); ++at) {
        const Engagement& engagement = engagements.at(at);
        const int last = lastDayIndex(engagement, instants);
        byId.insert(engagement.id, Span{int(at), last, last < 0 ? 0 : engagement.dateIni->date().toJulianDay()});
    }
    const std::size_t before = _cells.size();
    // (new cell, position in the list) in the links' order: one flat list, grouped by cell below.
    std::vector<std::pair<int, int>> entries;
    entries.reserve(std::size_t(links.size()));
    std::vector<int> uses(std::size_t(engagements.size()), 0);
    _index.reserve(qsizetype(_cells.size() + size_t(links.size())));
    for (const BoardLink& link : links) {
        const auto found = byId.constFind(link.engagementId);
        if (found == byId.constEnd() || found->last < 0)
            continue;
        const Span& span = *found;
        for (int i = 0; i <= span.last; ++i) {
            const qint64 day = span.firstDay + i;
            const Place place{link.resourceId, day};
            auto it = _index.constFind(place);
            int position;
            if (it == _index.constEnd()) {
                position = int(_cells.size());
                _cells.push_back(Cell{link.resourceId, QDate::fromJulianDay(day), {}});
                _index.insert(place, position);
            } else {
                position = *it;
            }
            if (std::size_t(position) < before) {
                // A cell of an earlier merge is filled at once.
                const Engagement& engagement = engagements.at(span.at);
                QList<Engagement>& list = _cells[std::size_t(position)].engagements;
                if (!holds(list, engagement.id))
                    list.append(engagement);
                continue;
            }
            entries.emplace_back(position - int(before), span.at);
            ++uses[std::size_t(span.at)];
        }
    }
    // The entries grouped by cell, each cell's in the links' order.
    const std::size_t fresh = _cells.size() - before;
    std::vector<int> start(fresh + 1, 0);
    for (const auto& entry : entries)
        ++start[std::size_t(entry.first) + 1];
    for (std::size_t k = 0; k < fresh; ++k)
        start[k + 1] += start[k];
    std::vector<int> grouped(entries.size());
    std::vector<int> next(start.begin(), start.end() - 1);
    for (const auto& [cell, at] : entries)
        grouped[std::size_t(next[std::size_t(cell)]++)] = at;
    // Only a list that is the caller's alone is changed; a shared one would be copied whole by the first move.
    const bool own = engagements.isDetached();
    for (std::size_t k = 0; k < fresh; ++k) {
        QList<Engagement>& list = _cells[before + k].engagements;
        list.reserve(start[k + 1] - start[k]);
        for (int i = start[k]; i < start[k + 1]; ++i) {
            const int at = grouped[std::size_t(i)];
            int& left = uses[std::size_t(at)];
            --left;
            if (holds(list, engagements.at(at).id))
                continue; // linked twice to the resource
            if (own && left == 0)
                list.append(std::move(engagements[at]));
            else
                list.append(engagements.at(at));
        }
    }
}

void CellMap::sortCells() {
    for (Cell& cell : _cells) {
        // Most cells hold one card; the sort would still take a buffer for it.
        if (cell.engagements.size() < 2)
            continue;
        std::stable_sort(cell.engagements.begin(), cell.engagements.end(),
                         [](const Engagement& a, const Engagement& b) {
                             const bool aHas = a.dateIni && a.dateIni->isValid();
                             const bool bHas = b.dateIni && b.dateIni->isValid();
                             if (aHas != bHas)
                                 return aHas;
                             return aHas && *a.dateIni < *b.dateIni;
                         });
    }
}

const QList<Engagement>* CellMap::find(const QString& key) const {
    const std::optional<Place> place = placeOf(key);
    return place ? find(*place) : nullptr;
}

const QList<Engagement>* CellMap::find(int resourceId, const QDate& day) const {
    return day.isValid() ? find(Place{resourceId, day.toJulianDay()}) : nullptr;
}

const QList<Engagement>* CellMap::find(const Place& place) const {
    const auto it = _index.constFind(place);
    return it == _index.constEnd() ? nullptr : &_cells[*it].engagements;
}

QList<Engagement> CellMap::engagements(const QString& key) const {
    const QList<Engagement>* list = find(key);
    return list ? *list : QList<Engagement>{};
}

QStringList CellMap::keys() const {
    QStringList list;
    list.reserve(int(_cells.size()));
    for (const Cell& cell : _cells)
        list << key(cell.resourceId, cell.day);
    return list;
}
