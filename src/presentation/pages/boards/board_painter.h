#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/boards/board_kind.h"
#include "presentation/pages/boards/text_layout_cache.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QHash>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QStaticText>

#include <vector>

class BoardLayout;
class BoardState;
class QPainter;

// Paints a planning board's viewport over its layout: the day and resource backgrounds, the grid lines, the cards,
// the pinned header row and column and the corner with its two buttons. Only the cells in the repainted part are
// painted; texts come from the cache and what a card or a day shows is worked out once per change, so a scrolled
// frame lays out nothing anew.
class BoardPainter {
public:
    // Where the viewport stands and what the grid's input shows in it.
    struct ViewState {
        QPointF scroll;
        QSizeF size;
        // Short month labels.
        bool narrow = false;
        // The picked-up card, an empty box in its cell.
        int draggedEngagementId = -1;
        int draggedRow = -1;
        int draggedColumn = -1;
        // The cell a hovering card lights up.
        int dropRow = -1;
        int dropColumn = -1;
    };

    BoardPainter(const BoardState& state, const BoardLayout& layout, TextLayoutCache& texts);

    void paint(QPainter& p, const QRect& area, const ViewState& view);
    // One card alone, as the copy under the pointer shows it.
    void paintCard(QPainter& p, const Engagement& engagement, const QRectF& box, double columnWidth);
    // The cards' looks and the day labels are worked out again (the data, the days or the colours changed).
    void forgetLooks();

    // The lock of an inactive resource's header: top left on the vehicle board, top right on the operator board.
    static QRectF lockRect(const QRectF& header, BoardKind kind);

private:
    void _paintCell(QPainter& p, int row, int column, const QRectF& rect);
    void _paintBackgrounds(QPainter& p, int firstRow, int lastRow, int firstColumn, int lastColumn, const QRectF& view);
    // Where the day cells' row and column bands lie, in the viewport, and whether they hide what is under them.
    QRectF _bandsArea(int firstRow, int lastRow, int firstColumn, int lastColumn, const QRectF& view) const;
    bool _bandsOpaque(int firstRow, int lastRow) const;
    void _paintHeaderCell(QPainter& p, int column, const QRectF& rect);
    void _paintFirstColumnCell(QPainter& p, int row, const QRectF& rect);
    void _paintCorner(QPainter& p, const QRectF& rect);
    void _paintResizeHandle(QPainter& p, const QRectF& rect);
    // A label turned to read upwards, centred in the rectangle (the separators').
    void _paintUpright(QPainter& p, const QRectF& rect, const QString& text);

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
    // A day's header cell: amber while lit, today and holidays in their colours darkened, else the ordinary colour.
    QColor _dayHeaderBackground(int entryIndex, const DayInfo& info, const QColor& ordinary) const;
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
    void _readFrameColors();

    const BoardState& _state;
    const BoardLayout& _layout;
    TextLayoutCache& _texts;
    // The frame being painted.
    const ViewState* _view = nullptr;
    FrameColors _frame;
    QHash<quint64, CardLook> _looks; // by engagement id and column width
    QHash<quint64, QStaticText> _icons;
    QHash<int, QFont> _iconFonts;
    std::vector<DayInfo> _days;
    std::vector<CardItem> _frameCards; // the cards of the frame being painted
    const QString _untitled = QStringLiteral("Senza titolo");
};
