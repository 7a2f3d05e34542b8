/*
 * Turns the values of an edit into one create or update of an engagement type, and an id into one
 * removal. The public calls only start the work and hand back its task; the waiting for a save
 * happens in _save, which reports through a shared result.
 */
#include "data/engagement_type_writer.h"

#include "data/repositories/engagement_type_repository.h"

#include <memory>

QString EngagementTypeWriter::storedColor(const QColor& color) {
    // The mask drops the alpha byte and the width of 6 keeps leading zeros: red 0, green 128, blue
    // 255 gives #0080ff, not #80ff.
    return QStringLiteral("#%1").arg(color.rgba() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toLower();
}

QCoro::Task<EngagementTypeChange> EngagementTypeWriter::saveType(QString description, QColor color,
                                                                 std::optional<EngagementType> loaded, QDateTime now) {
    // On the heap because _save holds only a reference to it and may still be waiting when this
    // function has returned.
    auto result = std::make_shared<EngagementTypeChange>();
    return EngagementTypeChange::concluded(
        _save(std::move(description), std::move(color), std::move(loaded), std::move(now), *result), result);
}

QCoro::Task<> EngagementTypeWriter::_save(QString description, QColor color, std::optional<EngagementType> loaded,
                                          QDateTime now, EngagementTypeChange& result) {
    EngagementTypeRepository types(_api);
    EngagementType record;
    record.id = 0;
    record.companyId = _companyId;
    record.description = description;
    record.color = storedColor(color);
    if (loaded) {
        EngagementType::Changes changes;
        changes.description = record.description;
        changes.color = record.color;
        changes.changeDate = now;
        // Replaces the record built above, so the id 0 and the writer's company count only for a
        // new type.
        record = loaded->copyWith(changes);
    }
    const CreateKeys keys = _keys;
    auto write = loaded ? types.updateEngagementType(record) : types.createEngagementType(record, keys);
    EngagementType stored = co_await write;
    result.noteStored(loaded ? RecordChange::Write::update : RecordChange::Write::create, std::move(stored));
}

QCoro::Task<EngagementTypeChange> EngagementTypeWriter::deleteType(int id) {
    return EngagementTypeChange::removal(EngagementTypeRepository(_api),
                                         &EngagementTypeRepository::deleteEngagementType, id);
}
