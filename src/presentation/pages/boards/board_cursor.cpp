/*
 * Works out where the keyboard's cursor goes on a board, from the layout alone and without
 * changing the cursor it is asked on. A move first brings the cursor to a place that exists, then
 * looks for the next line that is not a month separator. Row, column and part are settled in that
 * order, because the range of the part depends on the cell reached.
 */
#include "presentation/pages/boards/board_cursor.h"

#include <algorithm>

bool BoardCursor::isSeparatorRow(const BoardLayout& layout, int row) {
    return layout.kind() == BoardKind::vehicle && row > 0 && layout.isSeparator(layout.entryIndex(row, 1));
}

bool BoardCursor::isSeparatorColumn(const BoardLayout& layout, int column) {
    return layout.kind() == BoardKind::employee && column > 0 && layout.isSeparator(layout.entryIndex(1, column));
}

int BoardCursor::cardCount(const BoardLayout& layout, int row, int column) {
    const QList<Engagement>* cards = layout.engagementsAt(row, column);
    return cards ? int(cards->size()) : 0;
}

namespace {

// The next row or column from `from` by `by` that is not a separator; -1 when there is none inside the grid.
template <class IsSeparator> int nextCursorLine(int from, int by, int count, IsSeparator isSeparator) {
    for (int at = from + by; at >= 0 && at < count; at += by)
        if (!isSeparator(at))
            return at;
    return -1;
}

} // namespace

// Down through a cell of 3 cards goes from part 0 to 1 to 2, then to part 0 of the next row.
BoardCursor BoardCursor::moved(const BoardLayout& layout, Step step) const {
    const BoardCursor from = clamped(layout);
    if (layout.rowCount() == 0 || layout.columnCount() == 0)
        return from;
    BoardCursor to = from;
    const auto separatorColumn = [&](int column) { return isSeparatorColumn(layout, column); };
    const auto separatorRow = [&](int row) { return isSeparatorRow(layout, row); };
    switch (step) {
    case Step::left:
    case Step::right: {
        const int by = step == Step::left ? -1 : 1;
        // Right from the left button reaches the right one first; the next Right makes part 2,
        // fails this test and leaves the corner for column 1.
        if (from.isCorner() && from.part + by >= filters && from.part + by <= today) {
            to.part = from.part + by;
            return to;
        }
        const int column = nextCursorLine(from.column, by, layout.columnCount(), separatorColumn);
        if (column < 0)
            return from;
        to.column = column;
        // Into the corner from the right: its right-hand button first.
        to.part = to.isCorner() ? today : 0;
        return to;
    }
    case Step::up:
    case Step::down: {
        const int by = step == Step::up ? -1 : 1;
        if (from.isDayCell()) {
            const int part = from.part + by;
            if (part >= 0 && part < cardCount(layout, from.row, from.column)) {
                to.part = part;
                return to;
            }
        }
        const int row = nextCursorLine(from.row, by, layout.rowCount(), separatorRow);
        if (row < 0)
            return from;
        to.row = row;
        // Coming up into a day cell: its lowest card; down: its first.
        to.part = 0;
        // Coming up into a cell of 4 cards lands on part 3, and into an empty one on 0. Coming up
        // into the corner keeps 0, its left button.
        if (to.isDayCell() && by < 0)
            to.part = std::max(0, cardCount(layout, to.row, to.column) - 1);
        return to;
    }
    }
    return from;
}

BoardCursor BoardCursor::clamped(const BoardLayout& layout) const {
    BoardCursor to = *this;
    // The inner bound keeps the upper limit from being -1 on an empty layout, which std::clamp
    // does not allow.
    to.row = std::clamp(row, 0, std::max(0, layout.rowCount() - 1));
    to.column = std::clamp(column, 0, std::max(0, layout.columnCount() - 1));
    // Off a separator: the next line on, else the one before.
    if (isSeparatorRow(layout, to.row)) {
        const auto separatorRow = [&](int r) { return isSeparatorRow(layout, r); };
        const int next = nextCursorLine(to.row, 1, layout.rowCount(), separatorRow);
        to.row = next >= 0 ? next : std::max(0, nextCursorLine(to.row, -1, layout.rowCount(), separatorRow));
    }
    if (isSeparatorColumn(layout, to.column)) {
        const auto separatorColumn = [&](int c) { return isSeparatorColumn(layout, c); };
        const int next = nextCursorLine(to.column, 1, layout.columnCount(), separatorColumn);
        to.column =
            next >= 0 ? next : std::max(0, nextCursorLine(to.column, -1, layout.columnCount(), separatorColumn));
    }
    // Comes last, once the cell is final: part 3 in a cell left with 2 cards becomes 1.
    if (to.isCorner())
        to.part = std::clamp(part, int(filters), int(today));
    else if (to.isDayCell())
        to.part = std::clamp(part, 0, std::max(0, cardCount(layout, to.row, to.column) - 1));
    else
        to.part = 0;
    return to;
}
