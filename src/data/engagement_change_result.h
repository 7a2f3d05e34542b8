#pragma once

#include "data/models/conflict_check_result.h"
#include "data/models/engagement.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

// How one change of an engagement through EngagementChanger ended: the outcome, what was written and stands, what
// was written and then taken back after a later step failed, and the failure itself.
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
    // The writes a change is made of.
    enum class Write { engagement, employeeLink, vehicleLink };

    Outcome outcome = Outcome::unchanged;
    ConflictCheckResult conflicts;
    // The engagement as the last successful write left it.
    std::optional<Engagement> engagement;
    QList<Write> done;
    QList<Write> undone;
    std::exception_ptr failure;
    // A write that should have been taken back but could not be: it stands although the change failed.
    std::exception_ptr undoFailure;
    // A failed change that left the engagement otherwise than before it: one sentence on what is stored now, with
    // the names the user knows; empty when nothing of it stands.
    QString storedText;

    bool succeeded() const { return outcome == Outcome::saved || outcome == Outcome::unchanged; }
    bool wasUndone(Write write) const { return undone.contains(write); }
    // The failure as it prints ("Exception: ..."); empty when there was none.
    QString failureText() const;
};
