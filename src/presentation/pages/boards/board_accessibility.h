#pragma once

class BoardGrid;
class QAccessibleInterface;

// What a planning board is to assistive technology: a table with a row or column per resource and per day of the
// window, its headers the resources' names and the days' labels, each day cell named by its cards with their times
// and holding them as buttons that open the engagement, the corner holding "Filtri" and "Vai a oggi". The keyboard's
// cursor is the table's focused and selected cell. The cells read the grid live, so a reload never leaves one
// telling what was.
namespace BoardAccessibility {

QAccessibleInterface* tableFor(BoardGrid* grid);
// The grid was measured anew (days, resources or cards changed): a listening screen reader reads the table again.
void tableChanged(BoardGrid* grid);
// The place under the keyboard's cursor has the focus: a listening screen reader says it.
void cursorFocused(BoardGrid* grid);

} // namespace BoardAccessibility
