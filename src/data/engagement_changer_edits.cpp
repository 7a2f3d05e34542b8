/*
 * Saves, copies and deletes engagements together with their operator and vehicle links, one at a
 * time or over a series. The public methods wrap a private step method that notes each write in a
 * shared result and raises its failure, which then ends up in that result. Saving and carrying
 * over bring the links in line through _syncLinks; new engagements and copies go through
 * _createWithLinks, which falls back on _deleteWithLinks when the links fail. Link writes of one
 * engagement run together, while the engagements of a series are handled one after another, each
 * checked for clashes right before it is written.
 */
#include "data/engagement_changer.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/utils/task_group.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/repositories/conflict_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"

#include <QDebug>

#include <exception>
#include <memory>
#include <vector>

namespace {

// Seconds and milliseconds are cut, so that spans built from the form's times meet on whole
// minutes: 08:30:45 becomes 08:30:00 local time.
QDateTime at(const QDate& day, const QTime& time) {
    return QDateTime(day, QTime(time.hour(), time.minute(), 0, 0), Qt::LocalTime);
}

using Write = EngagementChangeResult::Write;

// A new link of the engagement to one resource (the member is the resource's id field).
template <class Link> Link linkTo(int companyId, int engagementId, int Link::*resource, int resourceId) {
    Link link;
    link.companyId = companyId;
    link.engagementId = engagementId;
    // The pointer to member lets one template fill employeeId or vehicleId, whichever the link
    // type has.
    link.*resource = resourceId;
    return link;
}

// Link writes that run together and to their end, each noted with the kind it writes, so that the result can tell
// which of them stand.
struct LinkWrites {
    // The two lists run in parallel: kinds[i] is the kind of requests[i]. The requests are moved
    // out to be awaited while the kinds stay behind for note, so add is the one place that should
    // extend either list.
    std::vector<QCoro::Task<Settled<void>>> requests;
    QList<Write> kinds;

    void add(QCoro::Task<> request, Write kind) {
        // Settling turns a failure into an outcome, so one failed write does not hide how the
        // others ended.
        requests.push_back(settle(std::move(request)));
        kinds << kind;
    }
    // Notes the kinds of the writes that went through in `into`; answers the first failure (in the order they were
    // started), or none.
    std::exception_ptr note(const std::vector<Settled<void>>& outcomes, QList<Write>& into) const {
        // Outcomes must be in the order of the requests. For success, failure A, failure B, the
        // first kind goes into the list and A is returned; B is dropped.
        std::exception_ptr first;
        for (size_t i = 0; i < outcomes.size(); ++i) {
            if (outcomes[i].ok())
                into << kinds[qsizetype(i)];
            else if (!first)
                first = outcomes[i].failure;
        }
        return first;
    }
    // A create for each wanted resource without a link yet.
    template <class Link, class Repository>
    void createMissing(Repository& links, const QList<Link>& have, const QList<int>& wanted, int Link::*resource,
                       int companyId, int engagementId, Write kind, const CreateKeys& keys) {
        // With links to 3 and 5 and 5 and 8 wanted, one create for 8 is added, and deleteUnwanted
        // adds the deletion of 3. The wanted ids are expected to be distinct, because this list
        // holds existing links and does not grow with the creates.
        QList<int> linked;
        for (const Link& link : have)
            linked << link.*resource;
        for (int id : wanted)
            if (!linked.contains(id))
                add(links.createLink(linkTo(companyId, engagementId, resource, id), keys), kind);
    }
    // A deletion for each link to a resource no longer wanted.
    template <class Link, class Repository>
    void deleteUnwanted(Repository& links, const QList<Link>& have, const QList<int>& wanted, int Link::*resource,
                        Write kind) {
        // Goes by link and not by resource, so two links to the same unwanted resource are both
        // deleted. An empty wanted list deletes them all, which is how _deleteWithLinks uses it.
        for (const Link& link : have)
            if (!wanted.contains(link.*resource))
                add(links.deleteLink(link.id), kind);
    }
};

// A created engagement and its links, noted in done from index `since` on, were deleted again.
void takeBackCreation(EngagementChangeResult& result, qsizetype since) {
    // The start index protects the writes of earlier copies, which share the same result during a
    // duplication.
    for (Write write : {Write::engagement, Write::employeeLink, Write::vehicleLink})
        result.takeBack(write, since);
}

// What the form gives an engagement, over the span it is written with.
Engagement::Changes changesOf(const EngagementDraft& draft, const QDateTime& start, const QDateTime& end) {
    // The series id is not among these fields: _carryOver leaves a member's series alone, and
    // _duplicate sets the id itself.
    Engagement::Changes changes;
    changes.title = draft.title;
    changes.dateIni = start;
    changes.dateEnd = end;
    changes.destinationName = draft.destinationName;
    changes.destinationPhone = draft.destinationPhone;
    changes.address = draft.address;
    changes.maps = draft.maps;
    changes.note = draft.note;
    changes.colorEng = EngagementDraft::storedColor(draft.colorText);
    return changes;
}

} // namespace

QString EngagementDraft::storedColor(const QString& colorText) {
    return EngagementColor::storedText(colorText);
}

std::optional<int> EngagementChanger::seriesOf(const Engagement& engagement) {
    // A stored 0 means no series just as an absent value does, so callers need to test the
    // optional alone.
    if (engagement.idDuplicate && *engagement.idDuplicate != 0)
        return engagement.idDuplicate;
    return std::nullopt;
}

std::pair<QDateTime, QDateTime> EngagementChanger::copySpan(const EngagementDraft& draft, const QDate& day) {
    QDateTime start = at(day, draft.start.time());
    QDateTime end = at(day, draft.end.time());
    // The draft's own dates are ignored and just its clock times count. 22:00 to 02:00 copied to
    // the 10th ends at 02:00 on the 10th, before its start, and so moves to the 11th. Equal times
    // stay on the same day as a span of no length.
    if (end < start)
        end = end.addSecs(24 * 3600);
    return {start, end};
}

QCoro::Task<ConflictCheckResult> EngagementChanger::checkConflicts(std::optional<int> excludeId, QDateTime start,
                                                                   QDateTime end, QList<int> employeeIds,
                                                                   QList<int> vehicleIds) {
    ConflictRepository conflicts(_api);
    // The changer's own company is checked, so the editor's methods need a changer built with one;
    // a move brings its own instead.
    const int company = _companyId;
    auto check = conflicts.checkResourceConflicts(company, excludeId, start, end, employeeIds, vehicleIds);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<> EngagementChanger::_syncLinks(int engagementId, QList<int> employeeIds, QList<int> vehicleIds,
                                            bool readExisting, EngagementChangeResult& result) {
    // With readExisting false the lists of present links stay empty, so each wanted resource gets
    // a create and nothing is deleted. That suits an engagement made a moment ago; for one that
    // may have links it would make second ones.
    LinkEngagementEmployeeRepository employeeLinks(_api, _db);
    LinkEngagementVehicleRepository vehicleLinks(_api, _db);
    QList<LinkEngagementEmployee> employeeHave;
    QList<LinkEngagementVehicle> vehicleHave;
    if (readExisting) {
        const int company = _companyId;
        std::optional<QList<int>> ids = QList<int>{engagementId};
        auto employeeRead = employeeLinks.getLinksByCompany(company, ids);
        employeeHave = co_await employeeRead;
        auto vehicleRead = vehicleLinks.getLinksByCompany(company, ids);
        vehicleHave = co_await vehicleRead;
        // What the links are is known now: a create of the action left unknown is either among them or was never
        // made, and one made from here on is a new one (its old key could replay a link since deleted).
        _keys.settleFor(LinkEngagementEmployeeRepository::resource);
        _keys.settleFor(LinkEngagementVehicleRepository::resource);
    }
    const int company = _companyId;
    LinkWrites writes;
    // Creates are added before deletions, but they are all awaited together, so there is no
    // promise that a new link exists before an old one goes. The repositories are locals of this
    // coroutine and stay alive until the last request has ended.
    writes.createMissing(employeeLinks, employeeHave, employeeIds, &LinkEngagementEmployee::employeeId, company,
                         engagementId, Write::employeeLink, _keys);
    writes.createMissing(vehicleLinks, vehicleHave, vehicleIds, &LinkEngagementVehicle::vehicleId, company,
                         engagementId, Write::vehicleLink, _keys);
    writes.deleteUnwanted(employeeLinks, employeeHave, employeeIds, &LinkEngagementEmployee::employeeId,
                          Write::employeeLink);
    writes.deleteUnwanted(vehicleLinks, vehicleHave, vehicleIds, &LinkEngagementVehicle::vehicleId, Write::vehicleLink);
    if (writes.requests.empty())
        co_return;
    auto all = awaitAll(std::move(writes.requests));
    const std::vector<Settled<void>> outcomes = co_await all;
    // The successful writes are noted in done even when another one failed, so a caller can see
    // which links stand after a partial failure.
    if (const std::exception_ptr failure = writes.note(outcomes, result.done))
        std::rethrow_exception(failure);
}

Engagement EngagementChanger::_newRecord(const Engagement::Changes& changes) const {
    Engagement blank;
    // Id 0 marks a record that has no number yet; the real id comes from the record that
    // createEngagement returns.
    blank.id = 0;
    blank.companyId = _companyId;
    blank.isDeleted = false;
    return blank.copyWith(changes);
}

QCoro::Task<> EngagementChanger::_createWithLinks(Engagement record, QList<int> employeeIds, QList<int> vehicleIds,
                                                  EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    // Writes of earlier changes noted in the same result stay.
    const qsizetype since = result.done.size();
    // A failure here passes straight on: nothing has been noted yet and there is no engagement to
    // delete.
    auto create = engagements.createEngagement(record, _keys);
    const Engagement created = co_await create;
    result.done << Write::engagement;
    result.engagement = created;

    const bool readExisting = false;
    // The failure is kept instead of raised, because the clean-up has to be awaited before it goes
    // on to the caller.
    auto sync = settle(_syncLinks(created.id, employeeIds, vehicleIds, readExisting, result));
    const Settled<void> linked = co_await sync;
    if (linked.ok())
        co_return;

    // An engagement without all its links is taken back, so that a retry does not make a second one.
    EngagementChangeResult takeBack;
    // The deletion gets a result of its own; with the caller's, its deletions would be counted as
    // writes of the change. It reads the links afresh and so finds those that were made before the
    // failure.
    auto remove = settle(_deleteWithLinks(created.id, takeBack));
    const Settled<void> removed = co_await remove;
    if (removed.ok()) {
        takeBackCreation(result, since);
        result.engagement.reset();
    } else {
        qWarning().noquote() << "Errore durante l'annullamento dell'intervento creato:"
                             << AppException::describe(removed.failure);
        // The engagement still stands, so result.engagement and the notes in done are left in
        // place beside this second failure.
        result.undoFailure = removed.failure;
    }
    // The caller gets the reason why the links failed, whether or not the take-back worked.
    std::rethrow_exception(linked.failure);
}

QCoro::Task<EngagementChangeResult> EngagementChanger::saveEngagement(EngagementDraft draft,
                                                                      std::optional<Engagement> loaded) {
    auto result = std::make_shared<EngagementChangeResult>();
    auto saving = EngagementChangeResult::concluded(_save(draft, loaded, *result), result);
    EngagementChangeResult saved = co_await saving;
    // The engagement stands (its fields changed, or created and not taken back) although its links did not all go.
    if (saved.failure && saved.count(Write::engagement) > 0) {
        const QString title = draft.title.trimmed();
        const QString engagement =
            title.isEmpty() ? QStringLiteral("L'intervento") : QStringLiteral("L'intervento «%1»").arg(title);
        saved.storedText =
            engagement +
            QStringLiteral(" è stato salvato, ma non tutti i suoi operatori e veicoli sono stati aggiornati.");
    }
    co_return saved;
}

QCoro::Task<> EngagementChanger::_save(EngagementDraft draft, std::optional<Engagement> loaded,
                                       EngagementChangeResult& result) {
    const Engagement::Changes changes = changesOf(draft, draft.start, draft.end);
    if (!loaded) {
        // No clash check is made on this path; a caller that wants one runs checkConflicts before
        // saving.
        Engagement record = _newRecord(changes);
        auto create = _createWithLinks(record, draft.employeeIds, draft.vehicleIds, result);
        co_await create;
        co_return;
    }
    EngagementRepository engagements(_api, _db);
    Engagement changed = loaded->copyWith(changes);
    auto update = engagements.updateEngagement(changed);
    co_await update;
    // Noted before the links are touched: when they fail, the new fields are not written back, and
    // this note is what makes saveEngagement tell the user that the engagement was saved.
    result.done << Write::engagement;
    result.engagement = changed;
    // A loaded engagement may have links already, so they must be read to tell which to add and
    // which to delete.
    const bool readExisting = true;
    auto sync = _syncLinks(changed.id, draft.employeeIds, draft.vehicleIds, readExisting, result);
    co_await sync;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::carryOverToSeries(EngagementDraft draft, Engagement edited) {
    // This method is no coroutine: it returns the task and its locals end with it. The result is
    // therefore shared with the task, which still writes to it; a plain local would be gone by
    // then.
    auto result = std::make_shared<EngagementChangeResult>();
    return EngagementChangeResult::concluded(_carryOver(draft, edited, *result), result);
}

QCoro::Task<> EngagementChanger::_carryOver(EngagementDraft draft, Engagement edited, EngagementChangeResult& result) {
    const std::optional<int> series = seriesOf(edited);
    // An engagement outside a series has no other members, so the change ends with no write and no
    // failure.
    if (!series)
        co_return;
    EngagementRepository engagements(_api, _db);
    const int company = _companyId;
    const int seriesId = *series;
    auto read = engagements.getEngagementsByDuplicateId(company, seriesId);
    const QList<Engagement> members = co_await read;

    for (const Engagement& member : members) {
        // The edited engagement belongs to the series it is read from, and its own save has its
        // own path.
        if (member.id == edited.id)
            continue;
        // A member without a start has no day of its own and takes the draft's.
        const QDate day = member.dateIni ? member.dateIni->date() : draft.start.date();
        QDateTime start = at(day, draft.start.time());
        // The member keeps the edited engagement's whole-day offset between start and end.
        const qint64 dayOffset = draft.start.date().daysTo(draft.end.date());
        // A draft from Monday 22:00 to Tuesday 02:00 has an offset of 1, so a member on the 10th
        // runs from 22:00 on the 10th to 02:00 on the 11th. Unlike copySpan, this also keeps spans
        // of several days.
        QDateTime end = at(day.addDays(dayOffset), draft.end.time());
        std::optional<int> self = member.id;
        // The member is left out of its own check, or its present booking would clash with the new
        // one. Checking inside the loop also lets it see the members already written.
        auto check = checkConflicts(self, start, end, draft.employeeIds, draft.vehicleIds);
        const ConflictCheckResult clash = co_await check;
        if (clash.hasConflicts()) {
            result.skippedDays << day;
            continue;
        }
        Engagement changed = member.copyWith(changesOf(draft, start, end));
        auto update = engagements.updateEngagement(changed);
        // A failure from here on ends the loop. Members already written keep their new values and
        // stay counted in done.
        co_await update;
        result.done << Write::engagement;
        const bool readExisting = true;
        auto sync = _syncLinks(member.id, draft.employeeIds, draft.vehicleIds, readExisting, result);
        co_await sync;
    }
}

QCoro::Task<ConflictCheckResult> EngagementChanger::checkCopy(EngagementDraft draft, QDate day) {
    const auto span = copySpan(draft, day);
    // A copy has no id yet, so nothing is left out of the check and the source engagement counts
    // as a booking like the others.
    std::optional<int> none;
    auto check = checkConflicts(none, span.first, span.second, draft.employeeIds, draft.vehicleIds);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::duplicate(EngagementDraft draft, QList<QDate> days, int seriesId,
                                                                 std::optional<Engagement> unmarkedSource) {
    auto result = std::make_shared<EngagementChangeResult>();
    return EngagementChangeResult::concluded(_duplicate(draft, days, seriesId, unmarkedSource, *result), result);
}

QCoro::Task<> EngagementChanger::_duplicate(EngagementDraft draft, QList<QDate> days, int seriesId,
                                            std::optional<Engagement> unmarkedSource, EngagementChangeResult& result) {
    for (const QDate& day : days) {
        // The day may have been booked since it was offered: check it again just before its copy.
        auto check = checkCopy(draft, day);
        const ConflictCheckResult clash = co_await check;
        if (clash.hasConflicts()) {
            result.skippedDays << day;
            continue;
        }
        // Must be the same span that checkCopy used, otherwise the day would be checked for one
        // time and written with another.
        const auto span = copySpan(draft, day);
        Engagement::Changes changes = changesOf(draft, span.first, span.second);
        changes.idDuplicate = seriesId;
        Engagement record = _newRecord(changes);
        // The result's engagement is the source as marked, not the copy.
        const std::optional<Engagement> marked = result.engagement;
        const qsizetype since = result.done.size();
        // Kept as an outcome so that result.engagement can be set back to the marked source before
        // a failure leaves the loop.
        auto copy = settle(_createWithLinks(record, draft.employeeIds, draft.vehicleIds, result));
        const Settled<void> copied = co_await copy;
        // Read before the next line overwrites it, since the copy's id is needed for a possible
        // take-back.
        const std::optional<Engagement> made = result.engagement;
        result.engagement = marked;
        // Raises the copy's failure, if there was one. Past this point the copy exists, so made
        // holds a value.
        copied.get();
        if (!unmarkedSource)
            continue;
        const Engagement source = *unmarkedSource;
        // Cleared so that later copies do not mark the source again. When every day is skipped
        // this is not reached and the source stays unmarked.
        unmarkedSource.reset();
        const int copyId = made->id;
        auto mark = _markAsMaster(source, copyId, since, result);
        co_await mark;
    }
}

QCoro::Task<> EngagementChanger::_markAsMaster(Engagement source, int firstCopyId, qsizetype copyWrites,
                                               EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    Engagement::Changes changes;
    // The copies carry the seriesId given to duplicate, while the source gets its own id. For an
    // unmarked source the two must be equal: source 42 needs copies made with series id 42.
    changes.idDuplicate = source.id;
    Engagement master = source.copyWith(changes);
    auto update = settle(engagements.updateEngagement(master));
    const Settled<Engagement> updated = co_await update;
    if (updated.ok()) {
        // Noted as a kind of its own, so three copies and a marked source still count as three
        // engagements.
        result.done << Write::seriesMaster;
        result.engagement = master;
        co_return;
    }
    // A copy whose source does not name the series would stand in a series of its own.
    EngagementChangeResult takeBack;
    auto remove = settle(_deleteWithLinks(firstCopyId, takeBack));
    const Settled<void> removed = co_await remove;
    // Here the failed take-back replaces the failure of the marking, unlike in _createWithLinks:
    // what the caller must learn is that a copy now stands without its master.
    if (!removed.ok()) {
        result.undoFailure = removed.failure;
        std::rethrow_exception(removed.failure);
    }
    // Both the copy and its links are gone, so their notes are dropped from done before the
    // failure of the marking is raised.
    takeBackCreation(result, copyWrites);
    std::rethrow_exception(updated.failure);
}

QCoro::Task<EngagementChangeResult> EngagementChanger::deleteEngagement(int id) {
    auto result = std::make_shared<EngagementChangeResult>();
    return EngagementChangeResult::concluded(_deleteWithLinks(id, *result), result);
}

QCoro::Task<> EngagementChanger::_deleteWithLinks(int id, EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    auto read = engagements.getEngagementById(id);
    const Engagement engagement = co_await read;
    result.engagement = engagement;
    // The company comes from the engagement that was read and not from the changer, so the links
    // are looked up where the engagement belongs.
    const int companyId = engagement.companyId;

    LinkEngagementEmployeeRepository employeeLinks(_api, _db);
    LinkEngagementVehicleRepository vehicleLinks(_api, _db);
    const std::optional<QList<int>> only = QList<int>{id};
    auto operatorsRead = employeeLinks.getLinksByCompany(companyId, only);
    const QList<LinkEngagementEmployee> operators = co_await operatorsRead;
    auto vehiclesRead = vehicleLinks.getLinksByCompany(companyId, only);
    const QList<LinkEngagementVehicle> vehicles = co_await vehiclesRead;

    // All deletions run to their end; the first failure (in the order they were started) is the one reported.
    const QList<int> none;
    // Operators are added first and vehicles after them. The restore below finds each outcome by
    // that order, so the two calls must not be swapped on their own.
    LinkWrites deletions;
    deletions.deleteUnwanted(employeeLinks, operators, none, &LinkEngagementEmployee::employeeId, Write::employeeLink);
    deletions.deleteUnwanted(vehicleLinks, vehicles, none, &LinkEngagementVehicle::vehicleId, Write::vehicleLink);
    auto allDeletions = awaitAll(std::move(deletions.requests));
    const std::vector<Settled<void>> deleted = co_await allDeletions;
    std::exception_ptr failure = deletions.note(deleted, result.done);
    // The engagement is deleted only once all its links are gone; if one link deletion fails, the
    // engagement itself is not touched.
    if (!failure) {
        auto removal = settle(engagements.deleteEngagement(id));
        const Settled<void> removed = co_await removal;
        if (removed.ok()) {
            result.done << Write::engagement;
            result.engagement.reset();
            co_return;
        }
        failure = removed.failure;
    }

    // The engagement stays: give it back the links already gone, so that it is left as it was.
    LinkWrites restores;
    // Only links whose deletion went through are made again; the others are still there. The new
    // ones are fresh records with the same company, engagement and resource, and do not take over
    // the old link's id.
    for (qsizetype i = 0; i < operators.size(); ++i)
        if (deleted[size_t(i)].ok())
            restores.add(employeeLinks.createLink(linkTo(operators[i].companyId, operators[i].engagementId,
                                                         &LinkEngagementEmployee::employeeId, operators[i].employeeId),
                                                  _keys),
                         Write::employeeLink);
    // Vehicle outcomes follow those of the operators: with 2 operators, the vehicle at index 1 is
    // found at position 3.
    for (qsizetype i = 0; i < vehicles.size(); ++i)
        if (deleted[size_t(operators.size() + i)].ok())
            restores.add(vehicleLinks.createLink(linkTo(vehicles[i].companyId, vehicles[i].engagementId,
                                                        &LinkEngagementVehicle::vehicleId, vehicles[i].vehicleId),
                                                 _keys),
                         Write::vehicleLink);
    auto allRestores = awaitAll(std::move(restores.requests));
    const std::vector<Settled<void>> restoreOutcomes = co_await allRestores;
    QList<Write> putBack;
    if (const std::exception_ptr restoreFailure = restores.note(restoreOutcomes, putBack))
        result.undoFailure = restoreFailure;
    // A link put back no longer counts as done. Just one entry of its kind is removed each time,
    // so the deletions noted for earlier members of a series keep their count.
    for (Write write : putBack) {
        result.done.removeOne(write);
        result.undone << write;
    }
    // Three links deleted and two put back leave one lost. With none lost the engagement is as it
    // was, and the first failure is passed on unchanged; otherwise a new one says how many links
    // are missing and why the deletion stopped.
    const qsizetype lost = qsizetype(restoreOutcomes.size()) - putBack.size();
    if (lost == 0)
        std::rethrow_exception(failure);
    throw GeneralException(QString::fromUtf8("L'intervento %1 non è stato eliminato, ma %2 collegamenti a operatori o "
                                             "veicoli sono stati rimossi e non è stato possibile ripristinarli: %3")
                               .arg(id)
                               .arg(lost)
                               .arg(AppException::describe(failure)));
}

QCoro::Task<EngagementChangeResult> EngagementChanger::deleteSeries(int seriesId) {
    auto result = std::make_shared<EngagementChangeResult>();
    return EngagementChangeResult::concluded(_deleteSeries(seriesId, *result), result);
}

// The members are read once and deleted in turn into the same result, so its counts add up over
// the series. The first failure stops the loop: members already deleted stay deleted, and
// result.engagement is then the member that could not go, if it could be read.
QCoro::Task<> EngagementChanger::_deleteSeries(int seriesId, EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    const int company = _companyId;
    auto read = engagements.getEngagementsByDuplicateId(company, seriesId);
    const QList<Engagement> members = co_await read;
    for (const Engagement& member : members) {
        const int id = member.id;
        auto remove = _deleteWithLinks(id, result);
        co_await remove;
    }
}
