/*
 * Builds one row per vehicle, with the name above the plate on the left and the state of one due
 * date on the right.
 */
#include "presentation/pages/dashboard/expiring_vehicles_details.h"

ExpiringVehiclesDetails::ExpiringVehiclesDetails(const QList<Vehicle>& vehicles, const QString& expirationType,
                                                 const QDateTime& now, QWidget* parent)
    : DetailBody(parent) {
    QList<Row> rows;
    for (const Vehicle& v : vehicles) {
        // HomePage passes "insurance" for the last case, which has no test of its own.
        const std::optional<QDateTime> due = expirationType == QLatin1String("revisione") ? v.dateNextRevision
                                             : expirationType == QLatin1String("ispesl")  ? v.dateNextIspesl
                                             : expirationType == QLatin1String("bollo")   ? v.dateNextBollo
                                                                                          : v.dateNextInsurance;
        // The fallbacks replace absent values only; an empty name stays empty.
        rows << Row{v.name.value_or(QStringLiteral("Senza nome")), v.plate.value_or(QStringLiteral("Senza targa")),
                    dueState(due, now)};
    }
    setRows(rows, QStringLiteral("Nessuna scadenza imminente."), true);
}
