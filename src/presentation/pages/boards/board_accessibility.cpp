/*
 * Presents the board grid to assistive technology as a tree of three levels: the table, its cells
 * with the headers and the corner among them, and the cards or buttons inside a cell. BoardTable
 * makes a BoardPlace at its first ask, registers it with QAccessible and keeps only its id. A
 * place stores just the grid, a kind and a position, and works out names, rectangles and states
 * from the grid when asked. Places reach their parent and children through the grid's registered
 * interface, which therefore has to be a BoardTable. A table change empties the store of places,
 * while a cursor change announces the place now focused.
 */
#include "presentation/pages/boards/board_accessibility.h"

#include "presentation/pages/boards/board_grid.h"

#include <QAccessible>
#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QWindow>

namespace {

// A place of the grid as assistive technology sees it: a cell (the headers and the corner included), a card of a
// day cell, or a button of the corner.
enum class PlaceKind { cell = 0, card = 1, cornerButton = 2 };

// Packs a place into one number: the kind from bit 60 up, then 20 bits each for row, column and
// part. Card 1 of row 2, column 3 gives (1 << 60) | (2 << 40) | (3 << 20) | 1. Keys stay distinct
// as long as row, column and part are each below 1048576; the masks keep a larger number from
// spilling into its neighbour.
quint64 placeKey(PlaceKind kind, int row, int column, int part) {
    return (quint64(kind) << 60) | (quint64(row & 0xFFFFF) << 40) | (quint64(column & 0xFFFFF) << 20) |
           quint64(part & 0xFFFFF);
}

class BoardTable;

// One class serves all three kinds, so the methods branch on the kind. A place can outlive what it
// points at: the guarded grid pointer turns null with the grid, and a reload can take its row or
// card away. That is why most answers start from isValid().
class BoardPlace : public QAccessibleInterface,
                   public QAccessibleTableCellInterface,
                   public QAccessibleActionInterface {
public:
    BoardPlace(BoardGrid* grid, PlaceKind kind, BoardCursor place) : _grid(grid), _kind(kind), _place(place) {}

    bool isValid() const override;
    // A place has no QObject behind it; QAccessible knows it only by the id it was registered
    // under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface: the day cells (the headers are the table's header cells).
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override;
    // The table interface counts day cells without the headers, so grid row 1 is its row 0.
    // BoardTable::cellAt adds the one back; the two must change together.
    int columnIndex() const override { return _place.column - 1; }
    int rowIndex() const override { return _place.row - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& action) override;
    QStringList keyBindingsForAction(const QString& action) const override;

    BoardGrid* grid() const { return _grid; }
    PlaceKind kind() const { return _kind; }
    const BoardCursor& place() const { return _place; }

private:
    BoardTable* boardTable() const;
    // Whether the keyboard's cursor stands on this place.
    bool isCursor() const;

    QPointer<BoardGrid> _grid;
    PlaceKind _kind;
    BoardCursor _place;
};

// Stands for the grid widget itself and owns the life of its places. Two numberings meet here:
// child() and indexOfChild() count every cell from the corner on, while the table interface counts
// day cells only.
class BoardTable : public AccessibleControlInterface, public QAccessibleTableInterface {
public:
    explicit BoardTable(BoardGrid* grid) : AccessibleControlInterface(grid, grid) {}
    ~BoardTable() override { forget(); }

    BoardGrid* grid() const { return static_cast<BoardGrid*>(widget()); }
    const BoardLayout& layout() const { return grid()->layout(); }

    // The one interface of a place, made at its first ask and kept until the table changes.
    QAccessibleInterface* place(PlaceKind kind, int row, int column, int part = 0) const {
        const quint64 key = placeKey(kind, row, column, part);
        // A missing key yields id 0, which stands for no interface. A known id is still looked up,
        // because the interface behind it may have been deleted in the meantime; then the place is
        // made again under the same key.
        if (const QAccessible::Id id = _places.value(key))
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(id))
                return known;
        auto* made = new BoardPlace(grid(), kind, BoardCursor{row, column, part});
        // Registering hands the new interface to QAccessible's cache, so it is released by id in
        // forget() and not by a delete here.
        _places.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    // The place the keyboard's cursor stands on: the card, the corner's button or the cell.
    QAccessibleInterface* cursorPlace() const {
        const BoardCursor& at = grid()->keyCursor();
        if (at.isCorner())
            return place(PlaceKind::cornerButton, 0, 0, at.part);
        if (grid()->engagementAt(at))
            return place(PlaceKind::card, at.row, at.column, at.part);
        return place(PlaceKind::cell, at.row, at.column);
    }
    // Deletes the registered places by id, since no QObject's end would do it for them. Pointers
    // handed out earlier are dead afterwards, so none may be held across a table change.
    void forget() {
        for (const QAccessible::Id id : std::as_const(_places))
            QAccessible::deleteAccessibleInterface(id);
        _places.clear();
    }

    // The grid's cells, headers included, row by row.
    int childCount() const override { return layout().rowCount() * layout().columnCount(); }
    QAccessibleInterface* child(int index) const override {
        const int columns = layout().columnCount();
        if (index < 0 || index >= childCount() || columns == 0)
            return nullptr;
        // Inverse of indexOfChild(): with 4 columns, index 6 is row 1, column 2, and 1 * 4 + 2
        // gives 6 again.
        return place(PlaceKind::cell, index / columns, index % columns);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto* cell = dynamic_cast<const BoardPlace*>(child);
        // Cards and corner buttons are children of their cell, not of the table, so they have no
        // index here; neither has a cell that a reload has put outside the layout.
        if (!cell || cell->grid() != grid() || cell->kind() != PlaceKind::cell || !cell->isValid())
            return -1;
        return cell->place().row * layout().columnCount() + cell->place().column;
    }
    // Takes screen coordinates, turns them into viewport ones and lets the layout allow for the
    // scrolling. The answer is the cell; the card or button under the point comes from the cell's
    // own childAt().
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPointF point = grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const BoardHit hit = layout().hitTest(point, grid()->scrollOffset());
        if (hit.row < 0)
            return nullptr;
        return place(PlaceKind::cell, hit.row, hit.column);
    }
    QAccessibleInterface* focusChild() const override { return grid()->hasFocus() ? cursorPlace() : nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return AccessibleControlInterface::interface_cast(type);
    }

    // QAccessibleTableInterface: the day cells, without the header row and column.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return nullptr;
        return place(PlaceKind::cell, row + 1, column + 1);
    }
    // The selection is the cursor's day cell, so it holds one cell at most, and none while the
    // cursor is on a header or the corner.
    int selectedCellCount() const override { return grid()->keyCursor().isDayCell() ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        const BoardCursor& at = grid()->keyCursor();
        if (!at.isDayCell())
            return {};
        return {place(PlaceKind::cell, at.row, at.column)};
    }
    QString columnDescription(int column) const override {
        return grid()->placeText(BoardCursor{0, column + 1, 0}, true);
    }
    QString rowDescription(int row) const override { return grid()->placeText(BoardCursor{row + 1, 0, 0}, true); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    // Leaves out the header column; the lower bound keeps an empty layout at 0 where the
    // subtraction would give -1.
    int columnCount() const override { return std::max(0, layout().columnCount() - 1); }
    int rowCount() const override { return std::max(0, layout().rowCount() - 1); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // QAccessible calls this while it delivers the event sent by tableChanged(), which is how a
    // reset of the grid reaches the stored places.
    void modelChange(QAccessibleTableModelChangeEvent*) override { forget(); }

private:
    // Mutable because the const queries of the interface fill it as places are first asked for.
    mutable QHash<quint64, QAccessible::Id> _places;
};

// Asks QAccessible for the grid's interface on each call instead of keeping a pointer to the
// table. The result is null once the grid is gone or when its interface is not a BoardTable, so
// callers check it.
BoardTable* BoardPlace::boardTable() const {
    return _grid ? dynamic_cast<BoardTable*>(QAccessible::queryAccessibleInterface(_grid.data())) : nullptr;
}

bool BoardPlace::isValid() const {
    if (!_grid)
        return false;
    const BoardLayout& layout = _grid->layout();
    if (_place.row < 0 || _place.column < 0 || _place.row >= layout.rowCount() || _place.column >= layout.columnCount())
        return false;
    switch (_kind) {
    case PlaceKind::cell:
        return true;
    // A card is addressed by its position in the cell, so it stops being valid when the cell has
    // fewer cards than that.
    case PlaceKind::card:
        return _grid->engagementAt(_place) != nullptr;
    case PlaceKind::cornerButton:
        return _place.isCorner();
    }
    return false;
}

QWindow* BoardPlace::window() const {
    return _grid && _grid->window() ? _grid->window()->windowHandle() : nullptr;
}

QAccessibleInterface* BoardPlace::parent() const {
    BoardTable* table = boardTable();
    if (!table)
        return nullptr;
    // For a card or button the parent is the cell at the same row and column, asked for with part
    // 0 so that the key matches the cell's one stored interface.
    if (_kind == PlaceKind::cell)
        return table;
    return table->place(PlaceKind::cell, _place.row, _place.column);
}

QAccessibleInterface* BoardPlace::child(int index) const {
    BoardTable* table = boardTable();
    if (!table || _kind != PlaceKind::cell || index < 0 || index >= childCount())
        return nullptr;
    if (_place.isCorner())
        return table->place(PlaceKind::cornerButton, 0, 0, index);
    return table->place(PlaceKind::card, _place.row, _place.column, index);
}

// Only valid cells have children: the corner its two buttons, a day cell its cards, a header none.
// child() relies on this count for its range check, and the index of a child is its part.
int BoardPlace::childCount() const {
    if (!isValid() || _kind != PlaceKind::cell)
        return 0;
    if (_place.isCorner())
        return 2;
    return _place.isDayCell() ? BoardCursor::cardCount(_grid->layout(), _place.row, _place.column) : 0;
}

int BoardPlace::indexOfChild(const QAccessibleInterface* child) const {
    auto* part = dynamic_cast<const BoardPlace*>(child);
    // The last test turns away a card whose part lies beyond the cards the cell has now.
    if (!part || part->grid() != _grid || part->kind() == PlaceKind::cell || part->place().row != _place.row ||
        part->place().column != _place.column || part->place().part >= childCount())
        return -1;
    return part->place().part;
}

QAccessibleInterface* BoardPlace::childAt(int x, int y) const {
    for (int i = 0; i < childCount(); ++i)
        if (QAccessibleInterface* part = child(i); part && part->rect().contains(x, y))
            return part;
    return nullptr;
}

QString BoardPlace::text(QAccessible::Text kind) const {
    if (!isValid())
        return {};
    const bool vehicle = _grid->layout().kind() == BoardKind::vehicle;
    switch (kind) {
    case QAccessible::Name:
        if (_kind == PlaceKind::cornerButton)
            return _place.part == BoardCursor::filters ? QStringLiteral("Filtri") : QStringLiteral("Vai a oggi");
        // A cell and its first card hold the same position, part 0, so the kind has to go along
        // for the grid to tell them apart. rect() passes it for the same reason.
        return _grid->placeText(_place, _kind == PlaceKind::cell);
    case QAccessible::Description: {
        if (_kind == PlaceKind::card)
            return _grid->cardDescription(_place);
        // An inactive resource's header says so, as its lock's tooltip does.
        const BoardLayout& layout = _grid->layout();
        const bool header = _kind == PlaceKind::cell && !_place.isDayCell() && !_place.isCorner();
        const BoardResource* resource =
            header ? layout.resourceAt(layout.resourceIndex(_place.row, _place.column)) : nullptr;
        if (resource && resource->inactive)
            return vehicle ? QStringLiteral("Veicolo non attivo") : QStringLiteral("Operatore non attivo");
        return {};
    }
    default:
        return {};
    }
}

QRect BoardPlace::rect() const {
    if (!isValid())
        return {};
    // Rounds outward to whole pixels, so the rectangle covers the place fully; mapping to the
    // screen then moves only its top left corner and keeps the size.
    const QRect local = _grid->placeRect(_place, _kind == PlaceKind::cell).toAlignedRect();
    return QRect(_grid->viewport()->mapToGlobal(local.topLeft()), local.size());
}

// The corner, at row 0 and column 0, fails both header tests and is reported as a plain cell.
QAccessible::Role BoardPlace::role() const {
    if (_kind != PlaceKind::cell)
        return QAccessible::Button;
    if (_place.row == 0 && _place.column > 0)
        return QAccessible::ColumnHeader;
    if (_place.column == 0 && _place.row > 0)
        return QAccessible::RowHeader;
    return QAccessible::Cell;
}

// Expects a living grid; state() calls it only after isValid(). With the cursor on card 1 of a
// cell, card 1 answers true, while card 0 and the cell answer false.
bool BoardPlace::isCursor() const {
    const BoardCursor& at = _grid->keyCursor();
    if (at.row != _place.row || at.column != _place.column)
        return false;
    switch (_kind) {
    case PlaceKind::cell:
        // A cell holds the cursor itself when it has no card or button for it to stand on.
        return !at.isCorner() && !_grid->engagementAt(at);
    case PlaceKind::card:
    case PlaceKind::cornerButton:
        return at.part == _place.part;
    }
    return false;
}

QAccessible::State BoardPlace::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // The viewport's area on the screen: a place scrolled wholly out of it is reported as
    // invisible and offscreen, yet stays focusable.
    const QRect shown(_grid->viewport()->mapToGlobal(QPoint(0, 0)), _grid->viewport()->size());
    if (!_grid->isVisible() || !rect().intersects(shown)) {
        state.invisible = true;
        state.offscreen = true;
    }
    state.focusable = true;
    state.focused = _grid->hasFocus() && isCursor();
    // Selection belongs to the day cell and focus to the exact place. With the cursor on a card,
    // the card is focused and its cell selected; an empty day cell is both.
    if (_kind == PlaceKind::cell && _place.isDayCell()) {
        state.selectable = true;
        state.selected = _grid->keyCursor().row == _place.row && _grid->keyCursor().column == _place.column;
    }
    if (_kind == PlaceKind::card && _grid->isFoldable(_place)) {
        state.expandable = true;
        state.expanded = _grid->isUnfolded(_place);
        state.collapsed = !state.expanded;
    }
    return state;
}

// Headers and the corner share the class but are refused the cell interface, so their row or
// column index of -1 is not offered through it. Actions are open to every kind.
void* BoardPlace::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableCellInterface && _kind == PlaceKind::cell && _place.isDayCell())
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

bool BoardPlace::isSelected() const {
    return isValid() && _grid->keyCursor().row == _place.row && _grid->keyCursor().column == _place.column;
}

QList<QAccessibleInterface*> BoardPlace::columnHeaderCells() const {
    BoardTable* table = boardTable();
    if (!table)
        return {};
    return {table->place(PlaceKind::cell, 0, _place.column)};
}

QList<QAccessibleInterface*> BoardPlace::rowHeaderCells() const {
    BoardTable* table = boardTable();
    if (!table)
        return {};
    return {table->place(PlaceKind::cell, _place.row, 0)};
}

QAccessibleInterface* BoardPlace::table() const {
    return boardTable();
}

// The names offered here and the branches of doAction() have to match: press for cards and corner
// buttons, focus for every valid place.
QStringList BoardPlace::actionNames() const {
    if (!isValid())
        return {};
    QStringList names;
    // A card opens and the corner's buttons act as a click does; every place takes the cursor.
    if (_kind != PlaceKind::cell)
        names << pressAction();
    names << setFocusAction();
    return names;
}

// Checks validity and kind again, as a client may send any name at any time; an unknown one does
// nothing.
void BoardPlace::doAction(const QString& action) {
    if (!isValid())
        return;
    if (action == pressAction() && _kind != PlaceKind::cell) {
        _grid->press(_place);
    } else if (action == setFocusAction()) {
        _grid->setFocus(Qt::OtherFocusReason);
        // A cell passes part 0, which means the first card of a day cell or the left button of the
        // corner.
        _grid->setKeyCursor(_place);
    }
}

QStringList BoardPlace::keyBindingsForAction(const QString& action) const {
    if (action == pressAction())
        return {QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText)};
    return {};
}

} // namespace

// The caller receives a new interface on each call and takes charge of it. It has to end up as the
// one QAccessible returns for the grid, or the places find neither parent nor children.
QAccessibleInterface* BoardAccessibility::tableFor(BoardGrid* grid) {
    return new BoardTable(grid);
}

// Without a listening client nothing is sent and the stored places stay; as they are keyed by
// position and read the grid on each question, they still answer for the present layout.
void BoardAccessibility::tableChanged(BoardGrid* grid) {
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void BoardAccessibility::cursorFocused(BoardGrid* grid) {
    if (!QAccessible::isActive())
        return;
    // The query makes the grid's interface if none exists yet, so the first focus event can go out
    // before any client has walked the table.
    auto* table = dynamic_cast<BoardTable*>(QAccessible::queryAccessibleInterface(grid));
    if (!table)
        return;
    QAccessibleEvent event(table->cursorPlace(), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
