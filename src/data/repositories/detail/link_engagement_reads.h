#pragma once

#include "data/repositories/detail/repository_helper.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The read the operator and vehicle link repositories share; their tables differ only in the column prefix.
namespace LinkEngagementReads {
// The row limit every link read asks for.
inline qsizetype limit() {
    return RepositoryHelper::rowLimit();
}
// The read of byCompany, made in chunks of ids when ids are given; each chunk is a read of its own (with its own
// fallback), all started before the first is awaited, and the records come chunk after chunk.
template <class Record>
QCoro::Task<QList<Record>> readByCompany(ApiClient& api, DatabaseHelper& db, QString method, QString resource,
                                         QString prefix, int companyId, std::optional<QList<int>> engagementIds);

// The company's live links in the table whose columns start with prefix ("LK01"), narrowed to the engagements
// given (none or an empty list: all of them); cached as append.
CachedRead byCompany(const QString& method, const QString& resource, const QString& prefix, int companyId,
                     const std::optional<QList<int>>& engagementIds);

template <class Record>
QCoro::Task<QList<Record>> readByCompany(ApiClient& api, DatabaseHelper& db, QString method, QString resource,
                                         QString prefix, int companyId, std::optional<QList<int>> engagementIds) {
    std::vector<QCoro::Task<QList<Record>>> reads;
    if (!engagementIds || engagementIds->isEmpty()) {
        CachedRead read = byCompany(method, resource, prefix, companyId, engagementIds);
        reads.push_back(RepositoryHelper::readList<Record>(api, db, std::move(read)));
    } else {
        const QList<QList<int>> parts = RepositoryHelper::idChunks(*engagementIds);
        reads.reserve(size_t(parts.size()));
        for (const QList<int>& part : parts) {
            const std::optional<QList<int>> ids = part;
            CachedRead read = byCompany(method, resource, prefix, companyId, ids);
            reads.push_back(RepositoryHelper::readList<Record>(api, db, std::move(read)));
        }
    }
    QList<Record> records;
    for (auto& read : reads) {
        const QList<Record> part = co_await read;
        records.append(part);
    }
    co_return records;
}
} // namespace LinkEngagementReads
