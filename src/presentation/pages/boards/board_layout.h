#pragma once

#include "presentation/pages/boards/board_kind.h"
#include "presentation/pages/boards/cell_map.h"
#include "presentation/pages/boards/day_window.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>

#include <vector>

class TextLayoutCache;

// A resource of a board as the grid shows it: a vehicle column or an operator row.
struct BoardResource {
    int id = 0;
    QString label;
    bool inactive = false; // only an active flag that is false makes a resource inactive
};

// What a point of the grid's viewport lies on.
struct BoardHit {
    enum Kind {
        none,
        corner,
        filterButton,
        todayButton,
        resourceHeader,
        dayHeader, // operator board: the day's header cell
        separatorHeader,
        dateCell, // vehicle board: the date column of a day row
        separatorCell,
        cell,
        card,
        foldButton,
        resizeHandle
    };
    Kind kind = none;
    int row = -1;
    int column = -1;
    int entryIndex = -1;    // index into the day axis
    int resourceIndex = -1; // index into the resources
    int cardIndex = -1;
    int widthIndex = -1; // the entry of the width list that a resize handle changes
    QRectF rect;         // in viewport coordinates
};

// The geometry of a board's grid: the extents of its rows and columns (header row and column first), their
// running sums, which engagements each day cell holds, the cards' boxes and what a point lies on. The header row
// and column stay pinned while the rest scrolls. Built from the records alone, so it is tested without painting.
class BoardLayout {
public:
    static constexpr double cardHeight = 56;
    static constexpr double cellPadding = 4;
    static constexpr double cardGap = 4;
    static constexpr double resizeHandleWidth = 10;
    static constexpr double minimumColumnWidth = 50;
    static constexpr double defaultColumnWidth = 150;
    static constexpr double foldButtonSize = 16;

    struct Input {
        BoardKind kind = BoardKind::vehicle;
        const QList<CalendarEntry>* entries = nullptr;
        const QList<BoardResource>* resources = nullptr;
        const QList<double>* widths = nullptr; // vehicle board: per resource; operator board: per entry
        const CellMap* cells = nullptr;
        const QSet<int>* expanded = nullptr;
        TextLayoutCache* texts = nullptr;
    };

    void build(const Input& input);

    BoardKind kind() const { return _kind; }
    int rowCount() const { return int(_rowExtents.size()); }
    int columnCount() const { return int(_columnExtents.size()); }
    double rowExtent(int row) const { return _rowExtents[row]; }
    double columnExtent(int column) const { return _columnExtents[column]; }
    const std::vector<double>& rowExtents() const { return _rowExtents; }
    const std::vector<double>& columnExtents() const { return _columnExtents; }
    // Where a row or column begins in content coordinates (row 0 at 0).
    double rowOffset(int row) const { return _rowOffsets[row]; }
    double columnOffset(int column) const { return _columnOffsets[column]; }
    QSizeF contentSize() const;
    double headerHeight() const { return _rowExtents.empty() ? 0 : _rowExtents[0]; }
    double headerWidth() const { return _columnExtents.empty() ? 0 : _columnExtents[0]; }

    // The row or column at a content coordinate; -1 outside.
    int rowAt(double y) const;
    int columnAt(double x) const;

    // The axis entry and the resource of a grid cell; -1 for the header row or column.
    int entryIndex(int row, int column) const;
    int resourceIndex(int row, int column) const;
    // The entry of the day axis and the resource the layout was built over; nullptr outside them.
    const CalendarEntry* entryAt(int entryIndex) const;
    const BoardResource* resourceAt(int resourceIndex) const;
    bool isSeparator(int entryIndex) const;
    // The grid cell of an entry and a resource.
    int rowFor(int entryIndex, int resourceIndex) const;
    int columnFor(int entryIndex, int resourceIndex) const;

    // The engagements of a day cell, sorted; nullptr when it holds none.
    const QList<Engagement>* engagementsAt(int row, int column) const;
    // The width the cards of a day cell are measured at.
    double cardWidth(int row, int column) const;
    // The cards' boxes of a day cell, in content coordinates.
    QList<QRectF> cardRects(int row, int column) const;
    // The fold button of a card box.
    static QRectF foldButtonRect(const QRectF& card);

    // What a viewport point lies on, with the header row and column pinned and the rest scrolled by `scroll`.
    BoardHit hitTest(const QPointF& viewportPoint, const QPointF& scroll) const;
    // A content rectangle as it shows in the viewport (the pinned row and column do not move).
    QRectF toViewport(int row, int column, const QRectF& contentRect, const QPointF& scroll) const;
    // Grid cell rectangle in content coordinates.
    QRectF cellRect(int row, int column) const;
    // The 10-pixel strip at the right edge of a header cell that resizes its column.
    QRectF resizeHandleRect(int column) const;
    QRectF filterButtonRect() const;
    QRectF todayButtonRect() const;

    // The top of today's row, as "Vai a oggi" scrolls to it: the header's height and the rows above.
    double offsetOfEntry(int entryIndex) const;

    // Whether the vehicle board's card offers the fold button for its note.
    static bool doesNoteNeedExpansion(const Engagement& engagement, double columnWidth, TextLayoutCache& texts);
    // The card's time badge: "08:00 - 10:00", a missing side empty; empty when neither is known.
    static QString timeText(const Engagement& engagement);
    // The height of a day cell with these cards: 0 without any, else padding, the cards and the gaps between them.
    static double cellHeight(const std::vector<double>& cardHeights);

    // The measures of the layout passes since creation (tests check that only changes re-measure).
    int buildCount() const { return _builds; }

private:
    // The card's height: 56, or taller on the vehicle board when its note is unfolded.
    static double _calculateEngagementHeight(BoardKind kind, const Engagement& engagement, double columnWidth,
                                             const QSet<int>& expanded, TextLayoutCache& texts);
    double _rowHeightFor(const std::vector<double>& tallest, int row) const;

    BoardKind _kind = BoardKind::vehicle;
    Input _input;
    std::vector<double> _rowExtents, _columnExtents, _rowOffsets, _columnOffsets;
    std::vector<int> _cellIndex; // (row - 1) * (columns - 1) + (column - 1) -> cell of the map, -1 empty
    int _builds = 0;
};
