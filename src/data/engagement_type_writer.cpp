#include "data/engagement_type_writer.h"

#include "data/repositories/engagement_type_repository.h"

#include <memory>

QString EngagementTypeWriter::storedColor(const QColor& color) {
    return QStringLiteral("#%1").arg(color.rgba() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLower();
}

QCoro::Task<EngagementTypeChange> EngagementTypeWriter::saveType(QString description, QColor color,
                                                                 std::optional<EngagementType> loaded, QDateTime now) {
    auto result = std::make_shared<EngagementTypeChange>();
    return EngagementTypeChange::concluded(
        _save(std::move(description), std::move(color), std::move(loaded), std::move(now), *result), result);
}

QCoro::Task<> EngagementTypeWriter::_save(QString description, QColor color, std::optional<EngagementType> loaded,
                                          QDateTime now, EngagementTypeChange& result) {
    EngagementTypeRepository types(_api);
    const QString text = storedColor(color);
    if (loaded) {
        EngagementType::Changes changes;
        changes.description = description;
        changes.color = text;
        changes.changeDate = now;
        EngagementType changed = loaded->copyWith(changes);
        auto update = types.updateEngagementType(changed);
        EngagementType stored = co_await update;
        result.done << RecordChange::Write::update;
        result.record = std::move(stored);
        co_return;
    }
    EngagementType record;
    record.id = 0;
    record.companyId = _companyId;
    record.description = description;
    record.color = text;
    const CreateKeys keys = _keys;
    auto create = types.createEngagementType(record, keys);
    EngagementType stored = co_await create;
    result.done << RecordChange::Write::create;
    result.record = std::move(stored);
}

QCoro::Task<EngagementTypeChange> EngagementTypeWriter::deleteType(int id) {
    auto result = std::make_shared<EngagementTypeChange>();
    return EngagementTypeChange::concluded(_delete(id, *result), result);
}

QCoro::Task<> EngagementTypeWriter::_delete(int id, EngagementTypeChange& result) {
    EngagementTypeRepository types(_api);
    auto remove = types.deleteEngagementType(id);
    co_await remove;
    result.done << RecordChange::Write::remove;
}
