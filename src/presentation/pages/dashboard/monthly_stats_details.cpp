/*
 * Turns a month's statistics of either operators or vehicles into the rows of a dashboard detail
 * body; the constructor overload chosen also fixes the entity type that entityType() reports.
 */
#include "presentation/pages/dashboard/monthly_stats_details.h"

MonthlyStatsDetails::MonthlyStatsDetails(const QList<StatEmployeeMonthly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::employee) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile per il mese corrente."), false);
}

MonthlyStatsDetails::MonthlyStatsDetails(const QList<StatVehicleMonthly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::vehicle) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile per il mese corrente."), false);
}
