#pragma once

#include "data/models/stat_rows.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QString>

#include <optional>

// One row of the statistics page, whichever of the six views it came from: an operator's (with a surname) or a
// vehicle's, with its engagements and hours.
struct StatisticsRow {
    int id = 0;
    std::optional<QString> name = std::nullopt;
    std::optional<QString> surname = std::nullopt; // operators only
    std::optional<QString> imageExtension = std::nullopt;
    int totalEngagements = 0;
    double totalHours = 0.0;

    static StatisticsRow from(const StatEmployeeRow& row);
    static StatisticsRow from(const StatVehicleRow& row);

    // What the filter looks in: operators "name surname", vehicles the name, both in lower case.
    QString filterKey(EntityType entity) const;
    // Column 0's sort key: operators "surname name" (a missing part as empty text), vehicles the name, which may
    // be missing.
    std::optional<QString> nameSortKey(EntityType entity) const;
    // The name as the table shows it ("Veicolo Sconosciuto" for a vehicle without one).
    QString displayName(EntityType entity) const;
    // The name as the exports write it ("Sconosciuto" for a vehicle without one).
    QString exportName(EntityType entity) const;
};
