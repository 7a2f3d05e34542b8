#pragma once

#include "core/api/app_exception.h"
#include "data/repositories/engagement_link_repository.h"

#include <exception>

// A vehicle move that made the new link but could neither remove the old one nor take the new one back: the
// engagement now stands on both vehicles. It prints as the failure that stopped the move.
class VehicleLinkMoveIncomplete : public AppException {
public:
    explicit VehicleLinkMoveIncomplete(std::exception_ptr cause)
        : AppException(AppException::describe(cause)), _cause(std::move(cause)) {}
    QString toString() const override { return message(); }
    const std::exception_ptr& cause() const { return _cause; }

private:
    std::exception_ptr _cause;
};

// The vehicle links of engagements (LK02); a moved engagement is cached on its new vehicle only.
class LinkEngagementVehicleRepository : public EngagementLinkRepository<LinkEngagementVehicle> {
public:
    LinkEngagementVehicleRepository(ApiClient& api, DatabaseHelper& db)
        : EngagementLinkRepository(api, db, QStringLiteral("LinkVeh")) {}

    // Moves the engagement from the source vehicle to the new one: the new link is made before the old one goes, and
    // a failure of the removal takes the new link back, so the engagement never stands without a vehicle; when that
    // fails too, VehicleLinkMoveIncomplete. Nothing happens when the new vehicle already holds the engagement (the
    // source included).
    QCoro::Task<> moveEngagement(int companyId, int engagementId, int newVehicleId, int sourceVehicleId);
};
