#include "presentation/pages/boards/cell_map.h"

#include <algorithm>

namespace {
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
}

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
    if (!engagement.dateIni || !engagement.dateEnd || !engagement.dateIni->isValid() || !engagement.dateEnd->isValid())
        return -1;
    const qint64 ms = engagement.dateIni->msecsTo(*engagement.dateEnd);
    const qint64 periods = ms / kDayMs; // C++ division truncates toward zero
    return periods < 0 ? -1 : int(periods);
}

void CellMap::merge(const QList<Engagement>& engagements, const QList<BoardLink>& links) {
    QHash<int, const Engagement*> byId;
    byId.reserve(engagements.size());
    for (const Engagement& engagement : engagements)
        byId.insert(engagement.id, &engagement);
    for (const BoardLink& link : links) {
        const Engagement* engagement = byId.value(link.engagementId);
        if (!engagement)
            continue;
        const int last = lastDayIndex(*engagement);
        if (last < 0)
            continue;
        const QDate first = engagement->dateIni->date();
        for (int i = 0; i <= last; ++i) {
            const QDate day = first.addDays(i);
            const QString cellKey = key(link.resourceId, day);
            auto it = _index.constFind(cellKey);
            int position;
            if (it == _index.constEnd()) {
                position = int(_cells.size());
                _cells.push_back(Cell{link.resourceId, day, {}});
                _index.insert(cellKey, position);
            } else {
                position = *it;
            }
            QList<Engagement>& list = _cells[position].engagements;
            const bool already = std::any_of(list.cbegin(), list.cend(),
                                             [&](const Engagement& placed) { return placed.id == engagement->id; });
            if (!already)
                list.append(*engagement);
        }
    }
}

void CellMap::sortCells() {
    for (Cell& cell : _cells) {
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
    const auto it = _index.constFind(key);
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
