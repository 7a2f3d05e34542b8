/*
 * Saves and deletes calendars through a repository built for the call, and answers with one result
 * for the change. saveCalendar starts _save and hands its task to concluded, which waits for it
 * and settles the outcome from what was noted or thrown.
 */
#include "data/calendar_writer.h"

#include "data/repositories/calendar_repository.h"

#include <memory>

QCoro::Task<CalendarChange> CalendarWriter::saveCalendar(QString name, std::optional<Calendar> loaded) {
    auto result = std::make_shared<CalendarChange>();
    // concluded holds a share of the result while it waits, so the reference _save writes through
    // stays valid to the end.
    return CalendarChange::concluded(_save(std::move(name), std::move(loaded), *result), result);
}

QCoro::Task<> CalendarWriter::_save(QString name, std::optional<Calendar> loaded, CalendarChange& result) {
    CalendarRepository calendars(_api, _db);
    Calendar record;
    record.id = loaded ? loaded->id : 0;
    record.companyId = loaded ? loaded->companyId : _companyId;
    record.name = storedName(name);
    const CreateKeys keys = _keys;
    auto write = loaded ? calendars.updateCalendar(record) : calendars.createCalendar(record, keys);
    Calendar stored = co_await write;
    result.noteStored(loaded ? RecordChange::Write::update : RecordChange::Write::create, std::move(stored));
}

QCoro::Task<CalendarChange> CalendarWriter::deleteCalendar(int id) {
    return CalendarChange::removal(CalendarRepository(_api, _db), &CalendarRepository::deleteCalendar, id);
}
