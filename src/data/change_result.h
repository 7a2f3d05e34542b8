#pragma once

#include "core/api/app_exception.h"
#include "core/utils/task_group.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <utility>

// How one change through a writer or the engagement changer ended: the outcome, what was written and stands, what
// was written and then taken back after a later step failed, and the failure itself. Family names the outcomes
// (saved, unchanged and failed among them, with its own refusals) and the writes of its records. Every change
// answers one; none throws.
template <class Family> struct ChangeResult {
    using Outcome = typename Family::Outcome;
    using Write = typename Family::Write;

    Outcome outcome = Outcome::unchanged;
    // One entry a write that stands, in the order they were made.
    QList<Write> done;
    // One entry a write that was made and then taken back.
    QList<Write> undone;
    std::exception_ptr failure;
    // A write that should have been taken back but could not be: it stands although the change failed.
    std::exception_ptr undoFailure;

    bool succeeded() const { return outcome == Outcome::saved || outcome == Outcome::unchanged; }
    // How many writes of the kind stand.
    int count(Write write) const { return int(done.count(write)); }
    // The failure as it prints ("Exception: ..."); empty when there was none.
    QString failureText() const { return failure ? AppException::describe(failure) : QString(); }
    // For a caller that goes on only after a change went through.
    void throwIfFailed() const {
        if (failure)
            std::rethrow_exception(failure);
    }

    // Moves the writes of one kind that stand, from the one at index `since` of done on, to undone: they were taken
    // back.
    void takeBack(Write write, qsizetype since = 0) {
        for (qsizetype i = done.size() - 1; i >= since; --i)
            if (done[i] == write) {
                done.removeAt(i);
                undone.append(write);
            }
    }

    // The outcome once the steps ended: failed with their failure, else saved when they wrote anything.
    void conclude(const std::exception_ptr& stepsFailure) {
        if (stepsFailure) {
            outcome = Outcome::failed;
            failure = stepsFailure;
        } else if (outcome == Outcome::unchanged && !done.isEmpty()) {
            outcome = Outcome::saved;
        }
    }

    // Waits for the steps, which note their writes in the result and raise their failure, and answers the result
    // concluded.
    template <class Result> static QCoro::Task<Result> concluded(QCoro::Task<> steps, std::shared_ptr<Result> result) {
        auto settled = settle(std::move(steps));
        const Settled<void> ended = co_await settled;
        result->conclude(ended.failure);
        Result concludedResult = std::move(*result);
        co_return concludedResult;
    }
};
