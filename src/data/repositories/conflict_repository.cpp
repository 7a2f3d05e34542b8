#include "data/repositories/conflict_repository.h"

#include "core/api/app_exception.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/repositories/repository_helper.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <exception>

namespace {

constexpr qint64 oneDay = 86400;

QList<int> distinct(const QList<int>& ids) {
    QList<int> result;
    QSet<int> seen;
    for (int id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            result.append(id);
        }
    return result;
}

QString joined(const QList<int>& ids) {
    QStringList texts;
    texts.reserve(ids.size());
    for (int id : ids)
        texts << QString::number(id);
    return texts.join(QLatin1Char(','));
}

template <class Record> QList<Record> records(const QString& body) {
    const RepositoryHelper::Row rows = RepositoryHelper::decodeList(body);
    QList<Record> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        list.append(Record::fromJson(row));
    return list;
}

// Keeps the place of a resource's first entry and the engagement of its last.
template <class Conflict, class Resource>
void setEntry(QList<Conflict>& entries, QHash<int, qsizetype>& places, const Resource& resource,
              const Engagement& engagement) {
    const auto place = places.constFind(resource.id);
    if (place != places.constEnd()) {
        entries[*place].engagement = engagement;
        return;
    }
    places.insert(resource.id, entries.size());
    entries.append(Conflict{resource, engagement});
}

} // namespace

QList<QString> ConflictRepository::candidateEndpoints(int companyId, const QDateTime& start, const QDateTime& end) {
    const QString company = QString::fromUtf8("EN01_ENGAGEMENTS?EN01_ID_CM01=") + QString::number(companyId) +
                            QString::fromUtf8("&EN01_ISDELETED=0");
    // A day of margin on every bound keeps the window sound whatever zone the stored texts were written in; the
    // exact test is made on the records.
    const QDate firstDay = start.addSecs(-oneDay).toLocalTime().date();
    const QDate lastDay = end.addSecs(oneDay).toLocalTime().date();
    const QString inWindow = company + QString::fromUtf8("&EN01_DATE_INI_between=") +
                             firstDay.toString(QString::fromUtf8("yyyy-MM-dd")) + QLatin1Char(',') +
                             lastDay.toString(QString::fromUtf8("yyyy-MM-dd")) + QString::fromUtf8("&limit=9999");
    // Engagements that started before the window and may still run into the span. An end bound is needed for
    // them, so those without an end (which cannot reach back into the span) are left to the window read.
    const QString earlier = company + QString::fromUtf8("&EN01_DATE_INI_between=1900-01-01,") +
                            firstDay.addDays(-1).toString(QString::fromUtf8("yyyy-MM-dd")) +
                            QString::fromUtf8("&EN01_DATE_END_gt=") +
                            start.addSecs(-oneDay).toLocalTime().toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss")) +
                            QString::fromUtf8("&limit=9999");
    return {inWindow, earlier};
}

QCoro::Task<ConflictCheckResult>
ConflictRepository::checkResourceConflicts(int companyId, std::optional<int> excludeEngagementId, QDateTime start,
                                           QDateTime end, QList<int> employeeIds, QList<int> vehicleIds) {
    const QList<int> askedEmployees = distinct(employeeIds);
    const QList<int> askedVehicles = distinct(vehicleIds);
    if (askedEmployees.isEmpty() && askedVehicles.isEmpty())
        co_return ConflictCheckResult{};
    if (!start.isValid() || !end.isValid())
        throw GeneralException(QString::fromUtf8("Date dell'intervento non valide"));

    ApiClient& api = _api;
    const QList<QString> endpoints = candidateEndpoints(companyId, start, end);
    QList<QString> bodies;
    {
        std::vector<QCoro::Task<QString>> reads;
        for (const QString& endpoint : endpoints)
            reads.push_back(api.get(endpoint));
        std::exception_ptr failure;
        for (auto& read : reads) {
            try {
                const QString body = co_await read;
                bodies.append(body);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    QList<Engagement> clashing;
    QSet<int> seen;
    for (const QString& body : bodies) {
        for (Engagement& candidate : records<Engagement>(body)) {
            if (seen.contains(candidate.id))
                continue;
            seen.insert(candidate.id);
            if (excludeEngagementId && candidate.id == *excludeEngagementId)
                continue;
            if (!candidate.dateIni || candidate.isDeleted.value_or(false))
                continue;
            const QDateTime candidateEnd = candidate.dateEnd.value_or(*candidate.dateIni);
            if (*candidate.dateIni < end && candidateEnd > start)
                clashing.append(std::move(candidate));
        }
    }
    if (clashing.isEmpty())
        co_return ConflictCheckResult{};

    QList<int> clashingIds;
    QHash<int, Engagement> engagementsById;
    for (const Engagement& engagement : clashing) {
        clashingIds.append(engagement.id);
        engagementsById.insert(engagement.id, engagement);
    }
    const QString ids = joined(clashingIds);
    QString employeeLinksBody;
    QString vehicleLinksBody;
    {
        auto employeeLinksRead = api.get(QString::fromUtf8("LK01_LINKS_EN01_EM01?LK01_ID_EN01_in=") + ids +
                                         QString::fromUtf8("&LK01_ISDELETED=0&limit=9999"));
        auto vehicleLinksRead = api.get(QString::fromUtf8("LK02_LINKS_EN01_VE01?LK02_ID_EN01_in=") + ids +
                                        QString::fromUtf8("&LK02_ISDELETED=0&limit=9999"));
        std::exception_ptr failure;
        try {
            const QString body = co_await employeeLinksRead;
            employeeLinksBody = body;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            const QString body = co_await vehicleLinksRead;
            vehicleLinksBody = body;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    QList<LinkEngagementEmployee> employeeLinks = records<LinkEngagementEmployee>(employeeLinksBody);
    QList<LinkEngagementVehicle> vehicleLinks = records<LinkEngagementVehicle>(vehicleLinksBody);
    // The service is asked for live links only; one that still says it is deleted books nothing.
    employeeLinks.removeIf([](const LinkEngagementEmployee& link) { return link.isDeleted.value_or(false); });
    vehicleLinks.removeIf([](const LinkEngagementVehicle& link) { return link.isDeleted.value_or(false); });

    QSet<int> bookedEmployees;
    for (const auto& link : employeeLinks)
        bookedEmployees.insert(link.employeeId);
    QSet<int> bookedVehicles;
    for (const auto& link : vehicleLinks)
        bookedVehicles.insert(link.vehicleId);
    QList<int> busyEmployees;
    for (int id : askedEmployees)
        if (bookedEmployees.contains(id))
            busyEmployees.append(id);
    QList<int> busyVehicles;
    for (int id : askedVehicles)
        if (bookedVehicles.contains(id))
            busyVehicles.append(id);

    QList<ConflictCheckResult::EmployeeConflict> employeeConflicts;
    if (!busyEmployees.isEmpty()) {
        const QSet<int> busy(busyEmployees.begin(), busyEmployees.end());
        QHash<int, Employee> employees;
        const QString endpoint =
            QString::fromUtf8("EM01_EMPLOYEES?EM01_ID_in=") + joined(busyEmployees) + QString::fromUtf8("&limit=9999");
        auto read = api.get(endpoint);
        const QString body = co_await read;
        for (Employee& employee : records<Employee>(body))
            employees.insert(employee.id, std::move(employee));
        QHash<int, qsizetype> places;
        for (const auto& link : employeeLinks) {
            if (!busy.contains(link.employeeId))
                continue;
            const auto employee = employees.constFind(link.employeeId);
            const auto engagement = engagementsById.constFind(link.engagementId);
            if (employee != employees.constEnd() && engagement != engagementsById.constEnd())
                setEntry(employeeConflicts, places, *employee, *engagement);
        }
    }

    QList<ConflictCheckResult::VehicleConflict> vehicleConflicts;
    if (!busyVehicles.isEmpty()) {
        const QSet<int> busy(busyVehicles.begin(), busyVehicles.end());
        QHash<int, Vehicle> vehicles;
        const QString endpoint =
            QString::fromUtf8("VE01_VEHICLES?VE01_ID_in=") + joined(busyVehicles) + QString::fromUtf8("&limit=9999");
        auto read = api.get(endpoint);
        const QString body = co_await read;
        for (Vehicle& vehicle : records<Vehicle>(body))
            vehicles.insert(vehicle.id, std::move(vehicle));
        QHash<int, qsizetype> places;
        for (const auto& link : vehicleLinks) {
            if (!busy.contains(link.vehicleId))
                continue;
            const auto vehicle = vehicles.constFind(link.vehicleId);
            const auto engagement = engagementsById.constFind(link.engagementId);
            if (vehicle != vehicles.constEnd() && engagement != engagementsById.constEnd())
                setEntry(vehicleConflicts, places, *vehicle, *engagement);
        }
    }
    co_return ConflictCheckResult(std::move(employeeConflicts), std::move(vehicleConflicts));
}
