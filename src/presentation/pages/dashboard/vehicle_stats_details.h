#pragma once

#include "data/models/stat_rows.h"
#include "presentation/pages/dashboard/detail_body.h"
#include <QList>

// Every vehicle's engagements and hours of all time.
class VehicleStatsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit VehicleStatsDetails(const QList<StatVehicleTotal>& stats, QWidget* parent = nullptr);
};
