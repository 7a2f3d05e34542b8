#pragma once

#include "data/models/conflict_check_result.h"
#include "data/models/engagement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// How one change of an engagement through EngagementChanger ended: the outcome, what was written and stands, what
// was written and then taken back after a later step failed, and the failure itself. Every change answers one; none
// throws.
struct EngagementChangeResult {
    enum class Outcome {
        // Every write went through.
        saved,
        // There was nothing to write.
        unchanged,
        // The conflict check found busy operators or vehicles; nothing was written.
        conflict,
        // The target resource already holds the engagement; nothing was written.
        alreadyAssigned,
        // A read or a write failed; see done and undone for what stands.
        failed,
    };
    // The records a change writes (creates, updates and deletions alike). The source of a duplication marked as its
    // series' master is a kind of its own, so that the engagements counted are the copies.
    enum class Write { engagement, employeeLink, vehicleLink, seriesMaster };

    Outcome outcome = Outcome::unchanged;
    ConflictCheckResult conflicts;
    // The engagement as the change left it: the last write of it that stands, or as read when nothing was written;
    // none when no engagement of the change stands (a deletion, a creation taken back).
    std::optional<Engagement> engagement;
    // One entry a write that stands, in the order they were made.
    QList<Write> done;
    // One entry a write that was made and then taken back.
    QList<Write> undone;
    // The days of series members left alone because the carried-over change would double-book them.
    QList<QDate> skippedDays;
    std::exception_ptr failure;
    // A write that should have been taken back but could not be: it stands although the change failed.
    std::exception_ptr undoFailure;
    // A failed change that left the engagement otherwise than before it (a move stopped half-way, a save whose links
    // failed): one sentence on what is stored now, with the names the user knows; empty when nothing of it stands.
    QString storedText;

    bool succeeded() const { return outcome == Outcome::saved || outcome == Outcome::unchanged; }
    bool wasUndone(Write write) const { return undone.contains(write); }
    // How many writes of the kind stand: the engagements a series deletion or carry-over wrote, for one.
    int count(Write write) const { return int(done.count(write)); }
    // The failure as it prints ("Exception: ..."); empty when there was none.
    QString failureText() const;
    // For a caller that goes on only after a change went through.
    void throwIfFailed() const {
        if (failure)
            std::rethrow_exception(failure);
    }
    // Moves the writes of one kind that stand, from the one at index `since` of done on, to undone: they were taken
    // back.
    void takeBack(Write write, qsizetype since = 0);
};
