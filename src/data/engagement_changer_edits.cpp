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

} // namespace

QString EngagementDraft::storedColor(const QString& colorText) {
    QString text = colorText;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.replace(hash, 1, QStringLiteral("&h00"));
    return text;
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

QCoro::Task<Engagement> EngagementChanger::saveEngagement(EngagementDraft draft, std::optional<Engagement> loaded) {
    EngagementRepository engagements(_api, _db);
    const QString color = EngagementDraft::storedColor(draft.colorText);
    if (loaded) {
        Engagement::Changes changes;
        changes.title = draft.title;
        changes.dateIni = draft.start;
        changes.dateEnd = draft.end;
        changes.destinationName = draft.destinationName;
        changes.destinationPhone = draft.destinationPhone;
        changes.address = draft.address;
        changes.maps = draft.maps;
        changes.note = draft.note;
        changes.colorEng = color;
        Engagement changed = loaded->copyWith(changes);
        auto update = engagements.updateEngagement(changed);
        co_await update;
        auto sync = _syncLinks(changed.id, draft.employeeIds, draft.vehicleIds, true);
        co_await sync;
        co_return changed;
    }

    Engagement record;
    record.id = 0;
    record.companyId = _companyId;
    record.title = draft.title;
    record.dateIni = draft.start;
    record.dateEnd = draft.end;
    record.destinationName = draft.destinationName;
    record.destinationPhone = draft.destinationPhone;
    record.address = draft.address;
    record.maps = draft.maps;
    record.note = draft.note;
    record.isDeleted = false;
    record.colorEng = color;
    auto create = engagements.createEngagement(record);
    Engagement created = co_await create;

    std::exception_ptr linkFailure;
    try {
        auto sync = _syncLinks(created.id, draft.employeeIds, draft.vehicleIds, false);
        co_await sync;
    } catch (...) {
        linkFailure = std::current_exception();
    }
    if (!linkFailure)
        co_return created;

    // A new engagement without all its links is taken back, so that a retry does not make a second one.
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

    const QString color = EngagementDraft::storedColor(draft.colorText);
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
        Engagement::Changes changes;
        changes.title = draft.title;
        changes.dateIni = start;
        changes.dateEnd = end;
        changes.destinationName = draft.destinationName;
        changes.destinationPhone = draft.destinationPhone;
        changes.address = draft.address;
        changes.maps = draft.maps;
        changes.note = draft.note;
        changes.colorEng = color;
        Engagement changed = member.copyWith(changes);
        auto update = engagements.updateEngagement(changed);
        co_await update;
        auto sync = _syncLinks(member.id, draft.employeeIds, draft.vehicleIds, true);
        co_await sync;
        ++outcome.updated;
    }
    co_return outcome;
}

QCoro::Task<Engagement> EngagementChanger::createCopy(EngagementDraft draft, QDate day, int seriesId) {
    EngagementRepository engagements(_api, _db);
    const auto span = copySpan(draft, day);
    Engagement record;
    record.id = 0;
    record.companyId = _companyId;
    record.title = draft.title;
    record.dateIni = span.first;
    record.dateEnd = span.second;
    record.destinationName = draft.destinationName;
    record.destinationPhone = draft.destinationPhone;
    record.address = draft.address;
    record.maps = draft.maps;
    record.note = draft.note;
    record.isDeleted = false;
    record.colorEng = EngagementDraft::storedColor(draft.colorText);
    record.idDuplicate = seriesId;
    auto create = engagements.createEngagement(record);
    Engagement created = co_await create;

    std::exception_ptr linkFailure;
    try {
        auto sync = _syncLinks(created.id, draft.employeeIds, draft.vehicleIds, false);
        co_await sync;
    } catch (...) {
        linkFailure = std::current_exception();
    }
    if (!linkFailure)
        co_return created;
    // A copy without its links is no copy: take it back (its failure is only printed; the link's is reported).
    try {
        auto remove = engagements.deleteEngagement(created.id);
        co_await remove;
    } catch (...) {
        qWarning().noquote() << "Errore durante l'annullamento della copia:"
                             << AppException::describe(std::current_exception());
    }
    std::rethrow_exception(linkFailure);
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
