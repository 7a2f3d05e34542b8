/*
 * Moves an engagement from one vehicle to another by posting a new link and then deleting the old
 * one. Posting first means that a failed post leaves the old link in place. When the delete fails,
 * the new link is taken back, and the error thrown tells whether that worked.
 */
#include "data/repositories/link_engagement_vehicle_repository.h"

#include "core/utils/task_group.h"

QCoro::Task<> LinkEngagementVehicleRepository::moveEngagement(int companyId, int engagementId, int newVehicleId,
                                                              int sourceVehicleId) {
    if (newVehicleId == sourceVehicleId)
        co_return;
    const QList<int> only{engagementId};
    auto read = getLinksByCompany(companyId, only);
    const QList<LinkEngagementVehicle> links = co_await read;
    const LinkEngagementVehicle* source = nullptr;
    for (const auto& link : links) {
        if (link.vehicleId == newVehicleId)
            co_return;
        if (!source && link.vehicleId == sourceVehicleId)
            source = &link;
    }
    if (!source)
        throw GeneralException(QString::fromUtf8("Link originale non trovato per veicolo %1 e intervento %2")
                                   .arg(sourceVehicleId)
                                   .arg(engagementId));
    const int sourceLinkId = source->id;

    // Built afresh, not copied from the source link: just these four fields are set here.
    LinkEngagementVehicle moved;
    moved.companyId = companyId;
    moved.engagementId = engagementId;
    moved.vehicleId = newVehicleId;
    moved.isDeleted = false;
    auto post = postLink(moved);
    const std::optional<int> movedLinkId = co_await post;

    // settle keeps the failure as a value, because the undo below has to be awaited and C++ allows
    // no co_await inside a catch block.
    auto removal = settle(deleteLink(sourceLinkId));
    const Settled<void> removed = co_await removal;
    if (removed.ok())
        co_return;
    // The old link stays: take the new one back so that the engagement is left as it was.
    bool undone = false;
    if (movedLinkId) {
        auto undo = settle(deleteLink(*movedLinkId));
        const Settled<void> takenBack = co_await undo;
        undone = takenBack.ok();
    }
    // With the new link gone, the caller gets the delete's own failure, as if the move had not
    // begun.
    if (undone)
        std::rethrow_exception(removed.failure);
    // Reached when the post gave no id to delete or the undo failed too.
    throw VehicleLinkMoveIncomplete(removed.failure);
}
