#pragma once

#include "data/repositories/detail/repository_helper.h"

#include <QList>
#include <QString>

#include <optional>

// The read the operator and vehicle link repositories share; their tables differ only in the column prefix.
namespace LinkEngagementReads {
// The company's live links in the table whose columns start with prefix ("LK01"), narrowed to the engagements
// given (none or an empty list: all of them); cached as append.
CachedRead byCompany(const QString& method, const QString& resource, const QString& prefix, int companyId,
                     const std::optional<QList<int>>& engagementIds);
} // namespace LinkEngagementReads
