#pragma once

#include "core/api/api_client.h"
#include "data/models/conflict_check_result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <optional>

// The one test for double bookings, used by every caller that saves an engagement in a new span (the boards' drops,
// the editor's save, each date of a series duplication). It always asks the service: no cache, no offline answer.
// The client must outlive the check.
class ConflictRepository {
public:
    explicit ConflictRepository(ApiClient& api) : _api(api) {}

    // The asked operators and vehicles that a live link books on another of the company's live engagements
    // overlapping [start, end): an engagement clashes when it starts before end and ends after start, so spans that
    // only touch do not clash; one without an end counts as ending where it starts. excludeEngagementId is the
    // engagement being moved or edited (none for a new one). Ids are sets: repeats are ignored, order is kept.
    QCoro::Task<ConflictCheckResult> checkResourceConflicts(int companyId, std::optional<int> excludeEngagementId,
                                                            QDateTime start, QDateTime end, QList<int> employeeIds,
                                                            QList<int> vehicleIds);

    // The candidate reads for a proposed span: the engagements starting from the day before it to the day after it,
    // and those that started earlier and end after the day before its start.
    static QList<QString> candidateEndpoints(int companyId, const QDateTime& start, const QDateTime& end);

private:
    ApiClient& _api;
};
