#include "data/engagement_changer.h"

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/repositories/conflict_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"

#include <QDebug>

#include <exception>
#include <vector>

namespace {

QDateTime at(const QDate& day, const QTime& time) {
    return QDateTime(day, QTime(time.hour(), time.minute(), 0, 0), Qt::LocalTime);
}

// What the form gives an engagement, over the span it is written with.
Engagement::Changes changesOf(const EngagementDraft& draft, const QDateTime& start, const QDateTime& end) {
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
    if (engagement.idDuplicate && *engagement.idDuplicate != 0)
        return engagement.idDuplicate;
    return std::nullopt;
}

std::pair<QDateTime, QDateTime> EngagementChanger::copySpan(const EngagementDraft& draft, const QDate& day) {
    QDateTime start = at(day, draft.start.time());
    QDateTime end = at(day, draft.end.time());
    if (end < start)
        end = end.addSecs(24 * 3600);
    return {start, end};
}

QCoro::Task<ConflictCheckResult> EngagementChanger::checkConflicts(std::optional<int> excludeId, QDateTime start,
                                                                   QDateTime end, QList<int> employeeIds,
                                                                   QList<int> vehicleIds) {
    ConflictRepository conflicts(_api);
    const int company = _companyId;
    auto check = conflicts.checkResourceConflicts(company, excludeId, start, end, employeeIds, vehicleIds);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<> EngagementChanger::_syncLinks(int engagementId, QList<int> employeeIds, QList<int> vehicleIds,
                                            bool readExisting, EngagementChangeResult& result) {
    using Write = EngagementChangeResult::Write;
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
    }
    QList<int> employeeLinked;
    for (const auto& link : employeeHave)
        employeeLinked << link.employeeId;
    QList<int> vehicleLinked;
    for (const auto& link : vehicleHave)
        vehicleLinked << link.vehicleId;

    // All run together and to their end, so the result knows each one's fate.
    std::vector<QCoro::Task<Settled<void>>> requests;
    QList<Write> writes;
    for (int id : employeeIds)
        if (!employeeLinked.contains(id)) {
            LinkEngagementEmployee link;
            link.companyId = _companyId;
            link.engagementId = engagementId;
            link.employeeId = id;
            requests.push_back(settle(employeeLinks.createLink(link)));
            writes << Write::employeeLink;
        }
    for (int id : vehicleIds)
        if (!vehicleLinked.contains(id)) {
            LinkEngagementVehicle link;
            link.companyId = _companyId;
            link.engagementId = engagementId;
            link.vehicleId = id;
            requests.push_back(settle(vehicleLinks.createLink(link)));
            writes << Write::vehicleLink;
        }
    for (const auto& link : employeeHave)
        if (!employeeIds.contains(link.employeeId)) {
            requests.push_back(settle(employeeLinks.deleteLink(link.id)));
            writes << Write::employeeLink;
        }
    for (const auto& link : vehicleHave)
        if (!vehicleIds.contains(link.vehicleId)) {
            requests.push_back(settle(vehicleLinks.deleteLink(link.id)));
            writes << Write::vehicleLink;
        }
    if (requests.empty())
        co_return;
    auto all = awaitAll(std::move(requests));
    const std::vector<Settled<void>> outcomes = co_await all;
    std::exception_ptr first;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].ok())
            result.done << writes[qsizetype(i)];
        else if (!first)
            first = outcomes[i].failure;
    }
    if (first)
        std::rethrow_exception(first);
}

Engagement EngagementChanger::_newRecord(const Engagement::Changes& changes) const {
    Engagement blank;
    blank.id = 0;
    blank.companyId = _companyId;
    blank.isDeleted = false;
    return blank.copyWith(changes);
}

QCoro::Task<> EngagementChanger::_createWithLinks(Engagement record, QList<int> employeeIds, QList<int> vehicleIds,
                                                  EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    auto create = engagements.createEngagement(record);
    const Engagement created = co_await create;
    result.done << EngagementChangeResult::Write::engagement;
    result.engagement = created;

    const bool readExisting = false;
    auto sync = settle(_syncLinks(created.id, employeeIds, vehicleIds, readExisting, result));
    const Settled<void> linked = co_await sync;
    if (linked.ok())
        co_return;

    // An engagement without all its links is taken back, so that a retry does not make a second one.
    EngagementChangeResult takeBack;
    auto remove = settle(_deleteWithLinks(created.id, takeBack));
    const Settled<void> removed = co_await remove;
    if (removed.ok()) {
        result.takeBack(EngagementChangeResult::Write::engagement);
        result.takeBack(EngagementChangeResult::Write::employeeLink);
        result.takeBack(EngagementChangeResult::Write::vehicleLink);
        result.engagement.reset();
    } else {
        qWarning().noquote() << "Errore durante l'annullamento dell'intervento creato:"
                             << AppException::describe(removed.failure);
        result.undoFailure = removed.failure;
    }
    std::rethrow_exception(linked.failure);
}

QCoro::Task<EngagementChangeResult> EngagementChanger::saveEngagement(EngagementDraft draft,
                                                                      std::optional<Engagement> loaded) {
    EngagementChangeResult result;
    auto steps = settle(_save(draft, loaded, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

QCoro::Task<> EngagementChanger::_save(EngagementDraft draft, std::optional<Engagement> loaded,
                                       EngagementChangeResult& result) {
    const Engagement::Changes changes = changesOf(draft, draft.start, draft.end);
    if (!loaded) {
        Engagement record = _newRecord(changes);
        auto create = _createWithLinks(record, draft.employeeIds, draft.vehicleIds, result);
        co_await create;
        co_return;
    }
    EngagementRepository engagements(_api, _db);
    Engagement changed = loaded->copyWith(changes);
    auto update = engagements.updateEngagement(changed);
    co_await update;
    result.done << EngagementChangeResult::Write::engagement;
    result.engagement = changed;
    const bool readExisting = true;
    auto sync = _syncLinks(changed.id, draft.employeeIds, draft.vehicleIds, readExisting, result);
    co_await sync;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::carryOverToSeries(EngagementDraft draft, Engagement edited) {
    EngagementChangeResult result;
    auto steps = settle(_carryOver(draft, edited, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

QCoro::Task<> EngagementChanger::_carryOver(EngagementDraft draft, Engagement edited, EngagementChangeResult& result) {
    const std::optional<int> series = seriesOf(edited);
    if (!series)
        co_return;
    EngagementRepository engagements(_api, _db);
    const int company = _companyId;
    const int seriesId = *series;
    auto read = engagements.getEngagementsByDuplicateId(company, seriesId);
    const QList<Engagement> members = co_await read;

    for (const Engagement& member : members) {
        if (member.id == edited.id)
            continue;
        const QDate day = member.dateIni ? member.dateIni->date() : draft.start.date();
        QDateTime start = at(day, draft.start.time());
        // The member keeps the edited engagement's whole-day offset between start and end.
        const qint64 dayOffset = draft.start.date().daysTo(draft.end.date());
        QDateTime end = at(day.addDays(dayOffset), draft.end.time());
        std::optional<int> self = member.id;
        auto check = checkConflicts(self, start, end, draft.employeeIds, draft.vehicleIds);
        const ConflictCheckResult clash = co_await check;
        if (clash.hasConflicts()) {
            result.skippedDays << day;
            continue;
        }
        Engagement changed = member.copyWith(changesOf(draft, start, end));
        auto update = engagements.updateEngagement(changed);
        co_await update;
        result.done << EngagementChangeResult::Write::engagement;
        const bool readExisting = true;
        auto sync = _syncLinks(member.id, draft.employeeIds, draft.vehicleIds, readExisting, result);
        co_await sync;
    }
}

QCoro::Task<ConflictCheckResult> EngagementChanger::checkCopy(EngagementDraft draft, QDate day) {
    const auto span = copySpan(draft, day);
    std::optional<int> none;
    auto check = checkConflicts(none, span.first, span.second, draft.employeeIds, draft.vehicleIds);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::createCopy(EngagementDraft draft, QDate day, int seriesId) {
    const auto span = copySpan(draft, day);
    Engagement::Changes changes = changesOf(draft, span.first, span.second);
    changes.idDuplicate = seriesId;
    Engagement record = _newRecord(changes);
    EngagementChangeResult result;
    auto steps = settle(_createWithLinks(record, draft.employeeIds, draft.vehicleIds, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::markAsMaster(Engagement source) {
    EngagementChangeResult result;
    auto steps = settle(_markAsMaster(source, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

QCoro::Task<> EngagementChanger::_markAsMaster(Engagement source, EngagementChangeResult& result) {
    EngagementRepository engagements(_api, _db);
    Engagement::Changes changes;
    changes.idDuplicate = source.id;
    Engagement master = source.copyWith(changes);
    auto update = engagements.updateEngagement(master);
    co_await update;
    result.done << EngagementChangeResult::Write::engagement;
    result.engagement = master;
}

QCoro::Task<EngagementChangeResult> EngagementChanger::deleteEngagement(int id) {
    EngagementChangeResult result;
    auto steps = settle(_deleteWithLinks(id, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

QCoro::Task<> EngagementChanger::_deleteWithLinks(int id, EngagementChangeResult& result) {
    using Write = EngagementChangeResult::Write;
    EngagementRepository engagements(_api, _db);
    auto read = engagements.getEngagementById(id);
    const Engagement engagement = co_await read;
    result.engagement = engagement;
    const int companyId = engagement.companyId;

    LinkEngagementEmployeeRepository employeeLinks(_api, _db);
    LinkEngagementVehicleRepository vehicleLinks(_api, _db);
    const std::optional<QList<int>> only = QList<int>{id};
    auto operatorsRead = employeeLinks.getLinksByCompany(companyId, only);
    const QList<LinkEngagementEmployee> operators = co_await operatorsRead;
    auto vehiclesRead = vehicleLinks.getLinksByCompany(companyId, only);
    const QList<LinkEngagementVehicle> vehicles = co_await vehiclesRead;

    // All deletions run to their end; the first failure (in the order they were started) is the one reported.
    std::vector<QCoro::Task<Settled<void>>> deletions;
    deletions.reserve(size_t(operators.size() + vehicles.size()));
    for (const auto& link : operators)
        deletions.push_back(settle(employeeLinks.deleteLink(link.id)));
    for (const auto& link : vehicles)
        deletions.push_back(settle(vehicleLinks.deleteLink(link.id)));
    auto allDeletions = awaitAll(std::move(deletions));
    const std::vector<Settled<void>> deleted = co_await allDeletions;
    std::exception_ptr failure;
    for (size_t i = 0; i < deleted.size(); ++i) {
        if (deleted[i].ok())
            result.done << (qsizetype(i) < operators.size() ? Write::employeeLink : Write::vehicleLink);
        else if (!failure)
            failure = deleted[i].failure;
    }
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
    std::vector<QCoro::Task<Settled<void>>> restores;
    QList<Write> restored;
    for (qsizetype i = 0; i < operators.size(); ++i) {
        if (!deleted[size_t(i)].ok())
            continue;
        LinkEngagementEmployee link;
        link.companyId = operators[i].companyId;
        link.engagementId = operators[i].engagementId;
        link.employeeId = operators[i].employeeId;
        restores.push_back(settle(employeeLinks.createLink(link)));
        restored << Write::employeeLink;
    }
    for (qsizetype i = 0; i < vehicles.size(); ++i) {
        if (!deleted[size_t(operators.size() + i)].ok())
            continue;
        LinkEngagementVehicle link;
        link.companyId = vehicles[i].companyId;
        link.engagementId = vehicles[i].engagementId;
        link.vehicleId = vehicles[i].vehicleId;
        restores.push_back(settle(vehicleLinks.createLink(link)));
        restored << Write::vehicleLink;
    }
    auto allRestores = awaitAll(std::move(restores));
    const std::vector<Settled<void>> restoreOutcomes = co_await allRestores;
    int lost = 0;
    for (size_t i = 0; i < restoreOutcomes.size(); ++i) {
        if (restoreOutcomes[i].ok()) {
            result.done.removeOne(restored[qsizetype(i)]);
            result.undone << restored[qsizetype(i)];
        } else {
            ++lost;
            if (!result.undoFailure)
                result.undoFailure = restoreOutcomes[i].failure;
        }
    }
    if (lost == 0)
        std::rethrow_exception(failure);
    throw GeneralException(QString::fromUtf8("L'intervento %1 non è stato eliminato, ma %2 collegamenti a operatori o "
                                             "veicoli sono stati rimossi e non è stato possibile ripristinarli: %3")
                               .arg(id)
                               .arg(lost)
                               .arg(AppException::describe(failure)));
}

QCoro::Task<EngagementChangeResult> EngagementChanger::deleteSeries(int seriesId) {
    EngagementChangeResult result;
    auto steps = settle(_deleteSeries(seriesId, result));
    const Settled<void> ended = co_await steps;
    _conclude(result, ended.failure);
    co_return result;
}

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
