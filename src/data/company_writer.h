#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/company.h"
#include "data/record_change_result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

using CompanyChange = RecordChangeResult<Company>;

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

private:
    QCoro::Task<> _update(Company record, CompanyChange& result);
    QCoro::Task<> _storePicture(Company company, std::optional<QString> file, CreateKeys keys, CompanyChange& result);

    ApiClient& _api;
    DatabaseHelper& _db;
};
