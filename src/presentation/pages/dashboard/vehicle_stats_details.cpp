/*
 * Hands the vehicle totals to the detail body as rows, along with the text that says there are
 * none.
 */
#include "presentation/pages/dashboard/vehicle_stats_details.h"

VehicleStatsDetails::VehicleStatsDetails(const QList<StatVehicleTotal>& stats, QWidget* parent) : DetailBody(parent) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile."), false);
}
