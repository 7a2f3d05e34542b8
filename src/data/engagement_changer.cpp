/*
 * Moves one engagement to another day and, when asked, from one vehicle or operator to another.
 * moveEngagement runs the steps of _move, which reads the engagement and its links, checks for
 * clashes, writes the dates and then leaves the link to _moveLink. The dates go before the link,
 * so a link failure is answered by writing the old record back. The two methods share the result
 * and the record as read; the latter is filled once the dates are written and tells moveEngagement
 * whether there is something to restore.
 */
#include "data/engagement_changer.h"

#include "core/api/general_exception.h"
#include "core/utils/italian_text.h"
#include "core/utils/task_group.h"
#include "data/repositories/conflict_repository.h"
#include "data/repositories/engagement_repository.h"
#include "data/repositories/link_engagement_employee_repository.h"
#include "data/repositories/link_engagement_vehicle_repository.h"
#include "data/vehicle_link_move_incomplete.h"

#include <QList>

std::pair<QDateTime, QDateTime> EngagementChanger::movedSpan(const QDateTime& start, const QDateTime& end,
                                                             const QDate& targetDay) {
    const qint64 length = start.msecsTo(end);
    // Seconds are dropped from the start while the length is kept to the millisecond: 22:15:30 to
    // 02:00:30 (3 h 45 min) becomes 22:15:00 on the target day to 02:00:00 on the day after.
    const QTime time(start.time().hour(), start.time().minute());
    const QDateTime newStart(targetDay, time, start.timeSpec());
    return {newStart, newStart.addMSecs(length)};
}

QCoro::Task<EngagementChangeResult> EngagementChanger::moveEngagement(Move move) {
    EngagementChangeResult result;
    std::optional<Engagement> before;
    // Settled rather than awaited in a try block, because C++ allows no co_await inside a catch
    // handler and the restore below has to be awaited.
    auto steps = settle(_move(move, result, before));
    const Settled<void> ended = co_await steps;
    result.conclude(ended.failure);
    // An empty before means that the dates were not written, so a failed read, check or update
    // leaves nothing to restore.
    if (ended.ok() || !before)
        co_return result;

    // The dates went through but the resource did not: the engagement goes back to its old time.
    bool onBoth = false;
    // Rethrown just to learn the type of the failure. Other types are dropped here because the
    // result has already been concluded with them.
    try {
        std::rethrow_exception(ended.failure);
    } catch (const VehicleLinkMoveIncomplete&) {
        onBoth = true;
    } catch (...) {
    }
    EngagementRepository engagements(_api, _db);
    Engagement original = *before;
    auto restore = settle(engagements.updateEngagement(original));
    const Settled<Engagement> restored = co_await restore;
    std::optional<QDateTime> newStart;
    if (!restored.ok()) {
        result.undoFailure = restored.failure;
        // The restore failed, so the engagement keeps the moved dates; result.engagement still
        // holds the moved record, and its start goes into the account for the user.
        newStart = result.engagement ? result.engagement->dateIni : std::nullopt;
    } else {
        result.takeBack(EngagementChangeResult::Write::engagement);
        result.engagement = before;
    }
    const bool vehicleMove = move.resource == Move::Resource::vehicle;
    // The new link stands beside the old one, but _move did not note it because _moveLink raised,
    // so it is added here.
    if (onBoth)
        result.done.append(vehicleMove ? EngagementChangeResult::Write::vehicleLink
                                       : EngagementChangeResult::Write::employeeLink);
    // With the dates restored and the link back on the source alone, the engagement is as before
    // and storedText stays empty.
    if (onBoth || !restored.ok())
        result.storedText = halfMoveText(move, before->title.value_or(QString()), onBoth, newStart);
    co_return result;
}

QCoro::Task<> EngagementChanger::_move(Move move, EngagementChangeResult& result, std::optional<Engagement>& before) {
    const bool vehicleMove = move.resource == Move::Resource::vehicle;
    const bool otherResource = move.targetResourceId != move.sourceResourceId;
    EngagementRepository engagements(_api, _db);
    LinkEngagementEmployeeRepository employeeLinks(_api, _db);
    LinkEngagementVehicleRepository vehicleLinks(_api, _db);
    ConflictRepository conflicts(_api);

    // The record as it is now, not as the board loaded it: another user may have changed it since.
    const int engagementId = move.engagementId;
    auto readTask = engagements.getEngagementById(engagementId);
    Engagement current = co_await readTask;
    if (!current.dateIni || !current.dateEnd)
        throw GeneralException(QStringLiteral("L'intervento non ha data di inizio o di fine."));
    const std::pair<QDateTime, QDateTime> span = movedSpan(*current.dateIni, *current.dateEnd, move.targetDay);
    const QDateTime newStart = span.first;
    const QDateTime newEnd = span.second;

    const int companyId = move.companyId;
    std::optional<QList<int>> ids = QList<int>{engagementId};
    auto employeeTask = employeeLinks.getLinksByCompany(companyId, ids);
    const QList<LinkEngagementEmployee> employeeRows = co_await employeeTask;
    auto vehicleTask = vehicleLinks.getLinksByCompany(companyId, ids);
    const QList<LinkEngagementVehicle> vehicleRows = co_await vehicleTask;

    QList<int> employeeIds;
    for (const auto& link : employeeRows)
        if (!employeeIds.contains(link.employeeId))
            employeeIds.append(link.employeeId);
    QList<int> vehicleIds;
    for (const auto& link : vehicleRows)
        if (!vehicleIds.contains(link.vehicleId))
            vehicleIds.append(link.vehicleId);

    // A second link to the same resource would book it twice for one engagement.
    QList<int>& moved = vehicleMove ? vehicleIds : employeeIds;
    if (otherResource && moved.contains(move.targetResourceId)) {
        result.outcome = EngagementChangeResult::Outcome::alreadyAssigned;
        result.engagement = current;
        co_return;
    }
    if (otherResource) {
        // The check is made with the resources as they will be after the move: vehicles 4 and 7,
        // with 4 moved to 9, are checked as 7 and 9. The other kind of resource is checked too,
        // since the new day concerns it as well.
        moved.removeAll(move.sourceResourceId);
        moved.append(move.targetResourceId);
    }

    // Without this exclusion a shift that overlaps the engagement's own old time would clash with
    // itself.
    std::optional<int> exclude = engagementId;
    auto checkTask = conflicts.checkResourceConflicts(companyId, exclude, newStart, newEnd, employeeIds, vehicleIds);
    ConflictCheckResult check = co_await checkTask;
    if (check.hasConflicts()) {
        result.outcome = EngagementChangeResult::Outcome::conflict;
        result.conflicts = check;
        result.engagement = current;
        co_return;
    }

    Engagement::Changes changes;
    changes.dateIni = newStart;
    changes.dateEnd = newEnd;
    Engagement movedRecord = current.copyWith(changes);
    auto updateTask = engagements.updateEngagement(movedRecord);
    co_await updateTask;
    // Set after the write went through and not earlier: moveEngagement takes a filled before as
    // the sign that the old record must be written back.
    before = current;
    result.done.append(EngagementChangeResult::Write::engagement);
    result.engagement = movedRecord;

    if (otherResource) {
        auto linkTask = _moveLink(move, vehicleRows, result);
        co_await linkTask;
        result.done.append(vehicleMove ? EngagementChangeResult::Write::vehicleLink
                                       : EngagementChangeResult::Write::employeeLink);
    }
}

QString EngagementChanger::halfMoveText(const Move& move, const QString& title, bool onBoth,
                                        const std::optional<QDateTime>& newStart) {
    const bool vehicle = move.resource == Move::Resource::vehicle;
    // The source flag matters just for the fallback wording, when the board gave no name for the
    // resource.
    const auto to = [vehicle](const QString& name, bool source) {
        if (!name.isEmpty())
            return ItalianText::toName(name);
        if (vehicle)
            return source ? QStringLiteral("al veicolo di partenza") : QStringLiteral("al veicolo di arrivo");
        return source ? QStringLiteral("all'operatore di partenza") : QStringLiteral("all'operatore di arrivo");
    };
    const QString engagement =
        title.isEmpty() ? QStringLiteral("L'intervento") : QStringLiteral("L'intervento «%1»").arg(title);
    // Both names go into one arg call, which replaces the markers together, so a name that
    // contains a marker such as %2 is not filled in by mistake.
    const QString where =
        onBoth
            ? QStringLiteral("è ora assegnato sia %1 sia %2").arg(to(move.sourceName, true), to(move.targetName, false))
            : QStringLiteral("è ancora assegnato %1").arg(to(move.sourceName, true));
    // No new start means that the old dates were restored. With no title or names, a vehicle on
    // both sides then reads: "L'intervento è ora assegnato sia al veicolo di partenza sia al
    // veicolo di arrivo, con l'orario di prima."
    const QString when = newStart ? QStringLiteral("ma con il nuovo orario, %1")
                                        .arg(newStart->toString(QStringLiteral("dd/MM/yyyy 'alle' HH:mm")))
                                  : QStringLiteral("con l'orario di prima");
    return engagement + QLatin1Char(' ') + where + QStringLiteral(", ") + when + QLatin1Char('.');
}

QCoro::Task<> EngagementChanger::_moveLink(Move move, QList<LinkEngagementVehicle> vehicleLinks,
                                           EngagementChangeResult& result) {
    const int companyId = move.companyId;
    const int engagementId = move.engagementId;
    const int target = move.targetResourceId;
    const int source = move.sourceResourceId;
    // For an operator one repository call does the whole change; the exchange in two steps below
    // is for vehicles.
    if (move.resource == Move::Resource::employee) {
        LinkEngagementEmployeeRepository links(_api, _db);
        auto task = links.moveEngagement(companyId, engagementId, target, source);
        co_await task;
        co_return;
    }
    const LinkEngagementVehicle* sourceLink = nullptr;
    for (const auto& link : vehicleLinks)
        if (link.vehicleId == source) {
            sourceLink = &link;
            break;
        }
    // Raised before a link is written, so moveEngagement has just the dates to put back.
    if (!sourceLink)
        throw GeneralException(QString::fromUtf8("Link originale non trovato per veicolo %1 e intervento %2")
                                   .arg(source)
                                   .arg(engagementId));
    const int sourceLinkId = sourceLink->id;

    // The new link is made before the old one goes, so the engagement never stands without a vehicle.
    LinkEngagementVehicleRepository links(_api, _db);
    LinkEngagementVehicle moved;
    moved.companyId = companyId;
    moved.engagementId = engagementId;
    moved.vehicleId = target;
    auto post = links.postLink(moved, _keys);
    const std::optional<int> movedLinkId = co_await post;

    auto removal = settle(links.deleteLink(sourceLinkId));
    const Settled<void> removed = co_await removal;
    if (removed.ok())
        co_return;
    // The old link stays: take the new one back so that the engagement is left on its old vehicle.
    bool undone = false;
    // Without the new link's id there is nothing to delete it by, so the move counts as
    // incomplete, just as when the deletion fails.
    if (movedLinkId) {
        auto undo = settle(links.deleteLink(*movedLinkId));
        const Settled<void> takenBack = co_await undo;
        undone = takenBack.ok();
    }
    if (!undone)
        throw VehicleLinkMoveIncomplete(removed.failure);
    // The new link was not yet in done, as _move notes it after this method returns, so it is
    // entered in undone alone. The caller gets the failure that kept the old link in place.
    result.undone << EngagementChangeResult::Write::vehicleLink;
    std::rethrow_exception(removed.failure);
}
