#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/engagement_change_result.h"
#include "data/models/conflict_check_result.h"
#include "data/models/engagement.h"
#include "data/models/link_engagement_vehicle.h"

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

// The one owner of the writes of an engagement and its operator and vehicle links. Every change is checked for
// double bookings first and ends in one EngagementChangeResult, which carries its failure instead of raising it.
// Several writes that belong together are taken back when a later one fails. The client and the cache must outlive
// every task started on the changer.
class EngagementChanger {
public:
    // The company is the one whose engagements the editor's writes check and create; a move carries its own. The
    // keys are those of the user action the changer serves (a save and its retries, a drop and its retries): a
    // create whose outcome stayed unknown goes out again under its key.
    EngagementChanger(ApiClient& api, DatabaseHelper& db, int companyId = 0, CreateKeys keys = CreateKeys())
        : _api(api), _db(db), _companyId(companyId), _keys(std::move(keys)) {}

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
    // draft. A new engagement whose links fail is deleted again; when that fails too it stands and is the result's
    // engagement, with the take-back's failure as undoFailure. The result's engagement is the one saved. A failed save
    // that leaves the engagement saved (changed, or created and not taken back) says so in the result's storedText.
    QCoro::Task<EngagementChangeResult> saveEngagement(EngagementDraft draft, std::optional<Engagement> loaded);

    // Carries the draft's times, texts, colour and resources over to every other member of the series, each on its
    // own day; a member that would clash is skipped and its day is in the result's skippedDays. The members written
    // are the result's count(Write::engagement).
    QCoro::Task<EngagementChangeResult> carryOverToSeries(EngagementDraft draft, Engagement edited);

    // The span of a copy on a day: the draft's clock times, an end before the start moving to the next day.
    static std::pair<QDateTime, QDateTime> copySpan(const EngagementDraft& draft, const QDate& day);

    // The clash check of a copy of the draft on the day, over the span it would be written with.
    QCoro::Task<ConflictCheckResult> checkCopy(EngagementDraft draft, QDate day);
    // Makes a copy of the draft on each day in the given series, each with its links, after checking the day again:
    // a day booked meanwhile is skipped and in the result's skippedDays. A copy whose links fail is deleted again
    // (as a new engagement's save) and ends the duplication. The copies that stand are the result's
    // count(Write::engagement). An unmarkedSource (an engagement in no series yet) is marked as the series' master
    // after the first copy and is then the result's engagement; when it cannot be marked, that copy is taken back,
    // and when that fails too the copy stands and the take-back's failure is the result's failure.
    QCoro::Task<EngagementChangeResult> duplicate(EngagementDraft draft, QList<QDate> days, int seriesId,
                                                  std::optional<Engagement> unmarkedSource);

    // Deletes the engagement's operator and vehicle links, then the engagement. When a step fails the links already
    // deleted are put back; only when that is impossible too does the failure say that the engagement lost links.
    QCoro::Task<EngagementChangeResult> deleteEngagement(int id);
    // Deletes every engagement of the series, each as deleteEngagement does; the result's count(Write::engagement)
    // is how many went.
    QCoro::Task<EngagementChangeResult> deleteSeries(int seriesId);

    // A series id of an engagement: absent or 0 is none.
    static std::optional<int> seriesOf(const Engagement& engagement);

    // One sentence on how a half-done move left the engagement: on both resources or on the source, at the old or
    // the new time.
    static QString halfMoveText(const Move& move, const QString& title, bool onBoth,
                                const std::optional<QDateTime>& newStart);

private:
    // The steps of each change: they note their writes in the result and raise their failure.
    QCoro::Task<> _move(Move move, EngagementChangeResult& result, std::optional<Engagement>& before);
    // The link from the source resource to the target. A vehicle's new link is made before the old one (among the
    // links given) goes, and taken back when the old one stays; when that fails too, VehicleLinkMoveIncomplete.
    QCoro::Task<> _moveLink(Move move, QList<LinkEngagementVehicle> vehicleLinks, EngagementChangeResult& result);
    QCoro::Task<> _save(EngagementDraft draft, std::optional<Engagement> loaded, EngagementChangeResult& result);
    QCoro::Task<> _carryOver(EngagementDraft draft, Engagement edited, EngagementChangeResult& result);
    // A record of the company that the service has yet to number, with the changes applied.
    Engagement _newRecord(const Engagement::Changes& changes) const;
    // Creates the record, then its links; a record whose links fail is deleted again, and when that fails too
    // it stands as the result's engagement.
    QCoro::Task<> _createWithLinks(Engagement record, QList<int> employeeIds, QList<int> vehicleIds,
                                   EngagementChangeResult& result);
    QCoro::Task<> _syncLinks(int engagementId, QList<int> employeeIds, QList<int> vehicleIds, bool readExisting,
                             EngagementChangeResult& result);
    QCoro::Task<> _duplicate(EngagementDraft draft, QList<QDate> days, int seriesId,
                             std::optional<Engagement> unmarkedSource, EngagementChangeResult& result);
    // Marks the source as its series' master (its own id as series id); when that fails, the first copy, whose
    // writes start at index copyWrites of the result's done, is taken back: it would stand outside the series.
    QCoro::Task<> _markAsMaster(Engagement source, int firstCopyId, qsizetype copyWrites,
                                EngagementChangeResult& result);
    QCoro::Task<> _deleteWithLinks(int id, EngagementChangeResult& result);
    QCoro::Task<> _deleteSeries(int seriesId, EngagementChangeResult& result);

    ApiClient& _api;
    DatabaseHelper& _db;
    int _companyId;
    CreateKeys _keys;
};
