/*
 * Reads, writes and logs in operators through the web service, with the local database as a cache
 * for offline use. The list, single and login reads ask the service first and fall back on the
 * cache; create and update send to the service and then queue the answered row for the cache. An
 * online login stores a local hash with the cached row, and an offline login checks the password
 * against it. A password change, a deletion or a refused login clears that hash. Employee records
 * reach callers without a password, and the order in which cache writes are queued matters.
 */
#include "data/repositories/employee_repository.h"
#include "data/repositories/detail/expiration_reads.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/services/installation_settings.h"
#include "core/utils/password_hasher.h"
#include "core/utils/task_group.h"
#include "data/models/record_json.h"
#include "data/repositories/detail/calendar_links.h"
#include "data/repositories/detail/record_images.h"
#include "data/repositories/detail/repository_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kEmployeeResource = QStringLiteral("EM01_EMPLOYEES");
const QString kEmployeeFolder = QStringLiteral("employees");
// Built from the two strings above. Globals of one source file are initialised from top to bottom,
// so those strings must stay before this line and before kEmployeeTable.
const RecordImages::Owner kEmployeeOwner{kEmployeeResource, kEmployeeFolder, QStringLiteral("EM01")};
const QString kLabel = QStringLiteral("l'operatore");
const QString kLoginView = QStringLiteral("VIEW_LOGIN_DETAILS");
constexpr const char* kPassword = "EM01_PASSWORD";
const CacheTable kEmployeeTable{kEmployeeResource, QStringLiteral("EM01_ID")};

QString byId(int id) {
    return kEmployeeResource + QLatin1Char('/') + QString::number(id);
}

// Works on its own copy, so a caller that still needs the original keeps it. Each path that builds
// an Employee from JSON here passes through this function before the record is handed out.
Employee withoutPassword(Employee record) {
    record.password = std::nullopt;
    return record;
}

// An operator of the service's answer: the hash the service never sends is not read from it either.
struct AnsweredEmployee {
    // The record type given to the list decoder, which needs a factory for a raw answer row and
    // one for parsed JSON. Both must leave the password out.
    Employee record;
    static AnsweredEmployee fromRow(const AnswerRow& row) { return {Employee::fromRowWithoutPassword(row)}; }
    static AnsweredEmployee fromJson(const nlohmann::ordered_json& json) {
        nlohmann::ordered_json row = json;
        // Erasing by key throws on a JSON value that is not an object, so any other value goes on
        // unchanged to Employee::fromJson.
        if (row.is_object())
            row.erase(kPassword);
        return {withoutPassword(Employee::fromJson(row))};
    }
};

// An operator as the offline list gives it: without the local hash.
Employee cachedEmployee(const nlohmann::ordered_json& row) {
    return withoutPassword(Employee::fromJson(row));
}

// Puts the phone in the form the phone queries search for. A missing or null phone is left as it
// is, so an update does not gain a field it did not have.
void cleanPhoneOf(nlohmann::ordered_json& body) {
    const auto it = body.find("EM01_MOBILE_PHONE");
    if (it != body.end() && it->is_string())
        *it = EmployeeRepository::cleanPhone(QString::fromStdString(it->get<std::string>())).toStdString();
}

// The two flags are tested differently: the row must be positively active, while the deleted flag
// only has to be something other than true. A missing key is read as null in both cases.
bool canLogIn(const nlohmann::ordered_json& row) {
    return boolFromInt(row.value("EM01_ISACTIVE", nlohmann::ordered_json())) == true &&
           boolFromInt(row.value("EM01_ISDELETED", nlohmann::ordered_json())) != true;
}

// The local hash rides along with the cache's copy of an operator who can log in; a deleted or inactive one's goes.
// Carried over on the cache's worker, in the write's own transaction, so that no page waits for the cache and no
// hash stored or cleared by a write queued before is undone.
DatabaseHelper::KeptColumn keptHash() {
    return {QString::fromLatin1(kPassword), QStringLiteral("EM01_ID"), &canLogIn};
}

// A missing key, a null and a value that is not a string all count as no hash.
std::optional<QString> storedHash(const nlohmann::ordered_json& row) {
    const auto it = row.find(kPassword);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

// Keeps addresses, not copies. The client, the database and this repository must outlive every
// task started here, since the coroutines use them again after they resume.
EmployeeRepository::EmployeeRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

// Adds each character's code to the key character at the same position, writes the sum with at
// least three digits and encodes the digits as Base64. A space (32) over a key character '0' (48)
// gives 80, written "080", which becomes "MDgw". The same password and key give the same text each
// time, which the login queries rely on because they send it as a value to match.
QString EmployeeRepository::encryptPassword(const QString& password) {
    // The repetition sets the longest password accepted: a key of 10 characters covers 70, and a
    // 71st character (index 70) throws instead of being encoded without a key.
    const QString key = InstallationSettings::instance().scramblerKey.repeated(7);
    QString digits;
    for (qsizetype i = 0; i < password.size(); ++i) {
        if (i >= key.size())
            throw GeneralException(QStringLiteral("Errore nella cifratura della password: ") +
                                   QStringLiteral("indice %1 oltre la chiave di %2 caratteri").arg(i).arg(key.size()));
        // A sum of 1000 or more keeps all its digits.
        digits += QStringLiteral("%1").arg(password[i].unicode() + key[i].unicode(), 3, 10, QLatin1Char('0'));
    }
    return QString::fromLatin1(digits.toUtf8().toBase64());
}

// Removes white space, hyphens and round brackets and keeps everything else, a leading plus
// included: "+39 (333) 12-34" becomes "+393331234". Writes and searches both use it, so a number
// matches however it was typed.
QString EmployeeRepository::cleanPhone(const QString& mobileNumber) {
    static const QRegularExpression noise(QStringLiteral("[\\s\\-\\(\\)]"));
    return QString(mobileNumber).remove(noise);
}

// The service's row carries no local hash, so storing it alone would lose the one in the cache;
// keptHash tells the store to carry it over.
void EmployeeRepository::_cacheWritten(Row row) {
    CacheMirror::store(*_db, kEmployeeTable, std::move(row), keptHash());
}

// Clears the hash of the cached rows that match the condition and leaves their other columns
// alone. The change is queued, so a caller goes on before it is done.
void EmployeeRepository::_forgetPasswords(QString where, QVariantList arguments) {
    // The brackets keep a condition containing OR from escaping the hash test added after it.
    const QString withHash = QStringLiteral("(") + where + QStringLiteral(") AND EM01_PASSWORD IS NOT NULL");
    Row changes = Row::object();
    changes[kPassword] = nullptr;
    _db->updateColumnsLater(kEmployeeResource, withHash, std::move(arguments), std::move(changes),
                            CacheMirror::failureLine(kEmployeeResource));
}

void EmployeeRepository::_forgetPassword(int id) {
    const QString where = QStringLiteral("EM01_ID = ?");
    const QVariantList arguments{id};
    _forgetPasswords(where, arguments);
}

// Tries the service and falls back on the cached rows, with the company, active and calendar
// choices passed to both. The calendar is not part of the request: it is applied to the answer
// afterwards.
QCoro::Task<QList<Employee>> EmployeeRepository::getEmployeesByCompany(int companyId, std::optional<int> calendarId,
                                                                       bool showOnlyActive) {
    const QString company = QString::number(companyId);
    QString endpoint = kEmployeeResource + QStringLiteral("?EM01_ID_CM01=") + company +
                       QStringLiteral("&EM01_ISDELETED=0&EM01_HIDDEN=0&EM01_ISADMIN_in=0,1");
    if (showOnlyActive)
        endpoint += QStringLiteral("&EM01_ISACTIVE=1");
    endpoint += QStringLiteral("&order_by=EM01_POSITION ASC&limit=") + QString::number(RepositoryHelper::rowLimit());

    const CalendarLinks::CachedList offline{
        kEmployeeResource,
        QStringLiteral("EM01"),
        QStringLiteral("EM01_ID_CM01 = ? AND EM01_ISDELETED = 0 AND EM01_HIDDEN = 0"),
        companyId,
        showOnlyActive,
        calendarId,
        QStringLiteral("Errore API getEmployeesByCompany, tento recupero offline: ")};
    // Cached rows may hold the local hash, so withoutPassword is passed along to take it out of
    // the offline records.
    auto read =
        CalendarLinks::orCached(*_db, _answeredEmployees(endpoint, companyId, calendarId), offline, &withoutPassword);
    QList<Employee> records = co_await read;
    co_return records;
}

QCoro::Task<QList<Employee>> EmployeeRepository::_answeredEmployees(QString endpoint, int companyId,
                                                                    std::optional<int> calendarId) {
    // The calendar links do not depend on the operators' answer: both reads start at once. The links are awaited on
    // every path, since they run on this repository's client; once the operators' read failed, they are not used and
    // their failure is not printed.
    auto request = settle(_api->getBytes(endpoint));
    auto linksRead = CalendarLinks::readByOwner(*_api, CalendarLinks::employees, companyId);
    Settled<QByteArray> answered = co_await request;
    // Decoded and built off the UI thread while the links are still under way, its limit checked before the hashes
    // of operators missing from the answer are forgotten.
    auto decoding =
        RepositoryHelper::decodedRecordsInPlace<AnsweredEmployee>(answered, QStringLiteral("getEmployeesByCompany"));
    CalendarLinks::Owned owned = co_await linksRead;
    RepositoryHelper::DecodedRecords<AnsweredEmployee> decoded = co_await decoding;
    // Thrown only now, after both reads have ended. From here on the answer is known to be good,
    // so nothing below clears a hash or writes the cache because of a failed read.
    if (decoded.failure)
        std::rethrow_exception(decoded.failure);
    // Failed links do not fail the list: the operators are still returned, and forList then has
    // only the record's own calendarId to work from.
    if (owned.failure)
        RepositoryHelper::print(QStringLiteral("Errore nel recupero dei link calendari (LK03): ") +
                                AppException::describe(owned.failure));
    QList<Employee> records;
    records.reserve(decoded.records.size());
    for (AnsweredEmployee& answer : decoded.records) {
        Employee& record = records.emplace_back(std::move(answer.record));
        record.calendarIds = CalendarLinks::forList(owned.links.value(record.id), record.calendarId);
    }
    // An operator of the company that the service no longer lists takes its local hash with its row.
    QString vanished = QStringLiteral("EM01_ID_CM01 = ? AND EM01_PASSWORD IS NOT NULL");
    QVariantList vanishedArguments{companyId};
    if (!records.isEmpty()) {
        for (const Employee& record : std::as_const(records))
            vanishedArguments << record.id;
        vanished += QStringLiteral(" AND EM01_ID NOT IN (") + RepositoryHelper::placeholders(records.size()) + u')';
    }
    // Queued in one transaction, in the order of the calls, with the local hashes carried over there: the board does
    // not wait for the cache, a read queued after this one sees these rows, and a disk that refuses them (or cannot
    // give the hashes) does not hide the answer.
    _db->replaceRowsLater(kEmployeeResource, vanished, vanishedArguments, *answered.value,
                          QStringLiteral("Errore caching getEmployeesByCompany: "), keptHash());
    // The calendar filter comes last on purpose. Applied earlier, it would make the operators of
    // other calendars look vanished, and their local hashes would be cleared.
    co_return CalendarLinks::inCalendar(std::move(records), calendarId);
}

// Both routes drop the password: _answeredEmployee does it for the service's row, cachedEmployee
// for the cached one.
QCoro::Task<Employee> EmployeeRepository::getEmployeeById(int id) {
    const CalendarLinks::CachedRow offline{QStringLiteral("getEmployeeById"), kEmployeeResource,
                                           QStringLiteral("EM01_ID")};
    auto read = CalendarLinks::orCachedRow(*_api, *_db, CalendarLinks::employees, _answeredEmployee(id), offline, id,
                                           &cachedEmployee);
    Employee record = co_await read;
    co_return record;
}

QCoro::Task<Employee> EmployeeRepository::_answeredEmployee(int id) {
    const QString endpoint = byId(id);
    auto request = _api->get(endpoint);
    const QString body = co_await request;
    Row row = RepositoryHelper::decodeRow(body);
    // The record is built before the row is moved into the cache write, which leaves the row
    // unusable.
    Employee record = withoutPassword(Employee::fromJson(row));
    // The cache's copy keeps the local hash; a cache that cannot take it is printed, and the answer stands.
    _cacheWritten(std::move(row));
    co_return record;
}

// Creates the operator first and links its calendars second, because the links need the record
// that the service answered with. If linking fails, the operator already exists on the service and
// its row is already queued for the cache; the caller sees the failure.
QCoro::Task<Employee> EmployeeRepository::createEmployee(Employee record, QString password, CreateKeys keys) {
    Row body = record.toJson();
    // Replaces whatever password the record carried, so only the separate argument counts.
    body[kPassword] = encryptPassword(password).toStdString();
    // A new operator has no id yet; the one used from here on comes from the answer.
    body.erase("EM01_ID");
    cleanPhoneOf(body);
    auto request = _api->post(kEmployeeResource, body, keys);
    auto stored = _stored(std::move(request));
    const Employee created = co_await stored;
    auto linking = CalendarLinks::linked(*_api, CalendarLinks::employees, created, record.calendarIds, keys);
    Employee employee = co_await linking;
    co_return employee;
}

// An empty password means "leave it unchanged": the field is taken out of the body, so a value
// left in the record is not sent either.
QCoro::Task<Employee> EmployeeRepository::updateEmployee(Employee record, QString password, CreateKeys keys) {
    Row body = record.toJson();
    if (password.isEmpty())
        body.erase(kPassword);
    else
        body[kPassword] = encryptPassword(password).toStdString();
    cleanPhoneOf(body);
    const QString endpoint = byId(record.id);
    auto request = _api->put(endpoint, body);
    auto stored = _stored(std::move(request));
    const Employee updated = co_await stored;
    // The local hash was of the old password.
    if (!password.isEmpty())
        _forgetPassword(record.id);
    auto linking = CalendarLinks::linked(*_api, CalendarLinks::employees, updated, record.calendarIds, keys);
    Employee employee = co_await linking;
    co_return employee;
}

// Shared end of create and update: awaits a request already under way, builds the record from the
// answered row and queues that row for the cache. The caller gets the values the service answered
// with, not the ones it sent. A failed request throws before the cache is touched.
QCoro::Task<Employee> EmployeeRepository::_stored(QCoro::Task<QString> write) {
    const QString answer = co_await write;
    const Row row = RepositoryHelper::decodeRow(answer);
    Employee written = withoutPassword(Employee::fromJson(row));
    _cacheWritten(row);
    co_return written;
}

QCoro::Task<> EmployeeRepository::softDeleteEmployee(int id, std::optional<QString> imageExtension) {
    const QString label = kLabel;
    auto deletion = RecordImages::softDelete(*_api, *_db, kEmployeeOwner, id, std::move(imageExtension), label);
    co_await deletion;
    // Reached only when the deletion succeeded; after a failed one the operator can still log in
    // offline.
    _forgetPassword(id);
}

QCoro::Task<> EmployeeRepository::deleteEmployeeImage(int id, QString imageExtension) {
    return RecordImages::deleteImage(*_api, *_db, kEmployeeOwner, id, std::move(imageExtension),
                                     RecordImages::Removal::BestEffort);
}

QCoro::Task<> EmployeeRepository::changeEmployeeImage(int id, QString imageFile, CreateKeys keys) {
    return RecordImages::changeImage(*_api, *_db, kEmployeeOwner, id, std::move(imageFile), std::move(keys));
}

QCoro::Task<> EmployeeRepository::updateEmployeePosition(int id, double position) {
    return RecordImages::updatePosition(*_api, *_db, kEmployeeOwner, id, position);
}

// Deleted operators do not count, inactive ones do. One row is enough to answer, hence the limit.
// A failed request throws and must not be taken for "number is free".
QCoro::Task<bool> EmployeeRepository::checkIfPhoneExists(QString mobileNumber) {
    const ApiClient::QueryParameters query{{QStringLiteral("EM01_MOBILE_PHONE"), cleanPhone(mobileNumber)},
                                           {QStringLiteral("EM01_ISDELETED"), 0},
                                           {QStringLiteral("limit"), 1}};
    auto request = _api->get(kEmployeeResource, query);
    const QString body = co_await request;
    const Row rows = RepositoryHelper::decodeList(body);
    co_return !rows.empty();
}

// Online only: a failed request reaches the caller, with no fallback on the cache. Wrong
// credentials give an empty list instead.
QCoro::Task<QList<LoginDetails>> EmployeeRepository::loginWithDetails(QString mobileNumber, QString password) {
    if (password.isEmpty())
        co_return QList<LoginDetails>(); // no account opens without a password
    const ApiClient::QueryParameters query{{QStringLiteral("EM01_MOBILE_PHONE"), cleanPhone(mobileNumber)},
                                           {QStringLiteral("EM01_PASSWORD"), encryptPassword(password)},
                                           {QStringLiteral("EM01_ISACTIVE"), 1}};
    auto request = _api->get(kLoginView, query);
    const QString body = co_await request;
    const Row rows = RepositoryHelper::decodeList(body);
    QList<LoginDetails> accounts;
    for (const Row& row : rows) {
        LoginDetails account = LoginDetails::fromJson(row);
        account.password = std::nullopt;
        if (account.isActive)
            accounts.append(std::move(account));
    }
    co_return accounts;
}

// Logs in with two requests: the login view tells which operators the number and password open,
// then the operators' resource gives their full rows, which the cache needs. The number must
// already be cleaned, as login does.
QCoro::Task<QList<Employee>> EmployeeRepository::_loginOnline(QString number, QString password) {
    const ApiClient::QueryParameters check{{QStringLiteral("EM01_MOBILE_PHONE"), number},
                                           {QStringLiteral("EM01_PASSWORD"), encryptPassword(password)},
                                           {QStringLiteral("EM01_ISACTIVE"), 1}};
    const QString view = kLoginView;
    auto checkRequest = _api->get(view, check);
    const QString checked = co_await checkRequest;
    const Row accounts = RepositoryHelper::decodeList(checked);
    QStringList ids;
    for (const Row& row : accounts) {
        const LoginDetails account = LoginDetails::fromJson(row);
        if (account.isActive)
            ids << QString::number(account.id);
    }
    // The service refused this password for the number's other operators: whatever local hash they had is stale
    // (password changed elsewhere, operator deleted or deactivated).
    QString refused = QStringLiteral("EM01_MOBILE_PHONE = ?");
    QVariantList refusedArguments{number};
    if (!ids.isEmpty()) {
        refused += QStringLiteral(" AND EM01_ID NOT IN (") + RepositoryHelper::placeholders(ids.size()) + u')';
        for (const QString& id : std::as_const(ids))
            refusedArguments << id.toLongLong();
    }
    // The cache neither stops nor holds an online login: its steps are queued, their failures printed.
    _forgetPasswords(refused, refusedArguments);
    // An empty list is a valid answer, not a failure, so login returns it and does not try the
    // cache: a password the service refused gets no second chance offline.
    if (ids.isEmpty())
        co_return QList<Employee>();
    const ApiClient::QueryParameters matching{{QStringLiteral("EM01_ID_in"), ids.join(u',')},
                                              {QStringLiteral("EM01_ISACTIVE"), 1}};
    const QString resource = kEmployeeResource;
    auto matchingRequest = _api->get(resource, matching);
    const QString matched = co_await matchingRequest;
    Row rows = RepositoryHelper::decodeList(matched);
    Row kept = Row::array();
    QList<Employee> records;
    for (Row& row : rows) {
        Employee record = withoutPassword(Employee::fromJson(row));
        // The flags are checked again on the full rows, so a deleted or inactive operator is
        // neither returned nor given a local hash.
        if (record.isDeleted == true || record.isActive != true)
            continue;
        // The one password the cache keeps: this operator's, as a local hash, for logging in offline.
        auto hashing = PasswordHasher::hashAsync(password);
        const QString localHash = co_await hashing;
        // Added after the record was built, so the hash goes to the cache and not to the caller.
        row[kPassword] = localHash.toStdString();
        kept.push_back(std::move(row));
        records.append(std::move(record));
    }
    // Queued after the clearing above, so these new hashes are written last.
    _db->batchInsertLater(resource, std::move(kept), CacheMirror::failureLine(resource));
    co_return records;
}

// Offline login is tried only when the online attempt failed, not when it was refused. The
// outcomes differ for the caller: an empty list means wrong credentials, an exception means that
// the login could not be decided.
QCoro::Task<QList<Employee>> EmployeeRepository::login(QString mobileNumber, QString password) {
    if (password.isEmpty())
        co_return QList<Employee>(); // no account opens without a password, online or offline
    const QString number = cleanPhone(mobileNumber);
    auto online = settle(_loginOnline(number, password));
    Settled<QList<Employee>> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    const std::exception_ptr failure = answered.failure;
    // Failures that allow no fallback leave here; only the others go on to the cache.
    RepositoryHelper::rethrowWithoutFallback(failure);
    RepositoryHelper::print(QStringLiteral("Login API fallito, tento login offline: ") +
                            AppException::describe(failure));
    // COALESCE makes a null deleted flag count as 0; compared directly, null would match nothing
    // and the row would be left out.
    const QString where =
        QStringLiteral("EM01_MOBILE_PHONE = ? AND EM01_ISACTIVE = 1 AND COALESCE(EM01_ISDELETED, 0) = 0");
    const QVariantList arguments{number};
    auto cachedRead = _db->query(kEmployeeResource, where, arguments);
    const Row cached = co_await cachedRead;
    // With no cached operator for this number there is nothing to check the password against, so
    // the original failure is reported and not a wrong password.
    if (cached.empty())
        std::rethrow_exception(failure);
    auto offline = _processLoginEmployees(cached, password);
    QList<Employee> records = co_await offline;
    co_return records;
}

// Checks the password against each row's own hash and keeps all that match, since one number can
// belong to several operators. No match gives an empty list.
QCoro::Task<QList<Employee>> EmployeeRepository::_processLoginEmployees(Row rows, QString password) {
    QList<Employee> records;
    for (const Row& row : rows) {
        Employee record = withoutPassword(Employee::fromJson(row));
        // Read from the row because the record has already lost its password. A row without a hash
        // is passed on as nullopt.
        const std::optional<QString> stored = storedHash(row);
        auto verification = PasswordHasher::verifyAsync(password, stored);
        const bool matches = co_await verification;
        if (matches)
            records.append(std::move(record));
    }
    co_return records;
}

// Sends only the login fields, so the operator's other data is not part of the update. A failed
// request is printed and not thrown: the login it reports has already taken place.
QCoro::Task<> EmployeeRepository::updateLoginInfo(QString appVersion, QString deviceModel, int employeeId,
                                                  QString ipAddress, QDateTime loggedInAt) {
    Row body = Row::object();
    body["EM01_LAST_OS"] = "Windows";
    body["EM01_LAST_APP_VERSION"] = appVersion.toStdString();
    body["EM01_DEVICE_MODEL"] = deviceModel.toStdString();
    body["EM01_LAST_IP"] = ipAddress.toStdString();
    body["EM01_LAST_LOGIN_DATE"] = RecordJson::dateTimeToText(loggedInAt).toStdString();
    const QString endpoint = byId(employeeId);
    auto request = settle(_api->put(endpoint, body));
    const auto sent = co_await request;
    if (!sent.ok())
        RepositoryHelper::print(QStringLiteral("Errore durante l'aggiornamento delle info di login: ") +
                                AppException::describe(sent.failure));
}

// This read and the next differ only in the record type, which selects the template, and in the
// name passed along.
QCoro::Task<QList<EmployeeExpirationLicense>> EmployeeRepository::getExpiringLicenses(int companyId) {
    return ExpirationReads::dueDates<EmployeeExpirationLicense>(*_api, *_db, "getExpiringLicenses", companyId);
}

QCoro::Task<QList<EmployeeExpirationMedical>> EmployeeRepository::getExpiringMedicalVisits(int companyId) {
    return ExpirationReads::dueDates<EmployeeExpirationMedical>(*_api, *_db, "getExpiringMedicalVisits", companyId);
}
