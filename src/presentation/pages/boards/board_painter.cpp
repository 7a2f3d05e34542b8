/*
 * Draws one frame of a scrolling grid whose row 0 and column 0 are pinned headers, so data starts
 * at index 1. On the vehicle board days run down and resources across; on the employee board it is
 * the other way round. paint() first stores the view and reads the theme's colours, because its
 * helpers take both from members, then works out the visible cells and paints backgrounds, cards,
 * headers and corner in that order. _paintCell gathers cards into _frameCards and _paintCards
 * draws them together. Looks and day details are cached between frames until forgetLooks() drops
 * them.
 */
#include "presentation/pages/boards/board_painter.h"

#include "core/constants/calendar_colors.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/pages/boards/board_state.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Fill of the box left behind by a picked-up card.
constexpr QRgb kPlaceholder = 0xFFEEEEEE;
// Compared with the page colour's whole 32-bit value, alpha included, to recognise the theme in
// which the employee board's headers take the page's colour.
constexpr QRgb kWhiteThemePage = 0xFFECEADD;
// Tallest piece, in pixel rows, of a vertical line; it has to stay below the hundred or so rows at
// which hairline() would lose time to the thread pool.
constexpr int kLinePiece = 64;

// Scales the alpha the colour already has instead of replacing it: a colour at 0.5 with opacity
// 0.4 comes out at 0.2.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Fills area but for the part inside it that is left open: a band above and below it, and one on either side.
void fillAround(QPainter& p, const QRectF& area, const QRectF& open, const QColor& color) {
    // A pixel inside each of its edges, which the bands cover whatever the rounding of those edges.
    const QRectF hole = open.adjusted(1, 1, -1, -1);
    // An open part no more than 2 pixels wide or high leaves no hole, and neither does a null
    // rectangle, which is how paint() asks for the whole area to be filled.
    if (hole.isEmpty()) {
        p.fillRect(area, color);
        return;
    }
    // The upper and lower bands take the full width and the side bands just the hole's height, so
    // no pixel is filled twice. With an area of 0 to 100 and an open part of 20 to 80 both ways,
    // the hole is 21 to 79, the upper band ends at 21 and the lower one starts at 79.
    p.fillRect(QRectF(QPointF(area.left(), area.top()), QPointF(area.right(), hole.top())), color);
    p.fillRect(QRectF(QPointF(area.left(), hole.bottom()), QPointF(area.right(), area.bottom())), color);
    p.fillRect(QRectF(QPointF(area.left(), hole.top()), QPointF(hole.left(), hole.bottom())), color);
    p.fillRect(QRectF(QPointF(hole.right(), hole.top()), QPointF(area.right(), hole.bottom())), color);
}

// A line of at most a pixel's thickness starting at `at` across, from `from` along for `length`: one pixel row or
// column at the strength that antialiasing would give a line starting on a pixel edge, without its cost.
void hairline(QPainter& p, double at, double from, double length, double thickness, Qt::Orientation orientation,
              QColor color) {
    // A thin line still covers a whole pixel, so its thickness goes into the alpha: 0.5 halves the
    // colour's strength.
    if (thickness < 1)
        color.setAlphaF(float(color.alphaF() * thickness));
    // The small addition keeps a position such as 11.9999999, which is 12 but for rounding, from
    // falling to pixel 11.
    const int across = int(std::floor(at + 1e-6));
    const int start = int(std::lround(from));
    // Taken from the two rounded ends and not from the rounded length, so that lines laid end to
    // end meet without a gap or overlap. From 0.4 for 10.2 gives 0 to 11, and a line going on from
    // 10.6 starts at 11.
    const int span = int(std::lround(from + length)) - start;
    if (orientation == Qt::Horizontal) {
        p.fillRect(QRect(start, across, span, 1), color);
        return;
    }
    // In pieces: Qt hands a fill of more than about a hundred pixel rows to its thread pool, and for a line one
    // pixel wide the hand-over costs some forty times the filling.
    for (int y = start; y < start + span; y += kLinePiece)
        p.fillRect(QRect(across, y, 1, std::min(kLinePiece, start + span - y)), color);
}

} // namespace

// The three are kept as references, so they have to outlive the painter.
BoardPainter::BoardPainter(const BoardState& state, const BoardLayout& layout, TextLayoutCache& texts)
    : _state(state), _layout(layout), _texts(texts) {}

// Needed after an engagement is edited in place, since looks are found by id and width, and after
// the days move on without changing in number, since _dayInfo notices a change of count alone.
// Icon glyphs and fonts stay, as they depend on neither data nor colours.
void BoardPainter::forgetLooks() {
    _looks.clear();
    _days.clear();
}

// A 16 pixel square, 4 pixels in from the top and from the side: right - 20 + 16 leaves 4 at the
// right edge.
QRectF BoardPainter::lockRect(const QRectF& header, BoardKind kind) {
    return kind == BoardKind::vehicle ? QRectF(header.left() + 4, header.top() + 4, 16, 16)
                                      : QRectF(header.right() - 20, header.top() + 4, 16, 16);
}

// The returned reference points into the hash and must not be held across another call, which may
// insert and move the entries; _addCard copies it at once.
const BoardPainter::CardLook& BoardPainter::_look(const Engagement& engagement, double columnWidth) {
    // The id fills the upper 32 bits and the width, in quarter pixels, the lower 32: 120.25
    // becomes 481. Widths that round to the same quarter share a look, so tiny differences in
    // layout do not add entries.
    const quint64 key = (quint64(quint32(engagement.id)) << 32) | quint32(std::lround(columnWidth * 4));
    auto it = _looks.find(key);
    if (it == _looks.end()) {
        CardLook look;
        look.fill = BoardColors::hexToColor(engagement.colorEng);
        look.text = BoardColors::cardTextColor(look.fill, _state.forceDarkText());
        look.time = BoardLayout::timeText(engagement);
        look.needsButton =
            _state.kind() == BoardKind::vehicle && BoardLayout::doesNoteNeedExpansion(engagement, columnWidth, _texts);
        it = _looks.insert(key, look);
    }
    return *it;
}

const QFont& BoardPainter::_iconFont(int pixelSize) {
    auto it = _iconFonts.find(pixelSize);
    if (it == _iconFonts.end())
        it = _iconFonts.insert(pixelSize, MaterialIcons::font(pixelSize));
    return *it;
}

const QStaticText& BoardPainter::_iconGlyph(IconData icon, int pixelSize) {
    // The size takes the lower 16 bits, so it has to stay below 65536 to keep clear of the code
    // point.
    const quint64 key = (quint64(icon.codePoint) << 16) | quint64(pixelSize);
    auto it = _icons.find(key);
    if (it == _icons.end()) {
        QStaticText glyph(MaterialIcons::text(icon));
        // Spares QStaticText the guess whether the text is rich text.
        glyph.setTextFormat(Qt::PlainText);
        // Laid out here for the font it will be drawn with; drawing it under another font would
        // make Qt lay it out again.
        glyph.prepare(QTransform(), _iconFont(pixelSize));
        it = _icons.insert(key, glyph);
    }
    return *it;
}

void BoardPainter::_drawGlyph(QPainter& p, const QRectF& rect, const QStaticText& glyph) {
    const QSizeF size = glyph.size();
    p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), glyph);
}

void BoardPainter::_paintIcon(QPainter& p, const QRectF& rect, IconData icon, const QColor& color, int pixelSize) {
    // The reference survives the _iconFont call below because fonts live in a hash of their own,
    // so an insert there does not touch _icons.
    const QStaticText& glyph = _iconGlyph(icon, pixelSize);
    p.setFont(_iconFont(pixelSize));
    p.setPen(color);
    _drawGlyph(p, rect, glyph);
}

const BoardPainter::DayInfo& BoardPainter::_dayInfo(int entryIndex) {
    // Labels, today and holidays of the day axis, worked out once per change rather than in every frame.
    if (_days.size() != size_t(_state.calendarEntries().size())) {
        // Rebuilt as a whole, and just when the number of entries differs; a new range of equal
        // length has to be announced through forgetLooks().
        _days.clear();
        // Read once, so that all the entries are compared with the same date even if midnight
        // passes during the loop.
        const QDate today = _state.today();
        for (const CalendarEntry& entry : _state.calendarEntries()) {
            // A separator gets a blank record so that an index into _days stays the index into
            // calendarEntries().
            if (entry.isSeparator)
                _days.push_back(DayInfo{});
            else
                _days.push_back(
                    DayInfo{DayWindow::dayLabel(entry.day), entry.day == today, _state.isHoliday(entry.day)});
        }
    }
    return _days[size_t(entryIndex)];
}

void BoardPainter::_readFrameColors() {
    const ThemeData theme = NeumorphicConstants::currentTheme();
    _frame.page = theme.scaffoldBackground;
    _frame.text = theme.textColor;
    _frame.toolbar = NeumorphicConstants::getToolbarColor(theme);
    _frame.inactiveText = CalendarColors::inactiveText();
    _frame.dragTarget = CalendarColors::dragTargetHighlight();
    _frame.whitePage = theme.scaffoldBackground.rgba() == kWhiteThemePage;
}

// Works in viewport coordinates, with the painter's origin at the viewport's top left corner.
// Changes the painter's clip and antialiasing hint without putting the caller's back.
void BoardPainter::paint(QPainter& p, const QRect& area, const ViewState& view) {
    // Points at the caller's object and is meant for this call; _bandsArea, _paintBackgrounds,
    // _paintCell and _paintFirstColumnCell read it, so they must not run before this line.
    _view = &view;
    _readFrameColors();
    // Straight fills and lines go without antialiasing; the cards' rounded corners turn it on for themselves.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (_layout.rowCount() == 0 || _layout.columnCount() == 0) {
        p.fillRect(area, _frame.page);
        return;
    }
    const QPointF scroll = view.scroll;
    const double headerW = _layout.headerWidth();
    const double headerH = _layout.headerHeight();
    // The layout is the whole viewport's, whatever part of it is repainted (a notice going away exposes a strip).
    const QSizeF size = view.size;
    // Cut to the viewport, so that the row and column lookups below are not asked about places
    // outside it.
    const QRectF dirty = QRectF(area).intersected(QRectF(QPointF(0, 0), size));
    if (dirty.isEmpty()) {
        p.fillRect(area, _frame.page);
        return;
    }
    // Replaces the clip the painter came with. The save and restore pairs below narrow this clip
    // and return to it.
    p.setClipRect(dirty);
    // The scrolled rows and columns in the repainted part.
    int firstRow = std::max(1, _layout.rowAt(scroll.y() + std::max(headerH, dirty.top())));
    // Viewport positions become content positions by adding the scroll. The first row is looked up
    // no higher than the header's lower edge, as rows above that are hidden: with a header of 50
    // and a scroll of 200, a repaint from the top starts with the row at 250.
    int lastRow = _layout.rowAt(scroll.y() + dirty.bottom());
    // A negative answer is taken to mean that the repainted part reaches past the last row.
    if (lastRow < 0)
        lastRow = _layout.rowCount() - 1;
    int firstColumn = std::max(1, _layout.columnAt(scroll.x() + std::max(headerW, dirty.left())));
    int lastColumn = _layout.columnAt(scroll.x() + dirty.right());
    if (lastColumn < 0)
        lastColumn = _layout.columnCount() - 1;
    // With nothing but the header row the range is made empty, 1 to 0, so that the loops over rows
    // do not run and no entry is looked up at a missing index.
    if (_layout.rowCount() <= 1)
        firstRow = 1, lastRow = 0;
    if (_layout.columnCount() <= 1)
        firstColumn = 1, lastColumn = 0;

    const QRectF body(headerW, headerH, size.width() - headerW, size.height() - headerH);
    const QRectF whole(QPointF(0, 0), size);
    // The page's colour goes only where no band of the day cells lies over it: a full viewport filled twice
    // costs as much as all its cards' text.
    QRectF banded = _bandsArea(firstRow, lastRow, firstColumn, lastColumn, whole).intersected(body).intersected(dirty);
    // If a band lets something show through, the page's colour is needed under it, and the null
    // rectangle makes fillAround cover the whole repainted part.
    if (!_bandsOpaque(firstRow, lastRow))
        banded = QRectF();
    fillAround(p, dirty, banded, _frame.page);
    p.save();
    // Intersected with the clip already set, so cells half scrolled under a header stay out of it
    // and out of the parts that are not being repainted.
    p.setClipRect(body, Qt::IntersectClip);
    _paintBackgrounds(p, firstRow, lastRow, firstColumn, lastColumn, whole);
    // Filled by _paintCell in the loop below and drawn after it, which puts each card above the
    // text of the separators and lets the cards share their font changes.
    _frameCards.clear();
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            _paintCell(p, row, column, _layout.toViewport(row, column, _layout.cellRect(row, column), scroll));
    p.setRenderHint(QPainter::Antialiasing, true);
    _paintCards(p, _frameCards);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The items hold plain pointers to engagements, which may not outlive the frame. The vector
    // keeps its memory for the next one.
    _frameCards.clear();
    p.restore();

    // The pinned header column, then the pinned header row, then the corner over both.
    if (dirty.left() < headerW && dirty.bottom() > headerH) {
        p.save();
        // Starts below the header row, so a row scrolled halfway under it does not paint its
        // header cell there.
        p.setClipRect(QRectF(0, headerH, headerW, size.height() - headerH), Qt::IntersectClip);
        for (int row = firstRow; row <= lastRow; ++row)
            _paintFirstColumnCell(p, row, _layout.toViewport(row, 0, _layout.cellRect(row, 0), scroll));
        p.restore();
    }
    if (dirty.top() < headerH && dirty.right() > headerW) {
        p.save();
        p.setClipRect(QRectF(headerW, 0, size.width() - headerW, headerH), Qt::IntersectClip);
        for (int column = firstColumn; column <= lastColumn; ++column)
            _paintHeaderCell(p, column, _layout.toViewport(0, column, _layout.cellRect(0, column), scroll));
        p.restore();
    }
    if (dirty.left() < headerW && dirty.top() < headerH)
        _paintCorner(p, _layout.cellRect(0, 0));
}

void BoardPainter::_paintCorner(QPainter& p, const QRectF& rect) {
    QColor background = _frame.toolbar;
    // The corner follows the ordinary header cells of its board: the toolbar's colour for
    // vehicles, and for employees the page's or the header's colour by the same test as in
    // _paintHeaderCell.
    if (_state.kind() == BoardKind::employee)
        background = _frame.whitePage ? _frame.page : _state.colors().header;
    p.fillRect(rect, background);
    const QColor icon = _frame.text;
    MaterialIcons::paint(p, _layout.filterButtonRect(), Icons::tune, icon, 22);
    MaterialIcons::paint(p, _layout.todayButtonRect(), Icons::today, icon, 22);
}

void BoardPainter::_paintUpright(QPainter& p, const QRectF& rect, const QString& text) {
    p.save();
    // With the origin at the centre and the axes turned, the text's rectangle has width and height
    // exchanged. A cell of 30 by 200 gives a rectangle of 200 by 30 starting at -100, -15.
    p.translate(rect.center());
    p.rotate(-90);
    p.setPen(_frame.text);
    p.setFont(TextLayoutCache::font(TextLayoutCache::Style::separatorLabel));
    p.drawText(QRectF(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width()), Qt::AlignCenter, text);
    p.restore();
}

// The line stands in the middle of the handle's strip, half its width in from the cell's right
// edge. Called after the cell's own fill, which would cover it.
void BoardPainter::_paintResizeHandle(QPainter& p, const QRectF& header) {
    const QColor line = _state.isDarkTheme() ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26);
    // One whole pixel column: a line centred on a pixel edge would be smeared over two by antialiasing.
    const int x = int(std::floor(header.right() - BoardLayout::resizeHandleWidth / 2.0));
    p.fillRect(QRect(x, int(std::floor(header.top())), 1, int(std::ceil(header.height()))), line);
}

// Takes columns from 1 on, as column - 1 is the index of the resource or the calendar entry.
void BoardPainter::_paintHeaderCell(QPainter& p, int column, const QRectF& rect) {
    const BoardColors& colors = _state.colors();
    if (_state.kind() == BoardKind::vehicle) {
        const BoardResource& resource = _state.resources()[column - 1];
        p.fillRect(rect, resource.inactive ? colors.inactive : _frame.toolbar);
        // At most two lines, with 8 pixels kept free on either side.
        const QStaticText& name =
            _texts.wrappedWords(resource.label, TextLayoutCache::Style::headerName, rect.width() - 16, 2, true);
        const QSizeF size = name.size();
        p.setPen(resource.inactive ? _frame.inactiveText : _frame.text);
        p.setFont(TextLayoutCache::font(TextLayoutCache::Style::headerName));
        p.drawStaticText(QPointF(rect.left() + 8, rect.center().y() - size.height() / 2), name);
        if (resource.inactive)
            _paintIcon(p, lockRect(rect, BoardKind::vehicle), Icons::lock, QColor(Qt::red), 16);
        _paintResizeHandle(p, rect);
        return;
    }
    const CalendarEntry& entry = _state.calendarEntries()[column - 1];
    // Handled before _dayInfo is asked, whose record for a separator is blank. The return also
    // leaves the separator without a resize handle.
    if (entry.isSeparator) {
        p.fillRect(rect, colors.monthSeparator);
        _paintUpright(p, rect, DayWindow::monthName(entry.month));
        return;
    }
    const DayInfo& info = _dayInfo(column - 1);
    const bool today = info.today;
    const bool holiday = info.holiday;
    p.fillRect(rect, _dayHeaderBackground(column - 1, info, _frame.whitePage ? _frame.page : colors.header));
    using S = TextLayoutCache::Style;
    // Weight tells today and slant tells a holiday, so a day that is both shows both, although its
    // background can show just one.
    const S style =
        today ? (holiday ? S::defaultBoldItalic : S::defaultBold) : (holiday ? S::defaultItalic : S::defaultText);
    const QStaticText& label = _texts.elided(info.label, style, rect.width() - 8);
    p.setPen(_frame.text);
    p.setFont(TextLayoutCache::font(style));
    const QSizeF size = label.size();
    p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), label);
    _paintResizeHandle(p, rect);
}

QColor BoardPainter::_dayHeaderBackground(int entryIndex, const DayInfo& info, const QColor& ordinary) const {
    const BoardColors& colors = _state.colors();
    // The first match wins: a holiday that is today gets today's colour, and while highlighted it
    // is amber. _paintBackgrounds tests in the same order for the employee board's columns, which
    // keeps a header and its column alike.
    if (entryIndex == _state.highlightedIndex())
        return QColor::fromRgba(BoardColors::highlightAmber);
    if (info.today)
        return BoardColors::darken(colors.today, 0.2);
    if (info.holiday)
        return BoardColors::darken(colors.holiday, 0.1);
    return ordinary;
}

// Takes rows from 1 on: a calendar entry on the vehicle board, a resource on the employee board,
// each at index row - 1.
void BoardPainter::_paintFirstColumnCell(QPainter& p, int row, const QRectF& rect) {
    const BoardColors& colors = _state.colors();
    using S = TextLayoutCache::Style;
    if (_state.kind() == BoardKind::vehicle) {
        const CalendarEntry& entry = _state.calendarEntries()[row - 1];
        // Falls back to the normal row colour where the list has no entry for this row.
        const QColor rowBackground = _state.rowBackgrounds().value(row - 1, colors.normalRow);
        if (entry.isSeparator) {
            p.fillRect(rect, rowBackground);
            p.setPen(_frame.text);
            p.setFont(TextLayoutCache::font(S::separatorLabel));
            p.drawText(rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                       DayWindow::separatorLabel(entry, _view->narrow));
            return;
        }
        const DayInfo& info = _dayInfo(row - 1);
        const bool today = info.today;
        const bool holiday = info.holiday;
        const bool highlighted = row - 1 == _state.highlightedIndex();
        p.fillRect(rect, _dayHeaderBackground(row - 1, info, BoardColors::darken(rowBackground, 0.05)));
        // Same height, thickness and colour as the row's line in _paintBackgrounds, so the line
        // runs on from the pinned column into the grid. For a cell ending at 100 it fills pixel
        // row 99 at half strength.
        hairline(p, rect.bottom() - 0.5, rect.left(), rect.width(), 0.5, Qt::Horizontal, colors.gridLine);
        const bool bold = today || highlighted;
        const S style = bold ? (holiday ? S::dateLabelBoldItalic : S::dateLabelBold)
                             : (holiday ? S::dateLabelItalic : S::dateLabel);
        const QStaticText& label = _texts.elided(info.label, style, rect.width() - 4);
        // Amber is a light ground in either theme, so the text on it is black instead of the
        // theme's colour.
        p.setPen(highlighted ? QColor(Qt::black) : _frame.text);
        p.setFont(TextLayoutCache::font(style));
        const QSizeF size = label.size();
        p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), label);
        return;
    }
    const BoardResource& resource = _state.resources()[row - 1];
    // Odd rows are normal and even ones alternate, as in _paintBackgrounds; the darkening below
    // sets the pinned cell off from its row. The two places have to change together.
    const QColor base = resource.inactive ? colors.inactive : (row % 2 == 1 ? colors.normalRow : colors.alternateRow);
    p.fillRect(rect, BoardColors::darken(base, 0.05));
    hairline(p, rect.bottom() - 1, rect.left(), rect.width(), 1, Qt::Horizontal, colors.gridLine);
    // As many lines as the row holds; the rest is cut, so a long name never reaches the next row.
    static const double lineHeight = QFontMetricsF(TextLayoutCache::font(S::defaultText)).lineSpacing();
    // A height of 60 with a line spacing of 16 gives 56 / 16 = 3.5, so 3 lines. A row too low for
    // one line still gets one.
    const int lines = std::max(1, int((rect.height() - 4) / lineHeight));
    const QStaticText& name = _texts.wrappedWords(resource.label, S::defaultText, rect.width() - 8, lines, true);
    p.setPen(resource.inactive ? _frame.inactiveText : _frame.text);
    p.setFont(TextLayoutCache::font(S::defaultText));
    p.drawStaticText(QPointF(rect.left() + 4, rect.center().y() - name.size().height() / 2), name);
    if (resource.inactive)
        _paintIcon(p, lockRect(rect, BoardKind::employee), Icons::lock, QColor(Qt::red), 16);
}

// The left and top may lie under the pinned headers, since the first row and column can be partly
// scrolled away; paint() cuts the result to the body. The right and bottom ask for the offset one
// past the last index, which has to be the end of the content.
QRectF BoardPainter::_bandsArea(int firstRow, int lastRow, int firstColumn, int lastColumn, const QRectF& view) const {
    const QPointF scroll = _view->scroll;
    const double left = _layout.columnOffset(firstColumn) - scroll.x();
    const double right = std::min(view.right(), _layout.columnOffset(lastColumn + 1) - scroll.x());
    const double top = _layout.rowOffset(firstRow) - scroll.y();
    const double bottom = std::min(view.bottom(), _layout.rowOffset(lastRow + 1) - scroll.y());
    // An empty range, or content that ends before its start, gives a rectangle of no size instead
    // of a negative one.
    return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

bool BoardPainter::_bandsOpaque(int firstRow, int lastRow) const {
    const BoardColors& colors = _state.colors();
    // An inactive operator's row lays the page's colour under its own.
    if (_state.kind() == BoardKind::employee)
        return colors.normalRow.alpha() == 255 && colors.alternateRow.alpha() == 255;
    // Asked even when no highlighted day is in sight; a wrong no costs a second fill, while a
    // wrong yes would leave old pixels under a translucent band.
    if (QColor::fromRgba(BoardColors::highlightAmber).alpha() != 255)
        return false;
    // The highlighted row is passed over because amber replaces its own background.
    for (int row = firstRow; row <= lastRow; ++row)
        if (row - 1 != _state.highlightedIndex() &&
            _state.rowBackgrounds().value(row - 1, colors.normalRow).alpha() != 255)
            return false;
    return true;
}

// Goes from the general to the particular: whole bands, then the cells of inactive resources and
// special days, then the cell under a dragged card, and the grid lines last because any fill after
// them would cover them.
void BoardPainter::_paintBackgrounds(QPainter& p, int firstRow, int lastRow, int firstColumn, int lastColumn,
                                     const QRectF& view) {
    // Whole rows and columns are filled at once; only the cells that differ from their row are filled alone.
    const bool vehicle = _state.kind() == BoardKind::vehicle;
    const QPointF scroll = _view->scroll;
    const BoardColors& colors = _state.colors();
    const QList<CalendarEntry>& entries = _state.calendarEntries();
    const QList<BoardResource>& resources = _state.resources();
    const QColor page = _frame.page;
    const QColor amber = QColor::fromRgba(BoardColors::highlightAmber);
    const QColor inactive = withOpacity(colors.inactive, 0.4);
    const QRectF bands = _bandsArea(firstRow, lastRow, firstColumn, lastColumn, view);
    const double left = bands.left();
    const double right = bands.right();
    const double top = bands.top();
    const double bottom = bands.bottom();
    const auto rowBand = [&](int row) {
        return QRectF(left, _layout.rowOffset(row) - scroll.y(), right - left, _layout.rowExtent(row));
    };
    const auto columnBand = [&](int column) {
        return QRectF(_layout.columnOffset(column) - scroll.x(), top, _layout.columnExtent(column), bottom - top);
    };
    const auto cell = [&](int row, int column) {
        return _layout.toViewport(row, column, _layout.cellRect(row, column), scroll);
    };
    // The page's colour goes first so that the tint blends with the page and not with the band
    // already there; otherwise the same tint would look different on each row's colour.
    const auto translucent = [&](const QRectF& rect, const QColor& color) {
        p.fillRect(rect, page);
        p.fillRect(rect, color);
    };
    p.setRenderHint(QPainter::Antialiasing, false);
    if (vehicle) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const int e = row - 1;
            p.fillRect(rowBand(row),
                       e == _state.highlightedIndex() ? amber : _state.rowBackgrounds().value(e, colors.normalRow));
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // An inactive vehicle tints its cells one by one, leaving out separators and the
            // highlighted day, whose bands run on unbroken.
            if (!resources[column - 1].inactive)
                continue;
            for (int row = firstRow; row <= lastRow; ++row)
                if (!entries[row - 1].isSeparator && row - 1 != _state.highlightedIndex())
                    translucent(cell(row, column), inactive);
        }
        // A dropRow of -1 fails the first test, since firstRow is at least 1, and so resources is
        // not indexed with a missing column. Whoever sets dropRow has to set a valid dropColumn
        // with it. Inactive vehicles and the highlighted day do not light up.
        if (_view->dropRow >= firstRow && _view->dropRow <= lastRow &&
            _view->dropRow - 1 != _state.highlightedIndex() && !resources[_view->dropColumn - 1].inactive)
            translucent(cell(_view->dropRow, _view->dropColumn), _frame.dragTarget);
    } else {
        for (int row = firstRow; row <= lastRow; ++row) {
            if (resources[row - 1].inactive)
                translucent(rowBand(row), inactive);
            else
                p.fillRect(rowBand(row), row % 2 == 1 ? colors.normalRow : colors.alternateRow);
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const int e = column - 1;
            const CalendarEntry& entry = entries[e];
            // Filled over the full height after the rows, so a separator also crosses the rows of
            // inactive operators.
            if (entry.isSeparator) {
                p.fillRect(columnBand(column), colors.monthSeparator);
                continue;
            }
            // Starts as an invalid colour, which stands for an ordinary day that keeps the rows'
            // colours.
            QColor special;
            if (e == _state.highlightedIndex())
                special = amber;
            else if (_dayInfo(e).today)
                special = colors.today;
            else if (_dayInfo(e).holiday)
                special = colors.holiday;
            if (!special.isValid())
                continue;
            // Inactive operators keep their tint even on special days, so the column is filled
            // cell by cell.
            for (int row = firstRow; row <= lastRow; ++row)
                if (!resources[row - 1].inactive)
                    p.fillRect(cell(row, column), special);
        }
        // Unlike on the vehicle board, a cell of the highlighted day lights up too, as just the
        // resource is tested.
        if (_view->dropRow >= firstRow && _view->dropRow <= lastRow && !resources[_view->dropRow - 1].inactive)
            translucent(cell(_view->dropRow, _view->dropColumn), _frame.dragTarget);
    }
    // The grid lines: each day cell's left side and bottom.
    const double bottomLine = vehicle ? 0.5 : 1;
    // Separator columns get no line at their left on the employee board; the rows' lines further
    // down still cross them, because a row's band spans the visible columns.
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (!vehicle && entries[column - 1].isSeparator)
            continue;
        const QRectF band = columnBand(column);
        hairline(p, band.left(), band.top(), band.height(), 0.5, Qt::Vertical, colors.gridLine);
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        // On the vehicle board it is the separator rows that go without a bottom line.
        if (vehicle && entries[row - 1].isSeparator)
            continue;
        const QRectF band = rowBand(row);
        hairline(p, band.bottom() - bottomLine, band.left(), band.width(), bottomLine, Qt::Horizontal, colors.gridLine);
    }
}

// Draws nothing but a separator's year; engagements are added to _frameCards for _paintCards.
void BoardPainter::_paintCell(QPainter& p, int row, int column, const QRectF& rect) {
    const int entryIndex = _layout.entryIndex(row, column);
    const CalendarEntry& entry = _state.calendarEntries()[entryIndex];
    if (entry.isSeparator) {
        // The year belongs to the first row's cell alone, so it is not repeated down the column
        // and scrolls away with that row.
        if (_state.kind() == BoardKind::employee && row == 1)
            _paintUpright(p, rect, QString::number(entry.year));
        return;
    }
    const QList<Engagement>* engagements = _layout.engagementsAt(row, column);
    if (!engagements)
        return;
    // One box for each engagement, in the same order, since the loop below uses one index for
    // both.
    const QList<QRectF> boxes = _layout.cardRects(row, column);
    // The boxes are in content coordinates and move with their cell: a cell at 500 in the content
    // and at 300 in the viewport shifts them by -200.
    const QPointF shift = rect.topLeft() - _layout.cellRect(row, column).topLeft();
    const double width = _layout.cardWidth(row, column);
    for (int i = 0; i < engagements->size(); ++i) {
        const Engagement& engagement = (*engagements)[i];
        // The cell is compared as well as the id, so the same engagement shown in another cell
        // would keep its full look.
        const bool placeholder =
            engagement.id == _view->draggedEngagementId && _view->draggedRow == row && _view->draggedColumn == column;
        _addCard(_frameCards, engagement, boxes[i].translated(shift), width, placeholder);
    }
}

// Uses neither the view nor the frame's colours, so it works outside paint(). Antialiasing is left
// as the caller set it on the painter.
void BoardPainter::paintCard(QPainter& p, const Engagement& engagement, const QRectF& box, double columnWidth) {
    std::vector<CardItem> one;
    _addCard(one, engagement, box, columnWidth, false);
    _paintCards(p, one);
}

void BoardPainter::_addCard(std::vector<CardItem>& items, const Engagement& engagement, const QRectF& box,
                            double columnWidth, bool placeholder) {
    // The look is copied because the next card's lookup may move the cached one. The engagement is
    // held by pointer and has to live until the items are drawn.
    CardItem item{&engagement, box, columnWidth, placeholder, _look(engagement, columnWidth), false};
    // An id left in the expanded set has no effect once its note is gone or empty.
    item.unfolded = _state.kind() == BoardKind::vehicle && engagement.note && !engagement.note->isEmpty() &&
                    _state.expandedEngagements().contains(engagement.id);
    items.push_back(std::move(item));
}

// The order of the passes is also the order of the layers: boxes, titles, destinations, notes,
// fold buttons, then badges. Each pass sets the pen and font it needs and relies on none from
// before, and those after the first leave out the placeholders.
void BoardPainter::_paintCards(QPainter& p, const std::vector<CardItem>& items) {
    // In passes, one text style at a time, so that the painter changes its font a few times per frame, not per card.
    using S = TextLayoutCache::Style;
    const bool vehicle = _state.kind() == BoardKind::vehicle;
    const S titleStyle = vehicle ? S::cardTitle : S::employeeTitle;
    const S lineStyle = vehicle ? S::cardLine : S::employeeLine;
    const S noteStyle = vehicle ? S::cardNote : S::employeeNote;
    const auto content = [](const CardItem& item) { return item.box.adjusted(4, 2, -4, -2); };

    p.setPen(Qt::NoPen);
    for (const CardItem& item : items) {
        p.setBrush(item.placeholder ? QColor::fromRgba(kPlaceholder) : item.look.fill);
        p.drawRoundedRect(item.box, 4, 4);
    }
    // The time badges reach 3 pixels beyond the cards' top and right edges; the titles keep to the room beside them.
    // Held by value: a later lookup may grow the cache and move the entries a pointer would point into.
    std::vector<std::pair<QRectF, QStaticText>> badges;
    badges.reserve(items.size());
    p.setFont(TextLayoutCache::font(titleStyle));
    for (const CardItem& item : items) {
        if (item.placeholder)
            continue;
        const QRectF c = content(item);
        double titleWidth = c.width();
        if (!item.look.time.isEmpty()) {
            const QStaticText& badge = _texts.elided(item.look.time, S::badge, 200);
            const QSizeF size = badge.size();
            // Four pixels of padding on either side of the text. For a card whose top right corner
            // is at 200, 50 and a text of 40 by 12, the badge runs from 155 to 203 across and from
            // 47 to 61 down.
            const QRectF rect(item.box.right() + 3 - size.width() - 8, item.box.top() - 3, size.width() + 8,
                              size.height() + 2);
            badges.emplace_back(rect, badge);
            // The title stops 4 pixels before the badge. With the badge at 155 and the content
            // starting at 4 that leaves 147; on a card narrower than its badge it is held at 0.
            titleWidth = std::max(0.0, rect.left() - 4 - c.left());
        }
        p.setPen(item.look.text);
        // The substitute stands in for an absent title; one that is present but empty does not get
        // it.
        const QString title = item.engagement->title ? VisibleText::of(*item.engagement->title) : _untitled;
        p.drawStaticText(c.topLeft(), _texts.elided(title, titleStyle, titleWidth));
    }
    p.setFont(TextLayoutCache::font(lineStyle));
    for (const CardItem& item : items) {
        if (item.placeholder || !item.engagement->destinationName || item.engagement->destinationName->isEmpty())
            continue;
        const QRectF c = content(item);
        p.setPen(withOpacity(item.look.text, 0.8));
        // A folded vehicle card centres a 16 pixel line in its content, while an unfolded one
        // moves it up to 18 to make room for the note from 36 on. In a content height of 56 the
        // folded line starts 20 down.
        const double y = !vehicle ? c.top() + 17 : (item.unfolded ? c.top() + 18 : c.top() + (c.height() - 16) / 2);
        const QString destination = VisibleText::of(*item.engagement->destinationName);
        p.drawStaticText(QPointF(c.left(), y), _texts.elided(destination, lineStyle, c.width()));
    }
    p.setFont(TextLayoutCache::font(noteStyle));
    for (const CardItem& item : items) {
        if (item.placeholder || !item.engagement->note || item.engagement->note->isEmpty())
            continue;
        const QRectF c = content(item);
        const QString& note = *item.engagement->note;
        p.setPen(withOpacity(item.look.text, 0.6));
        if (item.unfolded) {
            p.drawStaticText(QPointF(c.left(), c.top() + 36), _texts.wrapped(note, noteStyle, item.columnWidth - 16));
        } else {
            // Ends the note 4 pixels short of the fold button's width, so the text does not run
            // under it.
            const double width = c.width() - (item.look.needsButton ? BoardLayout::foldButtonSize + 4 : 0);
            const double y = vehicle ? c.bottom() - 16 : c.top() + 34;
            p.drawStaticText(QPointF(c.left(), y), _texts.elided(note, noteStyle, width));
        }
    }
    // The icon font is set at the first button found, so a frame without any, as on the employee
    // board, does not pay for the change.
    bool iconFontSet = false;
    for (const CardItem& item : items) {
        if (item.placeholder || !item.look.needsButton)
            continue;
        const QStaticText& glyph = _iconGlyph(item.unfolded ? Icons::unfold_less : Icons::unfold_more, 16);
        if (!iconFontSet) {
            p.setFont(_iconFont(16));
            iconFontSet = true;
        }
        p.setPen(withOpacity(item.look.text, 0.7));
        _drawGlyph(p, BoardLayout::foldButtonRect(item.box), glyph);
    }
    // Badges come after the cards' boxes and texts because they stick out by 3 pixels, and a
    // neighbouring card drawn later would cover that edge. Boxes and texts go in separate loops so
    // that pen and brush change once for all of them.
    const QColor badgeColor = withOpacity(QColor(Qt::black), _state.colors().engagementBackgroundOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeColor);
    for (const auto& badge : badges)
        p.drawRoundedRect(badge.first, 2, 2);
    p.setPen(Qt::white);
    p.setFont(TextLayoutCache::font(S::badge));
    // The offsets match the padding put into the badge's rectangle: 4 pixels at the side, and 1 of
    // the 2 extra pixels of height above the text.
    for (const auto& badge : badges)
        p.drawStaticText(QPointF(badge.first.left() + 4, badge.first.top() + 1), badge.second);
}
