#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/text_layout_cache.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QStaticText>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QDrag;
class QTimer;
class QVariantAnimation;

Q_DECLARE_METATYPE(Engagement)

// What a picked-up card carries: a map with "engagement" (the record) and "originalVehicleId" or
// "originalEmployeeId" (the resource the card was taken from).
class BoardDragMime : public QMimeData {
    Q_OBJECT
public:
    static inline const QString format = QStringLiteral("application/x-flottaxis-engagement");
    explicit BoardDragMime(QVariantMap payload) : _payload(std::move(payload)) { setData(format, QByteArray("1")); }
    const QVariantMap& payload() const { return _payload; }

private:
    QVariantMap _payload;
};

// The planning board's table: one pinned header row and one pinned header column, and only the cells in view
// painted, over BoardLayout. It measures again only when the state says the data, widths or unfolded notes
// changed; texts come from a cache, so a scrolled frame lays out nothing anew. It forwards taps, drops, the corner
// buttons and column resizes; it owns the pan and the resize drag.
class BoardGrid : public QAbstractScrollArea, public BoardScroller {
    Q_OBJECT
public:
    explicit BoardGrid(BoardState* state, QWidget* parent = nullptr);
    ~BoardGrid() override;

    const BoardLayout& layout() const { return _layout; }
    TextLayoutCache& texts() { return _texts; }
    bool isMiddleButtonPanning() const { return _isMiddleButtonPanning; }
    // The cell a hovering card lights up; -1 when none.
    int dropTargetRow() const { return _dropRow; }
    int dropTargetColumn() const { return _dropColumn; }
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
    void _startDrag();
    // Whether a hovering drag may drop on the cell under the point; sets the lit cell.
    bool _acceptDrop(const QPointF& point, const QMimeData* mime);
    QVariantMap _payloadFor(const BoardHit& hit) const;

    void _paintCell(QPainter& p, int row, int column, const QRectF& rect);
    void _paintBackgrounds(QPainter& p, int firstRow, int lastRow, int firstColumn, int lastColumn, const QRectF& view);
    void _paintCard(QPainter& p, const Engagement& engagement, const QRectF& box, double columnWidth, bool placeholder);
    void _paintHeaderCell(QPainter& p, int column, const QRectF& rect);
    void _paintFirstColumnCell(QPainter& p, int row, const QRectF& rect);
    void _paintCorner(QPainter& p, const QRectF& rect);
    void _paintResizeHandle(QPainter& p, const QRectF& rect);

    // What a card shows that does not depend on where: its colours, time text and whether it offers the fold.
    struct CardLook {
        QColor fill;
        QColor text;
        QString time;
        bool needsButton = false;
    };
    const CardLook& _look(const Engagement& engagement, double columnWidth);
    struct CardItem {
        const Engagement* engagement;
        QRectF box;
        double columnWidth;
        bool placeholder;
        CardLook look;
        bool unfolded;
    };
    struct DayInfo {
        QString label;
        bool today = false;
        bool holiday = false;
    };
    const DayInfo& _dayInfo(int entryIndex);
    void _addCard(std::vector<CardItem>& items, const Engagement& engagement, const QRectF& box, double columnWidth,
                  bool placeholder);
    void _paintCards(QPainter& p, const std::vector<CardItem>& items);
    void _paintIcon(QPainter& p, const QRectF& rect, IconData icon, const QColor& color, int pixelSize);
    // The icon font of a size, made once: a font made anew for every icon costs the painter a font lookup each time.
    const QFont& _iconFont(int pixelSize);
    const QStaticText& _iconGlyph(IconData icon, int pixelSize);
    // Draws a glyph with the painter's font already set to _iconFont of its size.
    static void _drawGlyph(QPainter& p, const QRectF& rect, const QStaticText& glyph);

    // The theme's colours for the frame being painted, read once at its start.
    struct FrameColors {
        QColor page;
        QColor text;
        QColor toolbar;
        QColor inactiveText;
        QColor dragTarget;
        bool whitePage = false;
    };
    FrameColors _frame;
    void _readFrameColors();

    BoardState* _state;
    BoardLayout _layout;
    QHash<quint64, CardLook> _looks; // by engagement id and column width
    QHash<quint64, QStaticText> _icons;
    QHash<int, QFont> _iconFonts;
    std::vector<DayInfo> _days;
    std::vector<CardItem> _frameCards; // the cards of the frame being painted
    const QString _untitled = QStringLiteral("Senza titolo");
    TextLayoutCache _texts;
    bool _narrow = false;

    bool _isMiddleButtonPanning = false;
    QPointF _lastPanPosition;
    int _resizingIndex = -1;
    double _resizeLastX = 0;

    std::optional<BoardHit> _pressHit;
    QPointF _pressPosition;
    bool _pressMoved = false;
    QTimer* _longPress;
    // The card being dragged, shown as an empty box in its place.
    int _draggedEngagementId = -1;
    int _dropRow = -1, _dropColumn = -1;
    QVariantAnimation* _animation = nullptr;
    // A frame's pending jump after the next paint.
    std::function<void()> _afterNextFrame;
};
