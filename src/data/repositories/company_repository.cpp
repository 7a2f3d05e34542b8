#include "data/repositories/company_repository.h"

#include "core/api/app_exception.h"
#include "data/repositories/detail/record_images.h"
#include "data/repositories/detail/repository_helper.h"

#include <memory>

namespace {

using Row = nlohmann::ordered_json;

const QString kResource = QStringLiteral("CM01_COMPANY");
const QString kFolder = QStringLiteral("companies");
const RecordImages::Owner kOwner{kResource, kFolder, QStringLiteral("CM01")};
const CacheTable kTable{kResource, QStringLiteral("CM01_ID")};
constexpr const char* kToken = "CM01_GOOGLEDRIVE_TOKEN";

QString byId(int id) {
    return kResource + QLatin1Char('/') + QString::number(id);
}

// The failure with every occurrence of the token masked, of the same kind.
std::exception_ptr masked(std::exception_ptr failure, const std::optional<QString>& token) {
    if (!token || token->isEmpty())
        return failure;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        if (!error.message().contains(*token))
            return failure;
        const QString message = QString(error.message()).replace(*token, QStringLiteral("***"));
        if (dynamic_cast<const SocketException*>(&error))
            return std::make_exception_ptr(SocketException(message));
        return std::make_exception_ptr(GeneralException(message));
    } catch (...) {
        return failure;
    }
}

} // namespace

CompanyRepository::CompanyRepository(ApiClient& api, DatabaseHelper& db) : _api(&api), _db(&db) {}

QCoro::Task<Company> CompanyRepository::getCompanyById(int id) {
    std::exception_ptr failure;
    try {
        const QString endpoint = byId(id);
        auto request = _api->getBytes(endpoint);
        const QByteArray body = co_await request;
        const Row row = RepositoryHelper::decodeRow(body);
        Company record = Company::fromJson(row);
        Row cacheable = row;
        cacheable.erase(kToken);
        // Queued: the page does not wait for the cache, and a disk that refuses it does not hide the answer.
        _db->batchInsertLater(kResource, Row::array({cacheable}), QStringLiteral("Errore caching getCompanyById: "));
        co_return record;
    } catch (...) {
        failure = std::current_exception();
    }
    const QString method = QStringLiteral("getCompanyById");
    const QString idColumn = QStringLiteral("CM01_ID");
    auto cachedRead = RepositoryHelper::cachedRowById(*_db, method, kResource, idColumn, id, failure);
    const Row cached = co_await cachedRead;
    co_return Company::fromJson(cached);
}

QCoro::Task<Company> CompanyRepository::createCompany(Company record) {
    Row body = record.toJson();
    body.erase("CM01_ID");
    std::exception_ptr failure;
    try {
        auto request = _api->post(kResource, body);
        const QString answer = co_await request;
        Row row = RepositoryHelper::decodeRow(answer);
        Company created = Company::fromJson(row);
        row.erase(kToken);
        auto mirror = CacheMirror::store(*_db, kTable, row);
        co_await mirror;
        co_return created;
    } catch (...) {
        failure = masked(std::current_exception(), record.googleDriveToken);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<Company> CompanyRepository::updateCompany(Company record) {
    Row body = record.toJson();
    std::exception_ptr failure;
    try {
        const QString endpoint = byId(record.id);
        auto request = _api->put(endpoint, body);
        const QString answer = co_await request;
        Row row = RepositoryHelper::decodeRow(answer);
        Company updated = Company::fromJson(row);
        row.erase(kToken);
        auto mirror = CacheMirror::store(*_db, kTable, row);
        co_await mirror;
        co_return updated;
    } catch (...) {
        failure = masked(std::current_exception(), record.googleDriveToken);
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> CompanyRepository::softDeleteCompany(int id) {
    Row body = {{"CM01_ISDELETED", 1}};
    const QString endpoint = byId(id);
    auto request = _api->put(endpoint, body);
    co_await request;
    auto mirror = CacheMirror::patch(*_db, kTable, id, body);
    co_await mirror;
}

QCoro::Task<> CompanyRepository::changeCompanyImage(int id, QString imageFile) {
    auto change = RecordImages::changeImage(*_api, *_db, kOwner, id, std::move(imageFile));
    co_await change;
}

QCoro::Task<> CompanyRepository::deleteCompanyImage(int id, QString imageExtension) {
    auto removal = RecordImages::deleteImage(*_api, *_db, kOwner, id, std::move(imageExtension));
    co_await removal;
}
