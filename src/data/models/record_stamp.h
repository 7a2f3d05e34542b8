#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The columns that every stored row of the planning (operators, vehicles, engagements, their links, the company)
// carries besides its ids: the service's stamps and the deleted flag. Each record names their keys in its own field
// list.
struct RecordStamp {
    std::optional<QDateTime> creationDate = std::nullopt;
    std::optional<QDateTime> changeDate = std::nullopt;
    std::optional<QString> guid = std::nullopt;
    std::optional<bool> isDeleted = std::nullopt;
};
