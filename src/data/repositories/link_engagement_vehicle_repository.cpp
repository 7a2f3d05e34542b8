#include "data/repositories/link_engagement_vehicle_repository.h"

#include "core/api/app_exception.h"
#include "data/repositories/detail/link_engagement_reads.h"
#include "data/repositories/detail/repository_helper.h"

namespace {
const CacheTable kTable{LinkEngagementVehicleRepository::resource, QStringLiteral("LK02_ID")};
}

QCoro::Task<QList<LinkEngagementVehicle>>
LinkEngagementVehicleRepository::getLinksByCompany(int companyId, std::optional<QList<int>> engagementIds) {
    const QString method = QString::fromUtf8("LinkVeh getLinksByCompany");
    const QString prefix = QString::fromUtf8("LK02");
    auto list = LinkEngagementReads::readByCompany<LinkEngagementVehicle>(_api, _db, method, resource, prefix,
                                                                          companyId, std::move(engagementIds));
    auto outcome = co_await list;
    co_return outcome;
}

QCoro::Task<> LinkEngagementVehicleRepository::createLink(LinkEngagementVehicle link) {
    auto post = _postLink(std::move(link));
    co_await post;
}

QCoro::Task<std::optional<int>> LinkEngagementVehicleRepository::_postLink(LinkEngagementVehicle link) {
    // The service keeps an absent flag as none, and every read asks for links whose flag is 0: a new link without it
    // would never be seen.
    if (!link.isDeleted)
        link.isDeleted = false;
    nlohmann::ordered_json body = link.toJson();
    body.erase("LK02_ID");
    auto request = _api.post(resource, body);
    const QString answer = co_await request;
    RepositoryHelper::Row row;
    std::optional<int> id;
    try {
        row = RepositoryHelper::decodeRow(answer);
        id = LinkEngagementVehicle::fromJson(row).id;
    } catch (const std::exception&) {
    }
    // Without an id in the answer the next read brings the link.
    auto mirror = CacheMirror::store(_db, kTable, row);
    co_await mirror;
    co_return id;
}

QCoro::Task<> LinkEngagementVehicleRepository::deleteLink(int id) {
    auto request = RepositoryHelper::remove(_api, _db, kTable, id);
    co_await request;
}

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

    LinkEngagementVehicle moved;
    moved.companyId = companyId;
    moved.engagementId = engagementId;
    moved.vehicleId = newVehicleId;
    moved.isDeleted = false;
    auto post = _postLink(moved);
    const std::optional<int> movedLinkId = co_await post;

    std::exception_ptr failure;
    try {
        auto removal = deleteLink(sourceLinkId);
        co_await removal;
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The old link stays: take the new one back so that the engagement is left as it was.
    bool undone = false;
    if (movedLinkId) {
        try {
            auto undo = deleteLink(*movedLinkId);
            co_await undo;
            undone = true;
        } catch (...) {
        }
    }
    if (undone)
        std::rethrow_exception(failure);
    throw VehicleLinkMoveIncomplete(failure);
}
