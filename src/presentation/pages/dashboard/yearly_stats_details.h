#pragma once

#include "data/models/stat_rows.h"
#include "presentation/pages/dashboard/detail_body.h"
#include "presentation/pages/statistics/statistics_types.h"
#include <QList>

// The operators' or vehicles' engagements and hours of the current year.
class YearlyStatsDetails : public DetailBody {
    Q_OBJECT
public:
    YearlyStatsDetails(const QList<StatEmployeeYearly>& stats, QWidget* parent = nullptr);
    YearlyStatsDetails(const QList<StatVehicleYearly>& stats, QWidget* parent = nullptr);
    EntityType entityType() const { return _entityType; }

private:
    EntityType _entityType;
};
