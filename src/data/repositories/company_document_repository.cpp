/*
 * Keeps a company's documents in step between the service and the cache. A list answer replaces
 * the company's cached rows, which stand in when the service fails. Creates and deletions go
 * through the shared helper, while an update makes its own request, because what it sends and what
 * it caches differ.
 */
#include "data/repositories/company_document_repository.h"

#include "data/repositories/detail/repository_helper.h"

namespace {
const QString kCompanyDocumentResource = QLatin1String(CompanyDocument::resource);
const CacheTable kCompanyDocumentTable{kCompanyDocumentResource, QStringLiteral("CM05_ID")};
} // namespace

CompanyDocumentRepository::CompanyDocumentRepository(ApiClient& apiClient, DatabaseHelper& databaseHelper)
    : _apiClient(apiClient), _databaseHelper(databaseHelper) {}

QCoro::Task<QList<CompanyDocument>> CompanyDocumentRepository::getDocumentsByCompany(int companyId) {
    // One transaction replaces the company's rows, so a write that fails half-way keeps the previous list.
    CachedRead read = RepositoryHelper::companySnapshot(
        QStringLiteral("getDocumentsByCompany"), kCompanyDocumentResource, QStringLiteral("CM05_ID_CM01"), companyId);
    // The snapshot is asked for as the plain resource with one filter: for company 7, CM05_ID_CM01
    // = 7.
    read.endpoint = kCompanyDocumentResource;
    read.queryParameters = ApiClient::QueryParameters{{QStringLiteral("CM05_ID_CM01"), companyId}};
    read.fallbackLine = QStringLiteral("Errore recupero documenti azienda offline: ");
    return RepositoryHelper::readList<CompanyDocument>(_apiClient, _databaseHelper, std::move(read));
}

QCoro::Task<CompanyDocument> CompanyDocumentRepository::createDocument(CompanyDocument document, CreateKeys keys) {
    RepositoryHelper::Row body = document.toJson();
    // Neither the id nor the GUID goes out with a create; the caller gets both as the answer's row
    // has them.
    body.erase("CM05_ID");
    body.erase("CM05_GUID");
    auto request = RepositoryHelper::create<CompanyDocument>(_apiClient, _databaseHelper, kCompanyDocumentTable,
                                                             std::move(body), keys);
    CompanyDocument created = co_await request;
    co_return created;
}

QCoro::Task<CompanyDocument> CompanyDocumentRepository::updateDocument(CompanyDocument document) {
    const RepositoryHelper::Row row = document.toJson();
    // Two copies are needed: the whole row for the cache and one without the GUID for the service.
    RepositoryHelper::Row body = row;
    body.erase("CM05_GUID");
    const QString endpoint = kCompanyDocumentResource + u'/' + QString::number(document.id);
    auto request = _apiClient.put(endpoint, body);
    const QString answer = co_await request;
    // A refused put throws at the await above, so the cache changes only after the service
    // accepted. The answer is decoded after this, so an unreadable one raises with the cached row
    // already updated.
    CacheMirror::store(_databaseHelper, kCompanyDocumentTable, row);
    co_return CompanyDocument::fromJson(RepositoryHelper::decodeRow(answer));
}

QCoro::Task<> CompanyDocumentRepository::deleteDocument(int documentId) {
    auto request = RepositoryHelper::remove(_apiClient, _databaseHelper, kCompanyDocumentTable, documentId);
    co_await request;
}
