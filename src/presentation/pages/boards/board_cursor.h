#pragma once

#include "presentation/pages/boards/board_layout.h"

#include <QList>

// Where the keyboard stands on a board's grid, and where the arrow keys take it: a cell of the grid (the header row
// and column included), a card of a day cell, or one of the corner's two buttons. The month separators of the day
// axis hold nothing and are passed over. Up and Down go through a cell's cards before they leave it, as the cards
// stand one under the other; Left and Right go to the next cell. Rules over BoardLayout alone, tested without
// painting.
struct BoardCursor {
    enum class Step { left, right, up, down };
    // The corner's buttons, left to right.
    enum CornerButton { filters = 0, today = 1 };

    int row = 1;
    int column = 1;
    // A day cell: its card (0 also in an empty cell); the corner: its button.
    int part = 0;

    bool operator==(const BoardCursor&) const = default;

    bool isCorner() const { return row == 0 && column == 0; }
    bool isDayCell() const { return row > 0 && column > 0; }

    // The cursor moved one step; where no cell lies that way it stays.
    BoardCursor moved(const BoardLayout& layout, Step step) const;
    // The nearest place the cursor can stand on the layout as it is now (after a reload, fewer cards or rows).
    BoardCursor clamped(const BoardLayout& layout) const;

    // Whether the row or column is a month separator of the day axis.
    static bool isSeparatorRow(const BoardLayout& layout, int row);
    static bool isSeparatorColumn(const BoardLayout& layout, int column);
    // The cards of a day cell.
    static int cardCount(const BoardLayout& layout, int row, int column);
};
