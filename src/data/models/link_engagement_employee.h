#pragma once

#include "data/models/engagement_link.h"

// Books one operator on one engagement (LK01). A new link carries id 0 and the three other ids only,
// so its create request sends just the four ids.
struct LinkEngagementEmployee : EngagementLink<LinkEngagementEmployee> {
    static constexpr const char* record = "LinkEngagementEmployee";
    static constexpr const char* prefix = "LK01";
    static constexpr const char* booked = "EM01";

    int employeeId = 0;
    static constexpr int LinkEngagementEmployee::*bookedId = &LinkEngagementEmployee::employeeId;

    // The same link moved to another operator. Unlike every other copyWith it drops the row's dates, GUID and
    // deleted flag, so the update carries only the four ids.
    LinkEngagementEmployee copyWith(int newEmployeeId) const;
};

// Ids and stamps only: a board's thousands of links grow by moving bytes.
Q_DECLARE_TYPEINFO(LinkEngagementEmployee, Q_RELOCATABLE_TYPE);
