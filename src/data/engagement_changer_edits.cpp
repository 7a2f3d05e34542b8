#include "data/engagement_changer.h"

#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/repositories/conflict_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"

#include <QDebug>
#include <QHash>

#include <exception>
#include <vector>

namespace {

QDateTime at(const QDate& day, const QTime& time) {
    return QDateTime(day, QTime(time.hour(), time.minute(), 0, 0), Qt::LocalTime);
}

// Awaits every task of the list; the first failure is raised once all have ended.
QCoro::Task<> awaitAll(std::vector<QCoro::Task<>> tasks) {
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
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
                                            bool readExisting) {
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

    std::vector<QCoro::Task<>> requests;
    for (int id : employeeIds)
        if (!employeeLinked.contains(id)) {
            LinkEngagementEmployee link;
            link.companyId = _companyId;
            link.engagementId = engagementId;
            link.employeeId = id;
            requests.push_back(employeeLinks.createLink(link));
        }
    for (int id : vehicleIds)
        if (!vehicleLinked.contains(id)) {
            LinkEngagementVehicle link;
            link.companyId = _companyId;
            link.engagementId = engagementId;
            link.vehicleId = id;
            requests.push_back(vehicleLinks.createLink(link));
        }
    for (const auto& link : employeeHave)
        if (!employeeIds.contains(link.employeeId))
            requests.push_back(employeeLinks.deleteLink(link.id));
    for (const auto& link : vehicleHave)
        if (!vehicleIds.contains(link.vehicleId))
            requests.push_back(vehicleLinks.deleteLink(link.id));
    if (requests.empty())
        co_return;
    auto all = awaitAll(std::move(requests));
    co_await all;
}

Engagement EngagementChanger::_newRecord(const Engagement::Changes& changes) const {
    Engagement blank;
    blank.id = 0;
    blank.companyId = _companyId;
    blank.isDeleted = false;
    return blank.copyWith(changes);
}

QCoro::Task<Engagement> EngagementChanger::_createWithLinks(Engagement record, QList<int> employeeIds,
                                                            QList<int> vehicleIds) {
    EngagementRepository engagements(_api, _db);
    auto create = engagements.createEngagement(record);
    Engagement created = co_await create;

    std::exception_ptr linkFailure;
    try {
        auto sync = _syncLinks(created.id, employeeIds, vehicleIds, false);
        co_await sync;
    } catch (...) {
        linkFailure = std::current_exception();
    }
    if (!linkFailure)
        co_return created;

    // An engagement without all its links is taken back, so that a retry does not make a second one.
    bool removed = false;
    try {
        auto remove = engagements.deleteEngagement(created.id);
        co_await remove;
        removed = true;
    } catch (...) {
        qWarning().noquote() << "Errore durante l'annullamento dell'intervento creato:"
                             << AppException::describe(std::current_exception());
    }
    if (removed)
        std::rethrow_exception(linkFailure);
    throw EngagementCreatedException(AppException::describe(linkFailure), created);
}

QCoro::Task<Engagement> EngagementChanger::saveEngagement(EngagementDraft draft, std::optional<Engagement> loaded) {
    const Engagement::Changes changes = changesOf(draft, draft.start, draft.end);
    if (loaded) {
        EngagementRepository engagements(_api, _db);
        Engagement changed = loaded->copyWith(changes);
        auto update = engagements.updateEngagement(changed);
        co_await update;
        auto sync = _syncLinks(changed.id, draft.employeeIds, draft.vehicleIds, true);
        co_await sync;
        co_return changed;
    }
    Engagement record = _newRecord(changes);
    auto create = _createWithLinks(record, draft.employeeIds, draft.vehicleIds);
    Engagement created = co_await create;
    co_return created;
}

QCoro::Task<EngagementChanger::CarryOver> EngagementChanger::carryOverToSeries(EngagementDraft draft,
                                                                               Engagement edited) {
    CarryOver outcome;
    const std::optional<int> series = seriesOf(edited);
    if (!series)
        co_return outcome;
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
            outcome.skippedDays << day;
            continue;
        }
        Engagement changed = member.copyWith(changesOf(draft, start, end));
        auto update = engagements.updateEngagement(changed);
        co_await update;
        auto sync = _syncLinks(member.id, draft.employeeIds, draft.vehicleIds, true);
        co_await sync;
        ++outcome.updated;
    }
    co_return outcome;
}

QCoro::Task<ConflictCheckResult> EngagementChanger::checkCopy(EngagementDraft draft, QDate day) {
    const auto span = copySpan(draft, day);
    std::optional<int> none;
    auto check = checkConflicts(none, span.first, span.second, draft.employeeIds, draft.vehicleIds);
    auto result = co_await check;
    co_return result;
}

QCoro::Task<Engagement> EngagementChanger::createCopy(EngagementDraft draft, QDate day, int seriesId) {
    const auto span = copySpan(draft, day);
    Engagement::Changes changes = changesOf(draft, span.first, span.second);
    changes.idDuplicate = seriesId;
    Engagement record = _newRecord(changes);
    auto create = _createWithLinks(record, draft.employeeIds, draft.vehicleIds);
    Engagement created = co_await create;
    co_return created;
}

QCoro::Task<Engagement> EngagementChanger::markAsMaster(Engagement source) {
    EngagementRepository engagements(_api, _db);
    Engagement::Changes changes;
    changes.idDuplicate = source.id;
    Engagement master = source.copyWith(changes);
    auto update = engagements.updateEngagement(master);
    co_await update;
    co_return master;
}

QCoro::Task<> EngagementChanger::deleteEngagement(int id) {
    EngagementRepository engagements(_api, _db);
    auto remove = engagements.deleteEngagement(id);
    co_await remove;
}

QCoro::Task<int> EngagementChanger::deleteSeries(int seriesId) {
    EngagementRepository engagements(_api, _db);
    const int company = _companyId;
    auto read = engagements.getEngagementsByDuplicateId(company, seriesId);
    const QList<Engagement> members = co_await read;
    int deleted = 0;
    for (const Engagement& member : members) {
        const int id = member.id;
        auto remove = engagements.deleteEngagement(id);
        co_await remove;
        ++deleted;
    }
    co_return deleted;
}
