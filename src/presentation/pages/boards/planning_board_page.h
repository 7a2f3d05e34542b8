#pragma once

#include "core/api/create_keys.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "presentation/app/page.h"
#include "presentation/pages/boards/board_state.h"

#include <QDate>
#include <QVariantMap>

#include <optional>

class BoardView;
class MainScaffold;
class QStackedWidget;

// A planning board page: the frame, the board's body and its "+" action, over one BoardState. The vehicle and
// operator boards are two configurations of it. It hears the route observer: whenever a page or dialog over it
// closes, it reads its filters and settings again and reloads its whole window.
class PlanningBoardPage : public Page {
    Q_OBJECT
public:
    PlanningBoardPage(AppContext& context, Employee employee, BoardKind kind, QWidget* parent = nullptr);
    ~PlanningBoardPage() override;

    const Employee& employee() const { return _employee; }
    MainScaffold* scaffold() const { return _scaffold; }
    BoardState* state() const { return _state; }
    BoardView* view() const { return _view; }
    // The narrow frame's action: the "+" button, or a busy ring while a move or a refresh runs.
    QStackedWidget* action() const { return _action; }

    void uncovered() override;

private:
    // The corner's "Filtri": the board's filter drawer, made anew, from the right edge.
    void _openFilterDrawer();
    // A card was dropped on a cell: the day and the resource (index into the board's resources).
    void _onEngagementDrop(const QVariantMap& payload, const QDate& day, int resourceIndex);
    QCoro::Task<> _moveEngagement(Engagement engagement, int sourceId, QDate day, int targetId);
    QCoro::Task<> _openEngagement(int engagementId);
    void _newEngagement();
    void _setTitleWithCompany(const QString& name);
    void _updateAction();

    Employee _employee;
    BoardState* _state;
    BoardView* _view;
    MainScaffold* _scaffold;
    QStackedWidget* _action;
    // The keys of the last move that failed: dropping the same card on the same cell again is its retry.
    struct FailedMove {
        int engagementId = 0;
        QDate day;
        int sourceId = 0;
        int targetId = 0;
        CreateKeys keys;
        bool operator==(const FailedMove& other) const {
            return engagementId == other.engagementId && day == other.day && sourceId == other.sourceId &&
                   targetId == other.targetId;
        }
    };
    std::optional<FailedMove> _failedMove;
};
