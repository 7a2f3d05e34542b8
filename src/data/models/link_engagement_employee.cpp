/*
 * Moves a link by filling a fresh record, whose stamps stay at their defaults.
 */
#include "data/models/link_engagement_employee.h"

LinkEngagementEmployee LinkEngagementEmployee::copyWith(int newEmployeeId) const {
    LinkEngagementEmployee moved;
    moved.id = id;
    moved.companyId = companyId;
    moved.engagementId = engagementId;
    moved.employeeId = newEmployeeId;
    return moved;
}
