#pragma once

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "data/models/link_engagement_vehicle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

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

// The vehicle links of engagements (LK02). Reads are cached (append) and answered from the cache table of the same
// name when the service cannot be asked; writes go to the service and, once acknowledged, to that table too (a new
// link is stored, a deleted one leaves it, so a moved engagement is cached on its new vehicle only). The client and
// the cache must outlive every operation started on the repository.
class LinkEngagementVehicleRepository {
public:
    static inline const QString resource = QStringLiteral("LK02_LINKS_EN01_VE01");

    LinkEngagementVehicleRepository(ApiClient& api, DatabaseHelper& db) : _api(api), _db(db) {}

    // The company's live links, narrowed to the engagements given (none or an empty list: all of them).
    QCoro::Task<QList<LinkEngagementVehicle>> getLinksByCompany(int companyId,
                                                                std::optional<QList<int>> engagementIds = {});

    // Posts the link without its id, marked live (flag 0) unless it says otherwise; the answer is not read.
    QCoro::Task<> createLink(LinkEngagementVehicle link);
    QCoro::Task<> deleteLink(int id);

    // Moves the engagement from the source vehicle to the new one: the new link is made before the old one goes, and
    // a failure of the removal takes the new link back, so the engagement never stands without a vehicle; when that
    // fails too, VehicleLinkMoveIncomplete. Nothing happens when the new vehicle already holds the engagement (the
    // source included).
    QCoro::Task<> moveEngagement(int companyId, int engagementId, int newVehicleId, int sourceVehicleId);

private:
    // The id the service gave the new link; empty when its answer does not say.
    QCoro::Task<std::optional<int>> _postLink(LinkEngagementVehicle link);

    ApiClient& _api;
    DatabaseHelper& _db;
};
