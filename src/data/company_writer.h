#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/record_change_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

using CompanyChange = RecordChangeResult<Company>;

// What the registration's form holds: the new company's name and its first operator, who is its administrator.
struct RegistrationDraft {
    QString companyName;
    QString surname;
    QString name;
    QString mobilePhone;
    QString password;
};

// A registered company and its first operator, as the service stored them.
struct Registration {
    Company company;
    Employee creator;
};
using RegistrationChange = RecordChangeResult<Registration>;

// The one writer of the company record and its logo. Every change ends in one CompanyChange, which carries its
// failure instead of raising it. The client and the cache must outlive every task started on the writer.
class CompanyWriter {
public:
    CompanyWriter(ApiClient& api, DatabaseHelper& db) : _api(api), _db(db) {}

    // The record as loaded with the form's changes; the result's record is the one the service stored.
    QCoro::Task<CompanyChange> saveCompany(Company loaded, Company::Changes changes);
    // A finished drive login: the folder made on the drive and the refresh token go on the record, and its drive is
    // on from then.
    QCoro::Task<CompanyChange> connectDrive(Company loaded, QString folderId, QString refreshToken);
    // The logo changed to the prepared file, or deleted without one (the store finds it by the record's extension).
    // The record's new extension and stamp come with the next read. The upload goes out under the keys of the user
    // action (the change and its retries).
    QCoro::Task<CompanyChange> storePicture(Company company, std::optional<QString> file,
                                            CreateKeys keys = CreateKeys());
    // The company marked deleted; the service's reads leave out its records from then on.
    QCoro::Task<CompanyChange> deleteCompany(int id);

    // A new company, then its first operator (its administrator and creator), under the keys of the user action;
    // the result's record holds both once both stand. No company stays on the service without its operator: when
    // the operator's create fails the company is marked deleted again, and the keys are settled so that the retry
    // registers anew (a kept key would give back the company taken away). When that fails too the company stands,
    // with the take-back's failure as undoFailure.
    QCoro::Task<RegistrationChange> registerCompany(RegistrationDraft draft, CreateKeys keys);

private:
    QCoro::Task<> _update(Company record, CompanyChange& result);
    QCoro::Task<> _storePicture(Company company, std::optional<QString> file, CreateKeys keys, CompanyChange& result);
    QCoro::Task<> _register(RegistrationDraft draft, CreateKeys keys, RegistrationChange& result);

    ApiClient& _api;
    DatabaseHelper& _db;
};
