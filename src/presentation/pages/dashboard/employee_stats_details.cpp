/*
 * Turns each operator total into one row through statRows, keeping the given order.
 */
#include "presentation/pages/dashboard/employee_stats_details.h"

EmployeeStatsDetails::EmployeeStatsDetails(const QList<StatEmployeeTotal>& stats, QWidget* parent)
    : DetailBody(parent) {
    setRows(statRows(stats), QStringLiteral("Nessuna statistica disponibile."), false);
}
