/*
 * Turns a year's statistics of either operators or vehicles into the rows of a dashboard detail
 * body; the constructor overload chosen also fixes the entity type that entityType() reports.
 */
#include "presentation/pages/dashboard/yearly_stats_details.h"

YearlyStatsDetails::YearlyStatsDetails(const QList<StatEmployeeYearly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::employee) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile per l'anno corrente."), false);
}

YearlyStatsDetails::YearlyStatsDetails(const QList<StatVehicleYearly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::vehicle) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile per l'anno corrente."), false);
}
