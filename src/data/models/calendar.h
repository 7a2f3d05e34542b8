#pragma once

#include "data/models/record_json.h"

#include <QHash>
#include <QString>

#include <tuple>

// A named group of operators and vehicles (CM02) by which the planning boards filter. The id 0 is the
// built-in calendar "Default", which has no row; a record with id 0 is otherwise one not yet stored.
// The only record with value equality: equal and hashed over props().
struct Calendar {
    int id = 0;
    int companyId = 0;
    QString name{};

    // Stricter than the other records: the two ids must be JSON integers, 3.0 fails.
    static Calendar fromJson(const nlohmann::ordered_json& json);
    // Exactly the three keys; columns the row may carry besides are not kept.
    nlohmann::ordered_json toJson() const;
    // The rename.
    Calendar copyWith(const QString& newName) const;

    std::tuple<int, int, QString> props() const { return {id, companyId, name}; }
    bool operator==(const Calendar& other) const { return props() == other.props(); }
};

inline size_t qHash(const Calendar& calendar, size_t seed = 0) {
    return qHashMulti(seed, calendar.id, calendar.companyId, calendar.name);
}

template <> struct std::hash<Calendar> {
    size_t operator()(const Calendar& calendar) const noexcept { return qHash(calendar); }
};
