/*
 * Turns the day axis, the resources, the column widths and the map of engagements into row and
 * column extents with their running sums, then answers every position question from those numbers.
 * A build has to come before the cell and offset queries. It keeps the pointers it was given, and
 * later calls read the lists, the map, the unfolded set and the text cache through them, so these
 * must stay alive. Card heights are measured again on query, so a changed note, unfolded set or
 * width needs a new build to keep cards and rows in step.
 */
#include "presentation/pages/boards/board_layout.h"

#include "presentation/pages/boards/text_layout_cache.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kDateColumn = 80;
constexpr double kNameColumn = 100;
constexpr double kVehicleHeader = 55;
constexpr double kEmployeeHeader = 40;
constexpr double kSeparator = 20;
constexpr double kCornerButton = 36;

// Yields one offset more than there are extents, the last being the total: 80, 150, 150 gives 0,
// 80, 230, 380.
void runningSums(const std::vector<double>& extents, std::vector<double>& offsets) {
    offsets.assign(extents.size() + 1, 0);
    for (size_t i = 0; i < extents.size(); ++i)
        offsets[i + 1] = offsets[i] + extents[i];
}

// Each span includes its start and excludes its end. With offsets 0, 80, 230 a position of 80
// finds the third offset as the first greater one and returns 1, while 230 returns -1.
int indexAt(const std::vector<double>& offsets, double position) {
    // The size test comes first because back() on an empty vector is undefined.
    if (offsets.size() < 2 || position < 0 || position >= offsets.back())
        return -1;
    const auto it = std::upper_bound(offsets.begin(), offsets.end(), position);
    return int(it - offsets.begin()) - 1;
}
} // namespace

double BoardLayout::_calculateEngagementHeight(BoardKind kind, const Engagement& engagement, double columnWidth,
                                               const QSet<int>& expanded, TextLayoutCache& texts) {
    // The operator board never unfolds a card.
    if (kind == BoardKind::employee || !expanded.contains(engagement.id) || !engagement.note ||
        engagement.note->isEmpty())
        return cardHeight;
    const double h = texts.wrappedHeight(*engagement.note, TextLayoutCache::Style::cardNote, columnWidth - 16);
    // A measured height of 16 or less keeps the standard card; a note 40 high gives 98.
    return h - 16 > 0 ? h + 58 : cardHeight;
}

QString BoardLayout::timeText(const Engagement& engagement) {
    // A missing and an invalid time both become an empty string, so a start of 08:00 alone reads
    // "08:00 - ".
    const auto hm = [](const std::optional<QDateTime>& value) {
        return value && value->isValid() ? value->toString(QStringLiteral("HH:mm")) : QString();
    };
    const QString start = hm(engagement.dateIni);
    const QString end = hm(engagement.dateEnd);
    if (start.isEmpty() && end.isEmpty())
        return {};
    return start + QStringLiteral(" - ") + end;
}

bool BoardLayout::doesNoteNeedExpansion(const Engagement& engagement, double columnWidth, TextLayoutCache& texts) {
    if (!engagement.note || engagement.note->isEmpty())
        return false;
    // A line break settles the answer without measuring, however short the note is.
    if (engagement.note->contains(u'\n'))
        return true;
    return !texts.fitsOnOneLine(*engagement.note, TextLayoutCache::Style::cardNote, columnWidth - 36);
}

// Two standard cards need 8 + 112 + 4 = 124. The empty case returns early, since size() - 1 would
// wrap around on an unsigned zero.
double BoardLayout::cellHeight(const std::vector<double>& cardHeights) {
    if (cardHeights.empty())
        return 0;
    double sum = 2 * cellPadding;
    for (double h : cardHeights)
        sum += h;
    return sum + cardGap * double(cardHeights.size() - 1);
}

// The order of steps matters: the kind is set before rowFor and columnFor are used, column widths
// come before card heights because notes wrap to them, and row heights come before the running
// sums.
void BoardLayout::build(const Input& input) {
    ++_builds;
    _input = input;
    _kind = input.kind;
    const QList<CalendarEntry>& entries = *input.entries;
    const QList<BoardResource>& resources = *input.resources;
    const QList<double>& widths = *input.widths;
    const bool vehicle = _kind == BoardKind::vehicle;

    const int entryCount = int(entries.size());
    const int resourceCount = int(resources.size());
    const int rows = 1 + (vehicle ? entryCount : resourceCount);
    const int columns = 1 + (vehicle ? resourceCount : entryCount);

    _columnExtents.assign(columns, 0);
    _columnExtents[0] = vehicle ? kDateColumn : kNameColumn;
    for (int c = 1; c < columns; ++c) {
        const int i = c - 1;
        // Columns beyond the end of the width list get the default. On the operator board a
        // separator ignores its width but still takes up a place in the list, so the indices stay
        // aligned with the entries.
        if (vehicle)
            _columnExtents[c] = i < widths.size() ? widths[i] : defaultColumnWidth;
        else
            _columnExtents[c] =
                entries[i].isSeparator ? kSeparator : (i < widths.size() ? widths[i] : defaultColumnWidth);
    }

    // Which grid cell each cell of the map falls in.
    QHash<int, int> resourceIndexById;
    resourceIndexById.reserve(resourceCount);
    // Runs backwards because insert replaces an earlier value: if an id occurs twice, the first
    // resource keeps it.
    for (int i = resourceCount - 1; i >= 0; --i)
        resourceIndexById.insert(resources[i].id, i);
    QHash<qint64, int> entryIndexByDay;
    entryIndexByDay.reserve(entryCount);
    // Separators stay out of the lookup, so no engagement can be placed on one through its day.
    for (int i = 0; i < entryCount; ++i)
        if (!entries[i].isSeparator)
            entryIndexByDay.insert(entries[i].day.toJulianDay(), i);

    // Stored row by row without the header row and column. The casts to size_t come before the
    // multiplication, so the product is not computed as int.
    _cellIndex.assign(size_t(rows - 1) * size_t(std::max(0, columns - 1)), -1);
    std::vector<double> tallest(rows, 0);
    const std::vector<CellMap::Cell>& cells = input.cells->cells();
    std::vector<double> heights;
    for (int k = 0; k < int(cells.size()); ++k) {
        const CellMap::Cell& cell = cells[k];
        const auto r = resourceIndexById.constFind(cell.resourceId);
        const auto e = entryIndexByDay.constFind(cell.day.toJulianDay());
        // The map may hold days or resources that are not on this board; they take no part in the
        // row heights.
        if (r == resourceIndexById.constEnd() || e == entryIndexByDay.constEnd())
            continue;
        const int row = rowFor(*e, *r);
        const int column = columnFor(*e, *r);
        _cellIndex[size_t(row - 1) * size_t(columns - 1) + size_t(column - 1)] = k;
        const double width = _columnExtents[column];
        heights.clear();
        for (const Engagement& engagement : cell.engagements)
            heights.push_back(_calculateEngagementHeight(_kind, engagement, width, *input.expanded, *input.texts));
        // A row is as tall as its fullest cell, whichever column that is in.
        tallest[row] = std::max(tallest[row], cellHeight(heights));
    }

    _rowExtents.assign(rows, 0);
    _rowExtents[0] = vehicle ? kVehicleHeader : kEmployeeHeader;
    for (int row = 1; row < rows; ++row)
        _rowExtents[row] = _rowHeightFor(tallest, row);

    runningSums(_rowExtents, _rowOffsets);
    runningSums(_columnExtents, _columnOffsets);
}

// Reads the kept kind and input, so both must be set first. An empty day row becomes 36 and an
// empty operator row 61; cells of 124 give 125 on either board. Only the vehicle board has
// separators among its rows.
double BoardLayout::_rowHeightFor(const std::vector<double>& tallest, int row) const {
    if (_kind == BoardKind::vehicle) {
        if ((*_input.entries)[row - 1].isSeparator)
            return kSeparator;
        return std::ceil(std::max(35.0, tallest[row])) + 1;
    }
    return std::ceil(std::max(60.0, tallest[row])) + 1;
}

QSizeF BoardLayout::contentSize() const {
    return {_columnOffsets.empty() ? 0 : _columnOffsets.back(), _rowOffsets.empty() ? 0 : _rowOffsets.back()};
}

int BoardLayout::rowAt(double y) const {
    return indexAt(_rowOffsets, y);
}
int BoardLayout::columnAt(double x) const {
    return indexAt(_columnOffsets, x);
}

// Only the header is mapped to -1; an index past the end is passed on, and entryAt and isSeparator
// catch it.
int BoardLayout::entryIndex(int row, int column) const {
    return _kind == BoardKind::vehicle ? (row >= 1 ? row - 1 : -1) : (column >= 1 ? column - 1 : -1);
}

int BoardLayout::resourceIndex(int row, int column) const {
    return _kind == BoardKind::vehicle ? (column >= 1 ? column - 1 : -1) : (row >= 1 ? row - 1 : -1);
}

// The pointer leads into the caller's own list and lasts only as long as that list is left
// unchanged.
const CalendarEntry* BoardLayout::entryAt(int entryIndex) const {
    if (!_input.entries || entryIndex < 0 || entryIndex >= _input.entries->size())
        return nullptr;
    return &(*_input.entries)[entryIndex];
}

const BoardResource* BoardLayout::resourceAt(int resourceIndex) const {
    if (!_input.resources || resourceIndex < 0 || resourceIndex >= _input.resources->size())
        return nullptr;
    return &(*_input.resources)[resourceIndex];
}

bool BoardLayout::isSeparator(int entryIndex) const {
    const CalendarEntry* entry = entryAt(entryIndex);
    return entry && entry->isSeparator;
}

// Together with columnFor this is the inverse of entryIndex and resourceIndex. Entry 4 and
// resource 2 meet at row 5, column 3 on the vehicle board and at row 3, column 5 on the operator
// board.
int BoardLayout::rowFor(int entryIndex, int resourceIndex) const {
    return _kind == BoardKind::vehicle ? entryIndex + 1 : resourceIndex + 1;
}

int BoardLayout::columnFor(int entryIndex, int resourceIndex) const {
    return _kind == BoardKind::vehicle ? resourceIndex + 1 : entryIndex + 1;
}

const QList<Engagement>* BoardLayout::engagementsAt(int row, int column) const {
    const int columns = columnCount();
    if (row < 1 || column < 1 || row >= rowCount() || column >= columns)
        return nullptr;
    // The stored number is a position in the map's cell vector, so the map must not change between
    // a build and this lookup.
    const int k = _cellIndex[size_t(row - 1) * size_t(columns - 1) + size_t(column - 1)];
    return k < 0 ? nullptr : &_input.cells->cells()[k].engagements;
}

double BoardLayout::cardWidth(int, int column) const {
    return _columnExtents[column];
}

// Does no range check; row and column must exist in the current layout.
QRectF BoardLayout::cellRect(int row, int column) const {
    return {_columnOffsets[column], _rowOffsets[row], _columnExtents[column], _rowExtents[row]};
}

// Stacks the cards from the top with the same height function as the build, so they fit the row.
// Two standard cards start 4 and 64 below the cell's top.
QList<QRectF> BoardLayout::cardRects(int row, int column) const {
    QList<QRectF> rects;
    const QList<Engagement>* list = engagementsAt(row, column);
    if (!list)
        return rects;
    const QRectF cell = cellRect(row, column);
    const double width = _columnExtents[column];
    double y = cell.top() + cellPadding;
    rects.reserve(list->size());
    for (const Engagement& engagement : *list) {
        const double h = _calculateEngagementHeight(_kind, engagement, width, *_input.expanded, *_input.texts);
        rects << QRectF(cell.left() + cellPadding, y, cell.width() - 2 * cellPadding, h);
        y += h + cardGap;
    }
    return rects;
}

// In a card 142 by 56 at the origin the button covers 122 to 138 across and 38 to 54 down.
QRectF BoardLayout::foldButtonRect(const QRectF& card) {
    return {card.right() - 4 - foldButtonSize, card.bottom() - 2 - foldButtonSize, foldButtonSize, foldButtonSize};
}

QRectF BoardLayout::resizeHandleRect(int column) const {
    const QRectF header = cellRect(0, column);
    return {header.right() - resizeHandleWidth, header.top(), resizeHandleWidth, header.height()};
}

// The two corner buttons meet at the centre line. In the 80 by 55 corner this one spans 4 to 40
// and the other 40 to 76.
QRectF BoardLayout::filterButtonRect() const {
    const QRectF corner = cellRect(0, 0);
    const QPointF centre = corner.center();
    return {centre.x() - kCornerButton, centre.y() - kCornerButton / 2, kCornerButton, kCornerButton};
}

QRectF BoardLayout::todayButtonRect() const {
    const QRectF corner = cellRect(0, 0);
    const QPointF centre = corner.center();
    return {centre.x(), centre.y() - kCornerButton / 2, kCornerButton, kCornerButton};
}

// The two boards count from different origins: the first entry gives 55 on the vehicle board,
// header included, but 0 on the operator board, where the name column is subtracted.
double BoardLayout::offsetOfEntry(int entryIndex) const {
    if (_kind == BoardKind::vehicle)
        return _rowOffsets[entryIndex + 1];
    return _columnOffsets[entryIndex + 1] - _columnOffsets[1];
}

QRectF BoardLayout::toViewport(int row, int column, const QRectF& contentRect, const QPointF& scroll) const {
    return contentRect.translated(column == 0 ? 0 : -scroll.x(), row == 0 ? 0 : -scroll.y());
}

BoardHit BoardLayout::hitTest(const QPointF& p, const QPointF& scroll) const {
    BoardHit hit;
    if (rowCount() == 0 || columnCount() == 0)
        return hit;
    // Undoes toViewport: a point over a pinned header keeps its coordinate, others gain the
    // scroll. With an 80 wide header and a scroll of 200, x = 50 stays 50 and x = 100 becomes 300.
    const double x = p.x() < headerWidth() ? p.x() : p.x() + scroll.x();
    const double y = p.y() < headerHeight() ? p.y() : p.y() + scroll.y();
    hit.row = rowAt(y);
    hit.column = columnAt(x);
    // Both indices are cleared together, so a miss never carries half a position.
    if (hit.row < 0 || hit.column < 0) {
        hit.row = hit.column = -1;
        return hit;
    }
    const QPointF content(x, y);
    hit.rect = toViewport(hit.row, hit.column, cellRect(hit.row, hit.column), scroll);
    hit.entryIndex = entryIndex(hit.row, hit.column);
    hit.resourceIndex = resourceIndex(hit.row, hit.column);
    const bool vehicle = _kind == BoardKind::vehicle;
    const QList<CalendarEntry>& entries = *_input.entries;
    // The entry index is -1 over the header of the day axis, so it is tested before it is used.
    const bool separator = hit.entryIndex >= 0 && entries[hit.entryIndex].isSeparator;

    if (hit.row == 0 && hit.column == 0) {
        hit.kind = BoardHit::corner;
        // QRectF counts its edges as inside, so a point on the shared edge goes to the filter
        // button.
        if (filterButtonRect().contains(content))
            hit.kind = BoardHit::filterButton;
        else if (todayButtonRect().contains(content))
            hit.kind = BoardHit::todayButton;
        return hit;
    }
    if (hit.row == 0) {
        // The header row: vehicles on the vehicle board, days and separators on the operator board.
        if (vehicle)
            hit.kind = BoardHit::resourceHeader;
        else
            hit.kind = separator ? BoardHit::separatorHeader : BoardHit::dayHeader;
        // Separator columns have a fixed extent and so offer no handle. The rectangle stays that
        // of the whole header cell.
        if (hit.kind != BoardHit::separatorHeader && resizeHandleRect(hit.column).contains(content)) {
            hit.kind = BoardHit::resizeHandle;
            hit.widthIndex = hit.column - 1;
        }
        return hit;
    }
    if (hit.column == 0) {
        if (vehicle)
            hit.kind = separator ? BoardHit::separatorHeader : BoardHit::dateCell;
        else
            hit.kind = BoardHit::resourceHeader;
        return hit;
    }
    if (separator) {
        hit.kind = BoardHit::separatorCell;
        return hit;
    }
    hit.kind = BoardHit::cell;
    const QList<QRectF> cards = cardRects(hit.row, hit.column);
    // Points in the padding or in a gap match no card and remain a plain cell hit.
    for (int i = 0; i < cards.size(); ++i) {
        if (!cards[i].contains(content))
            continue;
        hit.kind = BoardHit::card;
        hit.cardIndex = i;
        hit.rect = toViewport(hit.row, hit.column, cards[i], scroll);
        // Cards unfold only on the vehicle board. The boxes come in the order of the engagements,
        // so one index serves both lists.
        if (vehicle) {
            const Engagement& engagement = (*engagementsAt(hit.row, hit.column))[i];
            if (doesNoteNeedExpansion(engagement, _columnExtents[hit.column], *_input.texts) &&
                foldButtonRect(cards[i]).contains(content)) {
                hit.kind = BoardHit::foldButton;
                hit.rect = toViewport(hit.row, hit.column, foldButtonRect(cards[i]), scroll);
            }
        }
        break;
    }
    return hit;
}
