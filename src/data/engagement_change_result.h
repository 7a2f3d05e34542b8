#pragma once

#include "data/change_result.h"
#include "data/models/conflict_check_result.h"
#include "data/models/engagement.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// What a change of an engagement through EngagementChanger can do and how it can end.
struct EngagementChange {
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
};

// How one change of an engagement ended (see ChangeResult): beside the outcome and the writes, the clashes found,
// the engagement as it stands and the days left alone. count(Write::engagement) is how many engagements a series
// deletion or carry-over wrote.
struct EngagementChangeResult : ChangeResult<EngagementChange> {
    ConflictCheckResult conflicts;
    // The engagement as the change left it: the last write of it that stands, or as read when nothing was written;
    // none when no engagement of the change stands (a deletion, a creation taken back).
    std::optional<Engagement> engagement;
    // The days of series members left alone because the carried-over change would double-book them.
    QList<QDate> skippedDays;
    // A failed change that left the engagement otherwise than before it (a move stopped half-way, a save whose links
    // failed): one sentence on what is stored now, with the names the user knows; empty when nothing of it stands.
    QString storedText;
};
