#pragma once

#include "data/models/engagement_link.h"

// Books one vehicle on one engagement (LK02). There is no copyWith: a move to another vehicle deletes
// the link and creates a new one.
struct LinkEngagementVehicle : EngagementLink<LinkEngagementVehicle> {
    static constexpr const char* record = "LinkEngagementVehicle";
    static constexpr const char* prefix = "LK02";
    static constexpr const char* booked = "VE01";

    int vehicleId = 0;
    static constexpr int LinkEngagementVehicle::*bookedId = &LinkEngagementVehicle::vehicleId;
};

// Ids and stamps only: a board's thousands of links grow by moving bytes.
Q_DECLARE_TYPEINFO(LinkEngagementVehicle, Q_RELOCATABLE_TYPE);
