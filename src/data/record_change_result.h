#pragma once

#include "core/utils/task_group.h"
#include "data/change_result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a change of register records can do and how it can end, whatever the record.
struct RecordChange {
    enum class Outcome {
        // Every write went through.
        saved,
        // There was nothing to write.
        unchanged,
        // A rule refused the change before anything was written; the result's refusal says why.
        refused,
        // A read or a write failed; see done and undone for what stands.
        failed,
    };
    // The writes of a change, by what they do. A move in a list is an update; a soft deletion a removal.
    enum class Write {
        create,
        update,
        remove,
        // The picture: the file stored or deleted, and the record's extension with it.
        picture,
        // The calendars of a new record, written as a change of it once it exists.
        calendarLinks,
        // A document's file on the cloud drive, stored or deleted.
        file,
    };
};

// How one change through a register's writer ended (see ChangeResult): beside the outcome and the writes, the
// record as stored and the refusal. Every change answers one; none throws.
template <class Record> struct RecordChangeResult : ChangeResult<RecordChange> {
    // The record as the service stored it by the last write that stands; none when the change stored no record of
    // its own (a deletion, a picture, a change of several records).
    std::optional<Record> record;
    // The write that failed, where the writer names it; none when every write went through.
    std::optional<Write> failedStep;
    // The records a change of several left out because a rule said so (an import's holidays already present).
    int skipped = 0;
    // Why a rule refused the change, in the words the user sees.
    QString refusal;
    // The columns the change emptied that the service still holds (a vehicle's dates).
    QStringList keptColumns;

    // A write that went through: the record as the service stored it becomes the result's.
    void noteStored(Write write, Record stored) {
        done << write;
        record = std::move(stored);
    }

    // A change refused by a rule: nothing was written.
    static RecordChangeResult refusedFor(QString why) {
        RecordChangeResult result;
        result.outcome = Outcome::refused;
        result.refusal = std::move(why);
        return result;
    }

    // One deletion by a repository's call, the repository kept as long as it runs: removed, or failed.
    template <class Repository, class Id>
    static QCoro::Task<RecordChangeResult> removal(Repository repository, QCoro::Task<> (Repository::*remove)(Id),
                                                   Id id) {
        auto removing = settle((repository.*remove)(id));
        const Settled<void> removed = co_await removing;
        RecordChangeResult result;
        if (removed.ok()) {
            result.outcome = Outcome::saved;
            result.done << Write::remove;
        } else {
            result.outcome = Outcome::failed;
            result.failure = removed.failure;
        }
        co_return result;
    }
};
