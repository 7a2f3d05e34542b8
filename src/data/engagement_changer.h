#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/engagement_change_result.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>

// The one owner of the writes of an engagement and its operator and vehicle links. Every change is checked for
// double bookings first and ends in one EngagementChangeResult; several writes that belong together are taken back
// when a later one fails. The client and the cache must outlive every task started on the changer.
class EngagementChanger {
public:
    EngagementChanger(ApiClient& api, DatabaseHelper& db) : _api(api), _db(db) {}

    // A board's drop: the engagement to the target day (same clock time, minutes precision, same exact length) and,
    // when the target resource is another one, from the source resource to the target.
    struct Move {
        enum class Resource { vehicle, employee };
        Resource resource = Resource::vehicle;
        int companyId = 0;
        int engagementId = 0;
        QDate targetDay;
        int sourceResourceId = 0;
        int targetResourceId = 0;
    };

    // The engagement is read again first, so the move changes only its two dates and keeps whatever was changed
    // since the board loaded it. A failed link move writes the old dates back.
    QCoro::Task<EngagementChangeResult> moveEngagement(Move move);

    // The start on the target day at the old start's hour and minute, and the end after the exact old length.
    static std::pair<QDateTime, QDateTime> movedSpan(const QDateTime& start, const QDateTime& end,
                                                     const QDate& targetDay);

private:
    QCoro::Task<> _moveLink(Move move);

    ApiClient& _api;
    DatabaseHelper& _db;
};
