/*
 * Checks, saves, deletes and imports yearly holidays through the holiday repository. Each change
 * runs in a private coroutine that fills a shared result step by step, so the steps finished
 * before a failure remain recorded in it. Saving tests the date before anything is sent, and the
 * import filters the public list against the holidays the caller already knows.
 */
#include "data/holiday_writer.h"

#include "core/api/general_exception.h"
#include "data/repositories/holiday_repository.h"

#include <QDate>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>

namespace {
// The words must be given in lower case, since the callers pass lowered text; fromUtf8 is needed
// for the accented letter in one of them.
bool holdsAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QString::fromUtf8(word)); });
}
} // namespace

// Expects a month from 1 to 12 and a day from 1 to 31, as only the upper end is tested. 31 April
// gets the first message, 30 February the second, and 29 February passes.
std::optional<QString> HolidayWriter::dateRefusal(int day, int month) {
    if (day == 31 && (month == 2 || month == 4 || month == 6 || month == 9 || month == 11))
        return QStringLiteral("Il mese selezionato non ha 31 giorni");
    if (month == 2 && day > 29)
        return QStringLiteral("Febbraio ha al massimo 29 giorni");
    return std::nullopt;
}

bool HolidayWriter::isEaster(const NagerHoliday& holiday) {
    return holdsAny(holiday.name.toLower(), {"easter", "pasqua", "monday after easter"}) ||
           holdsAny(holiday.localName.toLower(), {"easter", "pasqua", "lunedì dell'angelo"});
}

QCoro::Task<HolidayChange> HolidayWriter::saveHoliday(HolidayDraft draft, std::optional<Holiday> loaded) {
    if (const std::optional<QString> refusal = dateRefusal(draft.day, draft.month)) {
        const HolidayChange refused = HolidayChange::refusedFor(*refusal);
        co_return refused;
    }
    // Shared because _save writes into it by reference while concluded receives the same object to
    // hand back.
    auto result = std::make_shared<HolidayChange>();
    auto saving = HolidayChange::concluded(_save(draft, loaded, *result), result);
    HolidayChange saved = co_await saving;
    co_return saved;
}

QCoro::Task<> HolidayWriter::_save(HolidayDraft draft, std::optional<Holiday> loaded, HolidayChange& result) {
    HolidayRepository holidays(_api, _db);
    Holiday::Changes changes;
    changes.name = draft.name.trimmed();
    changes.day = draft.day;
    changes.month = draft.month;
    Holiday fresh;
    fresh.companyId = _companyId;
    // An update starts from the loaded record, so the writer's company is used only for a new
    // holiday.
    const Holiday record = (loaded ? *loaded : fresh).copyWith(changes);
    const CreateKeys keys = _keys;
    auto write = loaded ? holidays.updateHoliday(record) : holidays.createHoliday(record, keys);
    Holiday stored = co_await write;
    result.noteStored(loaded ? RecordChange::Write::update : RecordChange::Write::create, std::move(stored));
}

QCoro::Task<HolidayChange> HolidayWriter::deleteHoliday(int id) {
    // The braces matter: they make a list holding this id, where parentheses would make a list of
    // that many zeros.
    return deleteHolidays(QList<int>{id});
}

QCoro::Task<HolidayChange> HolidayWriter::deleteHolidays(QList<int> ids) {
    auto result = std::make_shared<HolidayChange>();
    return HolidayChange::concluded(_delete(std::move(ids), *result), result);
}

QCoro::Task<> HolidayWriter::_delete(QList<int> ids, HolidayChange& result) {
    HolidayRepository holidays(_api, _db);
    for (const int id : ids) {
        auto remove = holidays.deleteHoliday(id);
        co_await remove;
        // Noted only after the wait has succeeded. With ids 4, 7, 9 and a failure at 7, one
        // removal is recorded and 9 is never tried; an empty list records none.
        result.done << RecordChange::Write::remove;
    }
}

QCoro::Task<HolidayChange> HolidayWriter::importPublicHolidays(QString countryCode, int year, QList<Holiday> known) {
    auto result = std::make_shared<HolidayChange>();
    return HolidayChange::concluded(_import(std::move(countryCode), year, std::move(known), *result), result);
}

// The company and the keys are read from the writer again for each holiday, after earlier waits,
// so the writer must exist until the import ends.
QCoro::Task<> HolidayWriter::_import(QString countryCode, int year, QList<Holiday> known, HolidayChange& result) {
    HolidayRepository holidays(_api, _db);
    NagerDateService nager;
    auto timeoutRead = ApiClient::requestTimeout();
    const std::chrono::seconds timeout = co_await timeoutRead;
    const std::optional<std::chrono::seconds> limit = timeout;
    auto fetch = nager.getPublicHolidays(year, countryCode, limit);
    const QList<NagerHoliday> publicHolidays = co_await fetch;
    for (const NagerHoliday& publicHoliday : publicHolidays) {
        // Tested before the date is read, so an Easter entry is neither parsed nor counted.
        if (isEaster(publicHoliday))
            continue;
        const QDate date = QDate::fromString(publicHoliday.date, Qt::ISODate);
        // fromString reports unreadable text by an invalid date, not by throwing; the exception
        // ends the import here, before day and month are used.
        if (!date.isValid())
            throw GeneralException(QStringLiteral("Data non valida: ") + publicHoliday.date);
        const QString local = publicHoliday.localName.toLower();
        // The year plays no part: a known holiday on 2 June matches any entry of 2 June, whatever
        // its name. The name test ignores case and also catches a holiday stored under another
        // day. Only the caller's list is searched; holidays created in this loop are not added to
        // it.
        const bool present = std::any_of(known.begin(), known.end(), [&](const Holiday& holiday) {
            return (holiday.day == date.day() && holiday.month == date.month()) || holiday.name.toLower() == local;
        });
        if (present) {
            ++result.skipped;
            continue;
        }
        Holiday created;
        created.companyId = _companyId;
        created.name = publicHoliday.localName;
        created.day = date.day();
        created.month = date.month();
        const CreateKeys keys = _keys;
        auto create = holidays.createHoliday(created, keys);
        co_await create;
        result.done << RecordChange::Write::create;
    }
}
