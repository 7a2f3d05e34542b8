#include "data/repositories/conflict_repository.h"

#include "core/api/app_exception.h"
#include "data/models/record_json.h"
#include "data/repositories/detail/repository_helper.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

// Candidates and links are many and only a few of their fields matter, so they are read with Qt's parser (answers
// only; bodies keep their key order through nlohmann) and whole records are built just for what the result holds.
QJsonArray jsonList(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw GeneralException(QString::fromUtf8("Risposta del server non valida: ") + error.errorString());
    if (!document.isArray())
        throw GeneralException(QString::fromUtf8("Risposta del server non valida: attesa una lista"));
    return document.array();
}

const QString kMethod = QString::fromUtf8("checkResourceConflicts");

QString limitText() {
    return QString::fromUtf8("&limit=") + QString::number(RepositoryHelper::kRowLimit);
}

// A list read of the check: an answer cut at the row limit would hide clashes, so it fails instead.
QJsonArray fullList(const QByteArray& body) {
    QJsonArray rows = jsonList(body);
    RepositoryHelper::checkLimit(kMethod, rows.size());
    return rows;
}

QJsonObject objectOf(const QJsonValue& value) {
    if (!value.isObject())
        throw GeneralException(QString::fromUtf8("Risposta del server non valida: atteso un oggetto"));
    return value.toObject();
}

int intOf(const QJsonObject& row, const QString& key) {
    const QJsonValue value = row.value(key);
    if (!value.isDouble())
        throw GeneralException(
            QString::fromUtf8("Risposta del server non valida: %1 manca o non è un numero").arg(key));
    return int(value.toDouble());
}

// Read as the records read them: absent or null is none, a text must be a date-time.
std::optional<QDateTime> dateOf(const QJsonObject& row, const QString& key) {
    const QJsonValue value = row.value(key);
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    if (!value.isString())
        throw GeneralException(QString::fromUtf8("Risposta del server non valida: %1 non è una data").arg(key));
    const QString text = value.toString();
    // The form the service stores ("2024-05-10T10:00:00.000", local) is read directly; any other goes through
    // the records' own parser.
    if (text.size() == 23 && text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':' &&
        text[16] == u':' && text[19] == u'.') {
        bool ok = true;
        const auto number = [&](int from, int length) {
            int result = 0;
            for (int i = from; i < from + length; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    ok = false;
                result = result * 10 + (c - u'0');
            }
            return result;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (ok && date.isValid() && time.isValid()) {
            // A wall time that the clock skips is left to the records' parser, which has its rule for it.
            const QDateTime local(date, time, Qt::LocalTime);
            if (local.isValid() && local.time() == time && local.date() == date)
                return local;
        }
    }
    return RecordJson::dateTimeFromText(text);
}

bool deletedOf(const QJsonObject& row, const QString& key) {
    const QJsonValue value = row.value(key);
    return value.isDouble() && value.toDouble() == 1.0;
}

Engagement engagementOf(const QJsonObject& row) {
    const QByteArray text = QJsonDocument(row).toJson(QJsonDocument::Compact);
    return Engagement::fromJson(RepositoryHelper::Row::parse(text.begin(), text.end()));
}

struct Candidate {
    int id = 0;
    QJsonObject row;
};

struct Booking {
    int engagementId = 0;
    int resourceId = 0;
};

QList<Booking> bookings(const QByteArray& body, const QString& prefix, const QString& resourceKey) {
    QList<Booking> list;
    const QJsonArray rows = fullList(body);
    list.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject row = objectOf(value);
        // Asked for live links only; one that still says it is deleted books nothing.
        if (deletedOf(row, prefix + QString::fromUtf8("_ISDELETED")))
            continue;
        list.append(Booking{intOf(row, prefix + QString::fromUtf8("_ID_EN01")), intOf(row, resourceKey)});
    }
    return list;
}

template <class Record> QList<Record> records(const QByteArray& body) {
    const RepositoryHelper::Row rows = RepositoryHelper::decodeList(body);
    RepositoryHelper::checkLimit(kMethod, qsizetype(rows.size()));
    QList<Record> list;
    list.reserve(qsizetype(rows.size()));
    for (const auto& row : rows)
        list.append(Record::fromJson(row));
    return list;
}

// Each busy resource once, where its first link puts it, with the engagement of its last link, so that only the
// engagements that end up in the result are built.
QList<Booking> picks(const QList<Booking>& links, const QSet<int>& busy, const QHash<int, QJsonObject>& clashing) {
    QList<Booking> chosen;
    QHash<int, qsizetype> places;
    for (const Booking& link : links) {
        if (!busy.contains(link.resourceId) || !clashing.contains(link.engagementId))
            continue;
        const auto place = places.constFind(link.resourceId);
        if (place != places.constEnd()) {
            chosen[*place].engagementId = link.engagementId;
            continue;
        }
        places.insert(link.resourceId, chosen.size());
        chosen.append(link);
    }
    return chosen;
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
                             lastDay.toString(QString::fromUtf8("yyyy-MM-dd")) + limitText();
    // Engagements that started before the window and may still run into the span. An end bound is needed for
    // them, so those without an end (which cannot reach back into the span) are left to the window read.
    const QString earlier =
        company + QString::fromUtf8("&EN01_DATE_INI_between=1900-01-01,") +
        firstDay.addDays(-1).toString(QString::fromUtf8("yyyy-MM-dd")) + QString::fromUtf8("&EN01_DATE_END_gt=") +
        start.addSecs(-oneDay).toLocalTime().toString(QString::fromUtf8("yyyy-MM-dd HH:mm:ss")) + limitText();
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
    QList<QByteArray> bodies;
    {
        std::vector<QCoro::Task<QByteArray>> reads;
        for (const QString& endpoint : endpoints)
            reads.push_back(api.getBytes(endpoint));
        std::exception_ptr failure;
        for (auto& read : reads) {
            try {
                const QByteArray body = co_await read;
                bodies.append(body);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    const QString iniKey = QString::fromUtf8("EN01_DATE_INI");
    const QString endKey = QString::fromUtf8("EN01_DATE_END");
    const QString idKey = QString::fromUtf8("EN01_ID");
    const QString deletedKey = QString::fromUtf8("EN01_ISDELETED");
    QList<Candidate> clashing;
    QSet<int> seen;
    for (const QByteArray& body : bodies) {
        const QJsonArray rows = fullList(body);
        for (const QJsonValue& value : rows) {
            const QJsonObject row = objectOf(value);
            const int id = intOf(row, idKey);
            if (seen.contains(id))
                continue;
            seen.insert(id);
            if (excludeEngagementId && id == *excludeEngagementId)
                continue;
            const std::optional<QDateTime> ini = dateOf(row, iniKey);
            if (!ini || deletedOf(row, deletedKey))
                continue;
            const QDateTime candidateEnd = dateOf(row, endKey).value_or(*ini);
            if (*ini < end && candidateEnd > start)
                clashing.append(Candidate{id, row});
        }
    }
    if (clashing.isEmpty())
        co_return ConflictCheckResult{};

    QList<int> clashingIds;
    QHash<int, QJsonObject> clashingRows;
    for (const Candidate& candidate : clashing) {
        clashingIds.append(candidate.id);
        clashingRows.insert(candidate.id, candidate.row);
    }
    QHash<int, Engagement> engagementsById; // built when first needed
    const auto engagementFor = [&](int id) {
        auto built = engagementsById.constFind(id);
        if (built == engagementsById.constEnd())
            built = engagementsById.insert(id, engagementOf(clashingRows.value(id)));
        return *built;
    };

    const QString ids = joined(clashingIds);
    QByteArray employeeLinksBody;
    QByteArray vehicleLinksBody;
    {
        const QString employeeLinksEndpoint = QString::fromUtf8("LK01_LINKS_EN01_EM01?LK01_ID_EN01_in=") + ids +
                                              QString::fromUtf8("&LK01_ISDELETED=0") + limitText();
        const QString vehicleLinksEndpoint = QString::fromUtf8("LK02_LINKS_EN01_VE01?LK02_ID_EN01_in=") + ids +
                                             QString::fromUtf8("&LK02_ISDELETED=0") + limitText();
        auto employeeLinksRead = api.getBytes(employeeLinksEndpoint);
        auto vehicleLinksRead = api.getBytes(vehicleLinksEndpoint);
        std::exception_ptr failure;
        try {
            const QByteArray body = co_await employeeLinksRead;
            employeeLinksBody = body;
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            const QByteArray body = co_await vehicleLinksRead;
            vehicleLinksBody = body;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
    }
    const QList<Booking> employeeLinks =
        bookings(employeeLinksBody, QString::fromUtf8("LK01"), QString::fromUtf8("LK01_ID_EM01"));
    const QList<Booking> vehicleLinks =
        bookings(vehicleLinksBody, QString::fromUtf8("LK02"), QString::fromUtf8("LK02_ID_VE01"));

    QSet<int> bookedEmployees;
    for (const auto& link : employeeLinks)
        bookedEmployees.insert(link.resourceId);
    QSet<int> bookedVehicles;
    for (const auto& link : vehicleLinks)
        bookedVehicles.insert(link.resourceId);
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
        const QString endpoint = QString::fromUtf8("EM01_EMPLOYEES?EM01_ID_in=") + joined(busyEmployees) + limitText();
        auto read = api.getBytes(endpoint);
        const QByteArray body = co_await read;
        for (Employee& employee : records<Employee>(body))
            employees.insert(employee.id, std::move(employee));
        QSet<int> found;
        for (auto it = employees.cbegin(); it != employees.cend(); ++it)
            if (busy.contains(it.key()))
                found.insert(it.key());
        for (const Booking& pick : picks(employeeLinks, found, clashingRows))
            employeeConflicts.append({employees.value(pick.resourceId), engagementFor(pick.engagementId)});
    }

    QList<ConflictCheckResult::VehicleConflict> vehicleConflicts;
    if (!busyVehicles.isEmpty()) {
        const QSet<int> busy(busyVehicles.begin(), busyVehicles.end());
        QHash<int, Vehicle> vehicles;
        const QString endpoint = QString::fromUtf8("VE01_VEHICLES?VE01_ID_in=") + joined(busyVehicles) + limitText();
        auto read = api.getBytes(endpoint);
        const QByteArray body = co_await read;
        for (Vehicle& vehicle : records<Vehicle>(body))
            vehicles.insert(vehicle.id, std::move(vehicle));
        QSet<int> found;
        for (auto it = vehicles.cbegin(); it != vehicles.cend(); ++it)
            if (busy.contains(it.key()))
                found.insert(it.key());
        for (const Booking& pick : picks(vehicleLinks, found, clashingRows))
            vehicleConflicts.append({vehicles.value(pick.resourceId), engagementFor(pick.engagementId)});
    }
    co_return ConflictCheckResult(std::move(employeeConflicts), std::move(vehicleConflicts));
}
