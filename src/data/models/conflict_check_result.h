#pragma once

#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/vehicle.h"

#include <QList>

// What a conflict check found: each asked operator and vehicle that another engagement already books in the proposed
// span, with one such engagement. Entries keep the order in which they were found, one per operator or vehicle.
class ConflictCheckResult {
public:
    struct EmployeeConflict {
        Employee employee;
        Engagement engagement;
    };
    struct VehicleConflict {
        Vehicle vehicle;
        Engagement engagement;
    };

    ConflictCheckResult() = default;
    ConflictCheckResult(QList<EmployeeConflict> conflictingEmployees, QList<VehicleConflict> conflictingVehicles)
        : _conflictingEmployees(std::move(conflictingEmployees)), _conflictingVehicles(std::move(conflictingVehicles)) {
    }

    const QList<EmployeeConflict>& conflictingEmployees() const { return _conflictingEmployees; }
    const QList<VehicleConflict>& conflictingVehicles() const { return _conflictingVehicles; }
    bool hasConflicts() const { return !_conflictingEmployees.isEmpty() || !_conflictingVehicles.isEmpty(); }

private:
    QList<EmployeeConflict> _conflictingEmployees;
    QList<VehicleConflict> _conflictingVehicles;
};
