#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/boards/board_cursor.h"
#include "presentation/pages/boards/board_drag_mime.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/board_painter.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/text_layout_cache.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractScrollArea>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDrag;
class QScrollBar;
class QTimer;
class QVariantAnimation;

// The planning board's table: one pinned header row and one pinned header column over BoardLayout, painted by
// BoardPainter. It measures again only when the state says the data, widths or unfolded notes changed. It forwards
// taps, drops, the corner buttons and column resizes; it owns the scrolling, the pan, the resize drag and the
// pick-up of a card. For the keyboard it is one Tab stop with a cursor that the arrow keys move over the cells, the
// cards and the corner's buttons; Space, Return and Enter press what the cursor is on, as a click does, and + and -
// unfold and fold a card's note. To assistive technology it is a table of the resources and the days, its cells
// named by their cards (BoardAccessibility).
class BoardGrid : public QAbstractScrollArea, public BoardScroller, public AccessibleControl {
    Q_OBJECT
public:
    explicit BoardGrid(BoardState* state, QWidget* parent = nullptr);
    ~BoardGrid() override;

    const BoardLayout& layout() const { return _layout; }
    TextLayoutCache& texts() { return _texts; }
    bool isMiddleButtonPanning() const { return _isMiddleButtonPanning; }
    // The cell a hovering card lights up; -1 when none.
    int dropTargetRow() const { return _view.dropRow; }
    int dropTargetColumn() const { return _view.dropColumn; }
    // The window counts as narrow (short month labels) under 900 pixels.
    void setNarrow(bool narrow);

    // Runs a started drag; the default runs it with the platform (tests record the drag instead).
    using DragRunner = std::function<void(QDrag* drag)>;
    static void setDragRunner(DragRunner runner);

    // BoardScroller
    bool isAttached() const override { return isVisible() || testAttribute(Qt::WA_WState_Created); }
    QPointF scrollOffset() const override;
    QPointF maxScrollOffset() const override;
    QSizeF viewportSize() const override;
    void jumpAfterNextFrame(std::optional<double> vertical, std::optional<double> horizontal) override;
    void keepPlaceAfterNextFrame(double oldOffset, double oldMaxOffset) override;
    void animateDayAxisTo(double offset, int durationMs) override;
    double offsetOfEntry(int entryIndex) const override { return _layout.offsetOfEntry(entryIndex); }

    // Paints the viewport as it stands into a painter (benchmarks, screenshots).
    void paintViewport(QPainter& painter, const QRect& area);

    // The keyboard's place; it shows as a ring while the grid has the focus.
    const BoardCursor& keyCursor() const { return _cursor; }
    // Moves it there (clamped to the grid) and scrolls it into view.
    void setKeyCursor(const BoardCursor& to);
    // What a place reads as: a header's label, a day cell's cards with their times, a card's title and time.
    QString placeText(const BoardCursor& at, bool wholeCell) const;
    // What a card says beyond its name: its destination and note.
    QString cardDescription(const BoardCursor& at) const;
    // The engagement of a card; nullptr when the place holds none.
    const Engagement* engagementAt(const BoardCursor& at) const;
    // A card whose note folds, and whether it is unfolded.
    bool isFoldable(const BoardCursor& at) const;
    bool isUnfolded(const BoardCursor& at) const;
    // Presses a place as a click does: a card opens, the corner's buttons act; elsewhere nothing. False: nothing there.
    bool press(const BoardCursor& at);
    void toggleFold(const BoardCursor& at);
    // Where a place shows in the viewport; for a day cell the cell, for a card the card.
    QRectF placeRect(const BoardCursor& at, bool wholeCell) const;

    // AccessibleControl
    QAccessible::Role accessibleRole() const override { return QAccessible::Table; }
    void accessibleActivate() override { press(_cursor); }
    QAccessibleInterface* createAccessibleInterface() override;

signals:
    void engagementTapped(const Engagement& engagement);
    void engagementDropped(const QVariantMap& payload, const QDate& day, int resourceIndex);
    void dragStarted(const QVariantMap& payload);
    void filtersRequested();
    // The keyboard's cursor went to another place.
    void cursorMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void _rebuildLayout();
    void _updateScrollBars();
    void _applyScrollBarLook();
    QPointF _scroll() const;
    QScrollBar* _dayAxis() const;
    void _startDrag();
    // Whether a hovering drag may drop on the cell under the point; sets the lit cell.
    bool _acceptDrop(const QPointF& point, const QMimeData* mime);
    QVariantMap _payloadFor(const BoardHit& hit) const;
    void _setDropCell(int row, int column);
    void _paintCursor(QPainter& painter);
    void _scrollIntoView(const BoardCursor& at);
    // What the cursor stands on, by the records, so that a reload finds it again where rows or columns moved.
    void _anchorCursor();
    void _findCursorAgain();
    // Assistive technology hears where the cursor went.
    void _announceCursor();

    BoardState* _state;
    BoardLayout _layout;
    TextLayoutCache& _texts = TextLayoutCache::shared();
    BoardPainter _painter;
    // What the input shows in the painting: the dragged card's place, the lit cell, the short labels.
    BoardPainter::ViewState _view;

    bool _isMiddleButtonPanning = false;
    QPointF _lastPanPosition;
    int _resizingIndex = -1;
    double _resizeLastX = 0;

    std::optional<BoardHit> _pressHit;
    QPointF _pressPosition;
    bool _pressMoved = false;
    QTimer* _longPress;
    QVariantAnimation* _animation = nullptr;

    BoardCursor _cursor;
    bool _cursorPlaced = false;
    struct Anchor {
        bool headerRow = false;
        bool headerColumn = false;
        QDate day;
        int resourceId = 0;
        int engagementId = 0;
    } _anchor;
};
