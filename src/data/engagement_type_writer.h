#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "data/models/engagement_type.h"
#include "data/record_change_result.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

using EngagementTypeChange = RecordChangeResult<EngagementType>;

// The one writer of the company's engagement types, which live on the service only. Every change ends in one
// EngagementTypeChange, which carries its failure instead of raising it. The client must outlive every task
// started on the writer.
class EngagementTypeWriter {
public:
    // The company is the one a new type belongs to. The keys are those of the user action the writer serves (one
    // opening of the edit dialog and its retries).
    explicit EngagementTypeWriter(ApiClient& api, int companyId = 0, CreateKeys keys = CreateKeys())
        : _api(api), _companyId(companyId), _keys(std::move(keys)) {}

    // The colour text a type is stored with: "#" and six lower-case digits, without the alpha.
    static QString storedColor(const QColor& color);

    // Creates a type of the company (none loaded) or changes the loaded one, stamped as changed at `now`.
    QCoro::Task<EngagementTypeChange> saveType(QString description, QColor color, std::optional<EngagementType> loaded,
                                               QDateTime now);
    QCoro::Task<EngagementTypeChange> deleteType(int id);

private:
    QCoro::Task<> _save(QString description, QColor color, std::optional<EngagementType> loaded, QDateTime now,
                        EngagementTypeChange& result);

    ApiClient& _api;
    int _companyId;
    CreateKeys _keys;
};
