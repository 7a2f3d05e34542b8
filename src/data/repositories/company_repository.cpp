/*
 * Reads and writes the company record, with the cloud-drive token handled apart from the other
 * columns. A read by id asks the service first and turns to the cached row when that fails. A
 * create and an update hand their request to _stored, which masks failures and runs _mirrored,
 * where the answer is awaited, decoded and cached. The soft deletion patches the cached row once
 * the service has accepted it, and the logo goes to the shared image helper.
 */
#include "data/repositories/company_repository.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "core/utils/task_group.h"
#include "data/repositories/detail/record_images.h"
#include "data/repositories/detail/repository_helper.h"

#include <memory>

namespace {

using Row = nlohmann::ordered_json;

const QString kCompanyResource = QStringLiteral("CM01_COMPANY");
const QString kCompanyFolder = QStringLiteral("companies");
const RecordImages::Owner kCompanyOwner{kCompanyResource, kCompanyFolder, QStringLiteral("CM01")};
const CacheTable kCompanyTable{kCompanyResource, QStringLiteral("CM01_ID")};
constexpr const char* kToken = "CM01_GOOGLEDRIVE_TOKEN";

QString byId(int id) {
    return kCompanyResource + QLatin1Char('/') + QString::number(id);
}

// The failure with every occurrence of the token masked, of the same kind.
std::exception_ptr masked(std::exception_ptr failure, const std::optional<QString>& token) {
    // An empty token must stop here: every text contains the empty string, and replacing it would
    // put the mask around each character.
    if (!token || token->isEmpty())
        return failure;
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        // A message without the token gives back the same exception, so its exact type survives.
        // Only a message that must change is rebuilt, as one of the two types below.
        if (!error.message().contains(*token))
            return failure;
        // With the token "abc", "bad abc" becomes "bad ***".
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
    // The failure is settled into a value because a coroutine cannot await inside a catch block,
    // and the fallback has to await the cache.
    auto online = settle(_answeredCompany(id));
    Settled<Company> answered = co_await online;
    if (answered.ok())
        co_return std::move(*answered.value);
    const QString method = QStringLiteral("getCompanyById");
    const QString idColumn = QStringLiteral("CM01_ID");
    auto cachedRead = RepositoryHelper::cachedRowById(*_db, method, kCompanyResource, idColumn, id, answered.failure);
    const Row cached = co_await cachedRead;
    co_return Company::fromJson(cached);
}

QCoro::Task<Company> CompanyRepository::_answeredCompany(int id) {
    const QString endpoint = byId(id);
    auto request = _api->getBytes(endpoint);
    const QByteArray body = co_await request;
    // A body that cannot be decoded or mapped throws before anything is queued for the cache, and
    // getCompanyById then falls back on the cached row.
    const Row row = RepositoryHelper::decodeRow(body);
    Company record = Company::fromJson(row);
    // The record built above keeps the token for the caller; only this copy loses it.
    Row cacheable = row;
    cacheable.erase(kToken);
    // Queued: the page does not wait for the cache, and a disk that refuses it does not hide the answer.
    _db->batchInsertLater(kCompanyResource, Row::array({cacheable}), QStringLiteral("Errore caching getCompanyById: "));
    co_return record;
}

QCoro::Task<Company> CompanyRepository::createCompany(Company record, CreateKeys keys) {
    Row body = record.toJson();
    body.erase("CM01_ID");
    auto request = _api->post(kCompanyResource, body, keys);
    // The token goes along so that a failure whose text repeats it can be masked.
    auto written = _stored(std::move(request), record.googleDriveToken);
    Company created = co_await written;
    co_return created;
}

QCoro::Task<Company> CompanyRepository::updateCompany(Company record) {
    Row body = record.toJson();
    const QString endpoint = byId(record.id);
    auto request = _api->put(endpoint, body);
    auto written = _stored(std::move(request), record.googleDriveToken);
    Company updated = co_await written;
    co_return updated;
}

QCoro::Task<Company> CompanyRepository::_stored(QCoro::Task<QString> write, std::optional<QString> token) {
    auto answer = settle(_mirrored(std::move(write)));
    Settled<Company> outcome = co_await answer;
    // The masked failure is thrown from here, so both createCompany and updateCompany raise it
    // without handling of their own.
    if (!outcome.ok())
        std::rethrow_exception(masked(outcome.failure, token));
    Company company = std::move(*outcome.value);
    co_return company;
}

QCoro::Task<Company> CompanyRepository::_mirrored(QCoro::Task<QString> write) {
    const QString answer = co_await write;
    Row row = RepositoryHelper::decodeRow(answer);
    Company company = Company::fromJson(row);
    // The order matters: the record is mapped while the row still has the token, and the row is
    // cached only after losing it.
    row.erase(kToken);
    CacheMirror::store(*_db, kCompanyTable, row);
    co_return company;
}

QCoro::Task<> CompanyRepository::softDeleteCompany(int id) {
    // One body serves both the request and the cached row's patch; the row is marked deleted, not
    // removed.
    Row body = {{"CM01_ISDELETED", 1}};
    const QString endpoint = byId(id);
    auto request = _api->put(endpoint, body);
    // A refusal throws here, before the patch, and leaves the cached row as it was.
    co_await request;
    CacheMirror::patch(*_db, kCompanyTable, id, body);
}

QCoro::Task<> CompanyRepository::changeCompanyImage(int id, QString imageFile, CreateKeys keys) {
    return RecordImages::changeImage(*_api, *_db, kCompanyOwner, id, std::move(imageFile), std::move(keys));
}

QCoro::Task<> CompanyRepository::deleteCompanyImage(int id, QString imageExtension) {
    return RecordImages::deleteImage(*_api, *_db, kCompanyOwner, id, std::move(imageExtension));
}
