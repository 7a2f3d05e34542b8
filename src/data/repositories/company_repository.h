#pragma once

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "data/models/company.h"

#include <QCoro/QCoroTask>
#include <QString>

// The company record (CM01) and its logo; acknowledged writes are mirrored in the cache. The cloud-drive token goes
// to and comes from the service only: it is never written to the cache, and no error text of this repository
// carries it. The repository, its ApiClient and
// DatabaseHelper must outlive the tasks it gives.
class CompanyRepository {
public:
    CompanyRepository(ApiClient& api, DatabaseHelper& db);

    QCoro::Task<Company> getCompanyById(int id);
    QCoro::Task<Company> createCompany(Company record, CreateKeys keys = CreateKeys());
    QCoro::Task<Company> updateCompany(Company record);
    QCoro::Task<> softDeleteCompany(int id);
    QCoro::Task<> changeCompanyImage(int id, QString imageFile, CreateKeys keys = CreateKeys());
    // A refused image removal fails and leaves the extension as it was.
    QCoro::Task<> deleteCompanyImage(int id, QString imageExtension);

private:
    // The online half of getCompanyById, written through without the token; every failure raised.
    QCoro::Task<Company> _answeredCompany(int id);
    // The company a create or update answered, stored in the cache without the token; a failure comes with the
    // token masked.
    QCoro::Task<Company> _stored(QCoro::Task<QString> write, std::optional<QString> token);
    QCoro::Task<Company> _mirrored(QCoro::Task<QString> write);
    ApiClient* _api;
    DatabaseHelper* _db;
};
