#pragma once

#include "core/api/app_exception.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

// The writes of an operator's or a vehicle's change, in the order they are made.
enum class RegisterWrite {
    // The record itself: created, changed or marked deleted.
    record,
    // The calendars of a new record, written as a change of it once it exists.
    calendarLinks,
    // The picture: the file stored or deleted, and the record's extension with it.
    picture,
};

// How one change of an operator or a vehicle through its writer ended: what stands, the step that failed and its
// failure. Every change answers one; none throws. A write that stands is never taken back: a new record whose
// calendars fail stays, and its editor changes it from then on, so that the retry does not create it twice.
template <class Record> struct RegisterWriteResult {
    using Write = RegisterWrite;

    // The record as the change left it: the last write of it that stands; none when nothing was written, and after
    // a deletion or a move in the list, which answer no record.
    std::optional<Record> record;
    // One entry a write that stands, in the order they were made.
    QList<Write> done;
    // The step whose write failed; none when every write went through.
    std::optional<Write> failedStep;
    std::exception_ptr failure;
    // The columns the change emptied that the service still holds.
    QStringList keptColumns;

    bool succeeded() const { return !failure; }
    bool stored(Write write) const { return done.contains(write); }
    // The failure as it prints ("Exception: ..."); empty when there was none.
    QString failureText() const { return failure ? AppException::describe(failure) : QString(); }
    // For a caller that goes on only after the change went through.
    void throwIfFailed() const {
        if (failure)
            std::rethrow_exception(failure);
    }
};
