#pragma once

#include "data/models/engagement.h"
#include "data/models/expiration_row.h"
#include "data/models/stat_rows.h"
#include "data/models/vehicle.h"

#include <QList>

// What the dashboard's cards show: the values of the last load, none after a failed one. The due vehicles come
// sorted by their date, the statistics by their engagements.
struct DashboardData {
    QList<Engagement> upcomingEngagements;
    qint64 totalEmployees = 0;
    qint64 totalVehicles = 0;
    QList<Vehicle> expiringRevisions;
    QList<Vehicle> expiringIspesl;
    QList<Vehicle> expiringBollo;
    QList<Vehicle> expiringInsurance;
    QList<EmployeeExpirationLicense> expiringLicenses;
    QList<EmployeeExpirationMedical> expiringMedicalVisits;
    QList<StatEmployeeTotal> employeeTotalStats;
    QList<StatVehicleTotal> vehicleTotalStats;
    QList<StatEmployeeYearly> employeeYearlyStats;
    QList<StatVehicleYearly> vehicleYearlyStats;
    QList<StatEmployeeMonthly> employeeMonthlyStats;
    QList<StatVehicleMonthly> vehicleMonthlyStats;
};
