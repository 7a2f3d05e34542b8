#pragma once

#include "core/utils/task_group.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/vehicle.h"
#include "presentation/pages/boards/board_kind.h"
#include "presentation/pages/boards/cell_map.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>

#include <exception>
#include <optional>

class ConnectivityService;
class Repositories;

// What a read of the board asks for: the company's resources in the calendar and the engagements of the window.
struct BoardQuery {
    int companyId = 0;
    std::optional<int> calendarId;
    bool onlyActive = false;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
    // When given and offline once the window's engagements came from the cache, their links are read there at once
    // (every request would be refused and fall back to the cache anyway).
    const ConnectivityService* connectivity = nullptr;
};

// The reads of a planning board through its repositories, online or from the cache as the repositories decide. They
// touch no board state: they run after awaits that the board may not outlive, and each keeps what it uses.
namespace BoardReads {

// The board's resources: its vehicles or its operators.
struct ResourcesRead {
    QList<Vehicle> vehicles;
    QList<Employee> employees;

    int size(BoardKind kind) const { return int(kind == BoardKind::vehicle ? vehicles.size() : employees.size()); }
};

// A window's engagements and their links. The links' failure is kept: it counts only where the links are used.
struct WindowRead {
    QList<Engagement> engagements;
    Settled<QList<BoardLink>> links;
};

// What a full load and a refresh both read: the resources and the window.
struct BoardRead {
    Settled<ResourcesRead> resources;
    Settled<WindowRead> window;

    std::exception_ptr failure() const { return firstFailure({resources.failure, window.failure}); }
};

// The links of the engagements with the given ids as (engagement, resource) pairs, over repositories of their own;
// no ids read no link (rather than every link of the company).
QCoro::Task<QList<BoardLink>> readLinks(BoardKind kind, const Repositories& repos, int companyId,
                                        QList<int> engagementIds);
// The company's vehicles or operators in the query's calendar, only the active ones when it asks so.
QCoro::Task<ResourcesRead> readResources(BoardKind kind, const Repositories& repos, BoardQuery query);
// The window's engagements, then their links: the links' read, the longest of a load, does not wait for the
// resources' read and its cache work, nor for the engagements' records. It starts on the ids the service's answer
// holds and stands when the records have those very ids (else it is read again for theirs). Offline it is one cache
// query, queued right behind the engagements' and picking the window's engagements itself.
QCoro::Task<WindowRead> readWindow(BoardKind kind, const Repositories& repos, BoardQuery query);
// The resources and the window at once. Each is awaited even when the other failed, since they use the caller's
// repositories.
QCoro::Task<BoardRead> readBoard(BoardKind kind, const Repositories& repos, BoardQuery query);

} // namespace BoardReads
