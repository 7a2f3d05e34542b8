#pragma once

#include "core/api/api_client.h"
#include "core/api/create_keys.h"
#include "core/database/database_helper.h"
#include "core/utils/task_group.h"
#include "data/record_change_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the operator's and the vehicle's writers share: a new record created and then put into its calendars, a
// change, the picture and the deletion, each one call that answers a RecordChangeResult. A writer names its
// family's repository calls; Extra is what a change carries beside the record (the operator's password, the
// vehicle's emptied columns), default-constructed for the write of the calendars alone. The client and the cache
// must outlive every task started on the writer.
template <class Repository, class Record, class Extra> class RegisterRecordWriter {
public:
    using Result = RecordChangeResult<Record>;
    using Write = RecordChange::Write;

    virtual ~RegisterRecordWriter() = default;

    // A new record goes after the last one of its list (none: at the top).
    static double positionAfter(std::optional<double> lastPosition) { return lastPosition.value_or(0.0) + 10.0; }

    // The prepared file as the record's picture, or, without one, its picture deleted; the result's record carries
    // the new extension. The upload goes out under the writer's keys: a writer for the picture's change serves it.
    QCoro::Task<Result> changePicture(Record record, std::optional<QString> file) {
        Result result;
        const int id = record.id;
        if (file) {
            const QString path = *file;
            auto store = settle((_repository.*_calls.changeImage)(id, path, _keys));
            const Settled<void> stored = co_await store;
            record.imageExtension = QStringLiteral("jpg");
            _note(result, Write::picture, stored.failure, record);
        } else {
            const QString extension = record.imageExtension.value_or(QString());
            auto remove = settle((_repository.*_calls.deleteImage)(id, extension));
            const Settled<void> removed = co_await remove;
            record.imageExtension = QString();
            _note(result, Write::picture, removed.failure, record);
        }
        co_return result;
    }

    // The record marked deleted; the service drops its picture by the extension. A deleted record is no result's
    // record.
    QCoro::Task<Result> softDelete(Record record) {
        Result result;
        const int id = record.id;
        const std::optional<QString> extension = record.imageExtension;
        auto remove = settle((_repository.*_calls.softDelete)(id, extension));
        const Settled<void> removed = co_await remove;
        _note(result, Write::remove, removed.failure, std::nullopt);
        co_return result;
    }

    // The record's place in its list.
    QCoro::Task<Result> changePosition(int id, double position) {
        Result result;
        auto moving = settle((_repository.*_calls.updatePosition)(id, position));
        const Settled<void> moved = co_await moving;
        _note(result, Write::update, moved.failure, std::nullopt);
        co_return result;
    }

protected:
    // The family's repository calls that read alike; the create is the writer's own (storeNew).
    struct Calls {
        QCoro::Task<Record> (Repository::*update)(Record, Extra, CreateKeys);
        QCoro::Task<> (Repository::*changeImage)(int, QString, CreateKeys);
        QCoro::Task<> (Repository::*deleteImage)(int, QString);
        QCoro::Task<> (Repository::*softDelete)(int, std::optional<QString>);
        QCoro::Task<> (Repository::*updatePosition)(int, double);
    };

    RegisterRecordWriter(ApiClient& api, DatabaseHelper& db, CreateKeys keys, Calls calls)
        : _repository(api, db), _keys(std::move(keys)), _calls(calls) {}

    Repository& repository() { return _repository; }
    const CreateKeys& keys() const { return _keys; }

    virtual QCoro::Task<Record> storeNew(Record record, Extra extra) = 0;

    // The record first, then its calendars (when asked for) as a change of it: a record the service numbered is
    // the result's record even when its calendars fail.
    QCoro::Task<Result> create(Record record, Extra extra) {
        Result result;
        const std::optional<QList<int>> calendarIds = record.calendarIds;
        record.calendarIds.reset();
        auto creating = settle(storeNew(record, extra));
        Settled<Record> created = co_await creating;
        if (!_note(result, Write::create, created.failure, created.value) || !calendarIds)
            co_return result;
        typename Record::Changes links;
        links.calendarIds = calendarIds;
        const Record linked = created.value->copyWith(links);
        const Extra nothingElse{};
        auto linking = settle((_repository.*_calls.update)(linked, nothingElse, _keys));
        Settled<Record> updated = co_await linking;
        _note(result, Write::calendarLinks, updated.failure, updated.value);
        co_return result;
    }

    // A stored record changed, its calendars with it when the record carries them.
    QCoro::Task<Result> change(Record record, Extra extra) {
        Result result;
        auto changing = settle((_repository.*_calls.update)(record, extra, _keys));
        Settled<Record> changed = co_await changing;
        _note(result, Write::update, changed.failure, changed.value);
        co_return result;
    }

private:
    // A step's outcome in the result; whether it went through. A write that stands is never taken back: a new
    // record whose calendars fail stays, and its editor changes it from then on, so that the retry does not create
    // it twice.
    static bool _note(Result& result, Write write, const std::exception_ptr& failure,
                      const std::optional<Record>& written) {
        if (failure) {
            result.outcome = RecordChange::Outcome::failed;
            result.failedStep = write;
            result.failure = failure;
            return false;
        }
        result.outcome = RecordChange::Outcome::saved;
        result.done.append(write);
        result.record = written;
        return true;
    }

    Repository _repository;
    CreateKeys _keys;
    Calls _calls;
};
