#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/boards/board_drag_mime.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/board_painter.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/text_layout_cache.h"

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
// pick-up of a card.
class BoardGrid : public QAbstractScrollArea, public BoardScroller {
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

signals:
    void engagementTapped(const Engagement& engagement);
    void engagementDropped(const QVariantMap& payload, const QDate& day, int resourceIndex);
    void dragStarted(const QVariantMap& payload);
    void filtersRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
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

    BoardState* _state;
    BoardLayout _layout;
    TextLayoutCache _texts;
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
};
