#pragma once

#include "presentation/pages/boards/board_state.h"

// What the board tests and the gallery set on a board's state that a user reaches only by way of other pages or
// of time: the saved widths, the drag setting, the paging button, the refresh timer's tick.
struct BoardStateTestAccess {
    static void setColumnWidths(BoardState& state, QList<double> widths) { state._columnWidths = std::move(widths); }
    static void setDragAndDropEnabled(BoardState& state, bool enabled) { state._dragAndDropEnabled = enabled; }
    static void showLoadMoreButton(BoardState& state) {
        state._showLoadMoreButton = true;
        emit state.changed();
    }
    static void autoRefreshTick(BoardState& state) { state._onAutoRefreshTick(); }
};
