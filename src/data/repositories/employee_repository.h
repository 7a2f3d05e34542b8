#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/employee.h"
#include "data/models/expiration_row.h"
#include "data/models/login_details.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The operators of a company (EM01), their calendar links (LK03) and the login. Acknowledged writes of an operator
// are mirrored in the cache (the links are never cached).
//
// Passwords: the scrambled form (encryptPassword) is only how a password travels to the service; the service keeps
// a hash of it and never answers it. Nothing read from the service carries a password, and the cache holds none
// but a local salted hash for the operators who logged in on this machine, for the offline login. Records given
// out never carry either. The local hash goes when it may be stale: the service refuses a login of that number, the
// operator is soft-deleted or given a new password here, or an online read shows it deleted, inactive or no longer
// lists it. The empty password never logs in.
//
// The repository, its ApiClient and DatabaseHelper must outlive the tasks it gives.
class EmployeeRepository {
public:
    EmployeeRepository(ApiClient& api, DatabaseHelper& db);

    // Online: the company's visible operators in list order, with their calendars; with calendarId only those in
    // that calendar (0: "Default"). Offline: the cached ones; calendarId then matches the main calendar only.
    QCoro::Task<QList<Employee>> getEmployeesByCompany(int companyId, std::optional<int> calendarId = std::nullopt,
                                                       bool showOnlyActive = false);
    QCoro::Task<Employee> getEmployeeById(int id);
    // A calendarIds of null leaves the links alone; otherwise they are made to match it. A failure of the links
    // fails the operation after the record itself was written.
    QCoro::Task<Employee> createEmployee(Employee record, QString password, CreateKeys keys = CreateKeys());
    // An empty password keeps the stored one.
    QCoro::Task<Employee> updateEmployee(Employee record, QString password, CreateKeys keys = CreateKeys());
    QCoro::Task<> softDeleteEmployee(int id, std::optional<QString> imageExtension);
    QCoro::Task<> deleteEmployeeImage(int id, QString imageExtension);
    QCoro::Task<> changeEmployeeImage(int id, QString imageFile, CreateKeys keys = CreateKeys());
    QCoro::Task<> updateEmployeePosition(int id, double position);
    QCoro::Task<bool> checkIfPhoneExists(QString mobileNumber);

    // The manual login: the service checks the password; active operators only; nothing for an empty password.
    QCoro::Task<QList<LoginDetails>> loginWithDetails(QString mobileNumber, QString password);
    // The automatic login: online the service checks the password, offline the local hash does; active, not
    // deleted operators only, of every company that has the number.
    QCoro::Task<QList<Employee>> login(QString mobileNumber, QString password);
    // Stamps the last login, at loggedInAt, on the operator's row; failures are only printed.
    QCoro::Task<> updateLoginInfo(QString appVersion, QString deviceModel, int employeeId, QString ipAddress,
                                  QDateTime loggedInAt);

    // The dashboard's operator due dates (see ExpirationReads).
    QCoro::Task<QList<EmployeeExpirationLicense>> getExpiringLicenses(int companyId);
    QCoro::Task<QList<EmployeeExpirationMedical>> getExpiringMedicalVisits(int companyId);

    // The form in which the service receives a password. Throws GeneralException for more than 84 code units.
    static QString encryptPassword(const QString& password);
    // A number as stored and compared: white space, "-", "(" and ")" removed.
    static QString cleanPhone(const QString& mobileNumber);

private:
    using Row = nlohmann::ordered_json;

    // The operator a create or update answered, without its password, stored in the cache with the local hash kept.
    QCoro::Task<Employee> _stored(QCoro::Task<QString> write);
    // Queues the row the service answered for the cache, the local hash kept; a failure is only printed.
    void _cacheWritten(Row row);
    // Queues the clearing of the local hash of the cached rows that match (a where text with "?" placeholders).
    void _forgetPasswords(QString where, QVariantList arguments);
    void _forgetPassword(int id);
    // The cached rows whose local hash the password matches.
    QCoro::Task<QList<Employee>> _processLoginEmployees(Row rows, QString password);
    QCoro::Task<QList<Employee>> _loginOnline(QString number, QString password);
    // The online halves of the reads, written through with the local hashes kept; every failure raised.
    QCoro::Task<QList<Employee>> _answeredEmployees(QString endpoint, int companyId, std::optional<int> calendarId);
    QCoro::Task<Employee> _answeredEmployee(int id);

    ApiClient* _api;
    DatabaseHelper* _db;
};
