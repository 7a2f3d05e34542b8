#include "presentation/pages/statistics/statistics_row.h"

#include "core/utils/visible_text.h"

StatisticsRow StatisticsRow::from(const StatEmployeeRow& row) {
    return {row.id, row.name, row.surname, row.imageExtension, row.totalEngagements, row.totalHours};
}

StatisticsRow StatisticsRow::from(const StatVehicleRow& row) {
    return {row.id, row.name, std::nullopt, row.imageExtension, row.totalEngagements, row.totalHours};
}

QString StatisticsRow::filterKey(EntityType entity) const {
    if (entity == EntityType::employee)
        return name.value_or(QString()).toLower() + u' ' + surname.value_or(QString()).toLower();
    return name.value_or(QString()).toLower();
}

std::optional<QString> StatisticsRow::nameSortKey(EntityType entity) const {
    if (entity == EntityType::employee)
        return surname.value_or(QString()) + u' ' + name.value_or(QString());
    return name;
}

QString StatisticsRow::displayName(EntityType entity) const {
    if (entity == EntityType::employee)
        return VisibleText::of(name.value_or(QString()) + u' ' + surname.value_or(QString()));
    return name ? VisibleText::of(*name) : QStringLiteral("Veicolo Sconosciuto");
}

QString StatisticsRow::exportName(EntityType entity) const {
    if (entity == EntityType::employee)
        return name.value_or(QString()) + u' ' + surname.value_or(QString());
    return name ? *name : QStringLiteral("Sconosciuto");
}
