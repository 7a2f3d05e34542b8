#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/engagement.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

// The pages' road to the engagements (EN01): reads online first, written through into the cache table
// EN01_ENGAGEMENTS and answered from it when the service cannot be asked. Writes go to the service, and what it
// acknowledged goes to the cache too (the answered row; a deleted engagement leaves it).
//
// The client and the cache must outlive every operation started on the repository.
class EngagementRepository {
public:
    static inline const QString resource = QStringLiteral("EN01_ENGAGEMENTS");

    EngagementRepository(ApiClient& api, DatabaseHelper& db) : _api(api), _db(db) {}

    // Told the ids of the rows of the service's answer, in its order, as soon as the answer is in and before its
    // records are made: what depends on the ids alone can be asked for meanwhile. The records' ids may still differ
    // (a row that does not build sends the read to the cache): the caller compares.
    using IdsAnswered = std::function<void(QList<int> ids)>;

    // The company's engagements whose start lies in the window (whole days online, the last one the day before an
    // end at midnight; from the start's instant up to the end day's 23:59:59 offline). Identical reads still running
    // share one request and its outcome (a read that joins another is not told its ids). Never fails: the worst
    // outcome is an empty list.
    QCoro::Task<QList<Engagement>> getEngagementsByCompany(int companyId,
                                                           std::optional<QDateTime> startDate = std::nullopt,
                                                           std::optional<QDateTime> endDate = std::nullopt,
                                                           IdsAnswered idsAnswered = {});
    QCoro::Task<QList<Engagement>> getEngagementsByIds(QList<int> ids, int companyId);
    QCoro::Task<QList<Engagement>> getEngagementsByDuplicateId(int companyId, int duplicateId);
    // Offline without a cached row it fails with the online read's error.
    QCoro::Task<Engagement> getEngagementById(int id);

    QCoro::Task<Engagement> createEngagement(Engagement engagement, CreateKeys keys = CreateKeys());
    QCoro::Task<Engagement> updateEngagement(Engagement engagement);
    // The engagement alone: its links are EngagementChanger's to take first.
    QCoro::Task<> deleteEngagement(int id);

    // The dashboard's next engagements of the company, snapshot-cached (see UpcomingEngagementsRead).
    QCoro::Task<QList<Engagement>> getUpcomingEngagements(int companyId);

    // "<company>_<start ms>_<end ms>_null_null", an absent date as "null".
    static QString requestKey(int companyId, const std::optional<QDateTime>& startDate,
                              const std::optional<QDateTime>& endDate);
    // The first moment past the offline window's end: 23:59:59.000 local time on the end's own calendar day.
    static QDateTime lastOfflineMoment(const QDateTime& endDate);
    // The cache condition of the offline company read: the company's live rows; with a window, those with a start
    // on the days the window can take (a superset that the read then cuts exactly: a start from startDate on and before
    // lastOfflineMoment).
    static void offlineWindowQuery(int companyId, const std::optional<QDateTime>& startDate,
                                   const std::optional<QDateTime>& endDate, QString& where, QVariantList& arguments);

private:
    struct PendingRead;
    struct PendingAwaiter;

    QCoro::Task<QList<Engagement>> _getEngagementsByCompanyImplementation(int companyId,
                                                                          std::optional<QDateTime> startDate,
                                                                          std::optional<QDateTime> endDate,
                                                                          IdsAnswered idsAnswered);
    // The service's answer, written through; every failure raised.
    QCoro::Task<QList<Engagement>> _onlineEngagementsByCompany(QString endpoint, IdsAnswered idsAnswered);
    // The cache's rows of the window; a failure is printed and gives the empty list.
    QCoro::Task<QList<Engagement>> _offlineEngagementsByCompany(int companyId, std::optional<QDateTime> startDate,
                                                                std::optional<QDateTime> endDate);
    QCoro::Task<QList<Engagement>> _cachedEngagementsByCompany(int companyId, std::optional<QDateTime> startDate,
                                                               std::optional<QDateTime> endDate);

    static QHash<QString, std::shared_ptr<PendingRead>>& _activeRequests();

    ApiClient& _api;
    DatabaseHelper& _db;
};
