#pragma once

#include <QList>

// The ids of records, in their order.
template <class Record> QList<int> idsOf(const QList<Record>& records) {
    QList<int> ids;
    for (const Record& record : records)
        ids << record.id;
    return ids;
}
