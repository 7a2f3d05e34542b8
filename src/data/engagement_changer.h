#pragma once

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/database/database_helper.h"
#include "data/engagement_change_result.h"
#include "data/models/conflict_check_result.h"
#include "data/models/engagement.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the editor's form holds when an engagement is saved or copied: the texts as typed, the span and the chosen
// resources.
struct EngagementDraft {
    QString title;
    QString destinationName;
    QString destinationPhone;
    QString address;
    QString maps;
    QString note;
    // As the form holds it: "#" and six digits, or empty.
    QString colorText;
    QDateTime start;
    QDateTime end;
    QList<int> employeeIds;
    QList<int> vehicleIds;

    // The stored colour text: "&h00" and the six digits; the default colour for an empty or malformed text.
    static QString storedColor(const QString& colorText);
};

// A save that failed after it had created a new engagement it could not take back: the engagement stands under
// createdId, so the editor becomes its editor and a retry puts its links right.
class EngagementCreatedException : public AppException {
public:
    EngagementCreatedException(QString message, Engagement created)
        : AppException(std::move(message)), _created(std::move(created)) {}
    QString toString() const override { return message(); }
    const Engagement& created() const { return _created; }

private:
    Engagement _created;
};

// The one owner of the writes of an engagement and its operator and vehicle links. Every change is checked for
// double bookings first; a board's move ends in one EngagementChangeResult, the editor's writes raise their failure.
// Several writes that belong together are taken back when a later one fails. The client and the cache must outlive
// every task started on the changer.
class EngagementChanger {
public:
    // The company is the one whose engagements the editor's writes check and create; a move carries its own.
    EngagementChanger(ApiClient& api, DatabaseHelper& db, int companyId = 0)
        : _api(api), _db(db), _companyId(companyId) {}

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
        // The names the board shows for the two resources, for the account of a move that stopped half-way.
        QString sourceName;
        QString targetName;
    };

    // The engagement is read again first, so the move changes only its two dates and keeps whatever was changed
    // since the board loaded it. A failed link move writes the old dates back; when the failure leaves the
    // engagement otherwise than before the move, the result's storedText says how it stands.
    QCoro::Task<EngagementChangeResult> moveEngagement(Move move);

    // The start on the target day at the old start's hour and minute, and the end after the exact old length.
    static std::pair<QDateTime, QDateTime> movedSpan(const QDateTime& start, const QDateTime& end,
                                                     const QDate& targetDay);

    // ---- the editor's writes: the save with the series carry-over, the duplication into a series and the
    // deletion. A write that leaves things half done takes back what it made where it can.

    // The clash check of a span for the chosen resources, leaving one engagement out.
    QCoro::Task<ConflictCheckResult> checkConflicts(std::optional<int> excludeId, QDateTime start, QDateTime end,
                                                    QList<int> employeeIds, QList<int> vehicleIds);

    // Creates the engagement (no loaded one) or updates the loaded one, then brings its links in line with the
    // draft. A new engagement whose links fail is deleted again; when that fails too, EngagementCreatedException.
    // Answers the engagement as it now stands.
    QCoro::Task<Engagement> saveEngagement(EngagementDraft draft, std::optional<Engagement> loaded);

    struct CarryOver {
        int updated = 0;
        // Members left alone because the carried-over span or resources clash, by their day.
        QList<QDate> skippedDays;
    };
    // Carries the draft's times, texts, colour and resources over to every other member of the series, each on its
    // own day; a member that would clash is skipped.
    QCoro::Task<CarryOver> carryOverToSeries(EngagementDraft draft, Engagement edited);

    // The span of a copy on a day: the draft's clock times, an end before the start moving to the next day.
    static std::pair<QDateTime, QDateTime> copySpan(const EngagementDraft& draft, const QDate& day);

    // The clash check of a copy of the draft on the day, over the span it would be written with.
    QCoro::Task<ConflictCheckResult> checkCopy(EngagementDraft draft, QDate day);
    // Makes one copy of the draft on the day in the given series, with its links; a copy whose links fail is
    // deleted again (when that fails too, EngagementCreatedException). Answers the created engagement.
    QCoro::Task<Engagement> createCopy(EngagementDraft draft, QDate day, int seriesId);
    // Marks the source as its series' master (its own id as series id); answers the updated engagement.
    QCoro::Task<Engagement> markAsMaster(Engagement source);

    // Deletes one engagement with its links, or every engagement of the series.
    QCoro::Task<> deleteEngagement(int id);
    QCoro::Task<int> deleteSeries(int seriesId);

    // A series id of an engagement: absent or 0 is none.
    static std::optional<int> seriesOf(const Engagement& engagement);

    // One sentence on how a half-done move left the engagement: on both resources or on the source, at the old or
    // the new time.
    static QString halfMoveText(const Move& move, const QString& title, bool onBoth,
                                const std::optional<QDateTime>& newStart);

private:
    QCoro::Task<> _moveLink(Move move);
    // A record of the company that the service has yet to number, with the changes applied.
    Engagement _newRecord(const Engagement::Changes& changes) const;
    // Creates the record, then its links; a record whose links fail is deleted again, and when that fails too
    // EngagementCreatedException carries the record that stands.
    QCoro::Task<Engagement> _createWithLinks(Engagement record, QList<int> employeeIds, QList<int> vehicleIds);
    QCoro::Task<> _syncLinks(int engagementId, QList<int> employeeIds, QList<int> vehicleIds, bool readExisting);

    ApiClient& _api;
    DatabaseHelper& _db;
    int _companyId;
};
