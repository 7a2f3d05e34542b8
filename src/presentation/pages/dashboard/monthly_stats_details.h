#pragma once

#include "data/models/stat_rows.h"
#include "presentation/pages/dashboard/detail_body.h"
#include "presentation/pages/statistics/statistics_types.h"
#include <QList>

// The operators' or vehicles' engagements and hours of the current month.
class MonthlyStatsDetails : public DetailBody {
    Q_OBJECT
public:
    MonthlyStatsDetails(const QList<StatEmployeeMonthly>& stats, QWidget* parent = nullptr);
    MonthlyStatsDetails(const QList<StatVehicleMonthly>& stats, QWidget* parent = nullptr);
    EntityType entityType() const { return _entityType; }

private:
    EntityType _entityType;
};
