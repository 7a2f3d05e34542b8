#include "presentation/pages/boards/board_grid.h"

#include "core/constants/app_colors.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QApplication>
#include <QDrag>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr IconData kTune{0xe429};
constexpr IconData kToday{0xe8df};
constexpr IconData kUnfoldMore{0xe5d7};
constexpr IconData kUnfoldLess{0xe5d6};
constexpr IconData kLock{0xe897};
constexpr int kLongPressMs = 500;
constexpr QRgb kPlaceholder = 0xFFEEEEEE;
constexpr QRgb kWhiteThemePage = 0xFFECEADD;
constexpr int kLinePiece = 64;

BoardGrid::DragRunner& dragRunner() {
    static BoardGrid::DragRunner runner = [](QDrag* drag) { drag->exec(Qt::MoveAction); };
    return runner;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// A line of at most a pixel's thickness starting at `at` across, from `from` along for `length`: one pixel row or
// column at the strength that antialiasing would give a line starting on a pixel edge, without its cost.
void hairline(QPainter& p, double at, double from, double length, double thickness, Qt::Orientation orientation,
              QColor color) {
    if (thickness < 1)
        color.setAlphaF(float(color.alphaF() * thickness));
    const int across = int(std::floor(at + 1e-6));
    const int start = int(std::lround(from));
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

QRectF lockRect(const QRectF& header, bool topLeft) {
    return topLeft ? QRectF(header.left() + 4, header.top() + 4, 16, 16)
                   : QRectF(header.right() - 20, header.top() + 4, 16, 16);
}

} // namespace

void BoardGrid::setDragRunner(DragRunner runner) {
    dragRunner() = runner ? std::move(runner) : [](QDrag* drag) { drag->exec(Qt::MoveAction); };
}

BoardGrid::BoardGrid(BoardState* state, QWidget* parent) : QAbstractScrollArea(parent), _state(state) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(kLongPressMs);
    connect(_longPress, &QTimer::timeout, this, &BoardGrid::_startDrag);
    connect(state, &BoardState::layoutChanged, this, &BoardGrid::_rebuildLayout);
    connect(state, &BoardState::appearanceChanged, this, [this] {
        _looks.clear();
        _days.clear();
        _applyScrollBarLook();
        viewport()->update();
    });
    connect(state, &BoardState::changed, this, &BoardGrid::_applyScrollBarLook);
    QScrollBar* dayAxis = state->kind() == BoardKind::vehicle ? verticalScrollBar() : horizontalScrollBar();
    connect(dayAxis, &QScrollBar::valueChanged, state, [state] { state->_onScroll(); });
    state->setScroller(this);
    _rebuildLayout();
    _applyScrollBarLook();
}

BoardGrid::~BoardGrid() {
    if (_state)
        _state->setScroller(nullptr);
}

void BoardGrid::setNarrow(bool narrow) {
    if (_narrow == narrow)
        return;
    _narrow = narrow;
    viewport()->update();
}

const BoardGrid::CardLook& BoardGrid::_look(const Engagement& engagement, double columnWidth) {
    const quint64 key = (quint64(quint32(engagement.id)) << 32) | quint32(std::lround(columnWidth * 4));
    auto it = _looks.find(key);
    if (it == _looks.end()) {
        CardLook look;
        look.fill = BoardColors::_hexToColor(engagement.colorEng);
        look.text = BoardColors::cardTextColor(look.fill, _state->_forceDarkText);
        look.time = BoardLayout::timeText(engagement);
        look.needsButton =
            _state->kind() == BoardKind::vehicle && BoardLayout::doesNoteNeedExpansion(engagement, columnWidth, _texts);
        it = _looks.insert(key, look);
    }
    return *it;
}

const QFont& BoardGrid::_iconFont(int pixelSize) {
    auto it = _iconFonts.find(pixelSize);
    if (it == _iconFonts.end())
        it = _iconFonts.insert(pixelSize, MaterialIcons::font(pixelSize));
    return *it;
}

const QStaticText& BoardGrid::_iconGlyph(IconData icon, int pixelSize) {
    const quint64 key = (quint64(icon.codePoint) << 16) | quint64(pixelSize);
    auto it = _icons.find(key);
    if (it == _icons.end()) {
        QStaticText glyph(MaterialIcons::text(icon));
        glyph.setTextFormat(Qt::PlainText);
        glyph.prepare(QTransform(), _iconFont(pixelSize));
        it = _icons.insert(key, glyph);
    }
    return *it;
}

void BoardGrid::_drawGlyph(QPainter& p, const QRectF& rect, const QStaticText& glyph) {
    const QSizeF size = glyph.size();
    p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), glyph);
}

void BoardGrid::_paintIcon(QPainter& p, const QRectF& rect, IconData icon, const QColor& color, int pixelSize) {
    const QStaticText& glyph = _iconGlyph(icon, pixelSize);
    p.setFont(_iconFont(pixelSize));
    p.setPen(color);
    _drawGlyph(p, rect, glyph);
}

const BoardGrid::DayInfo& BoardGrid::_dayInfo(int entryIndex) {
    // Labels, today and holidays of the day axis, worked out once per change rather than in every frame.
    if (_days.size() != size_t(_state->_calendarRows.size())) {
        _days.clear();
        const QDate today = _state->today();
        for (const CalendarEntry& entry : _state->_calendarRows) {
            if (entry.isSeparator)
                _days.push_back(DayInfo{});
            else
                _days.push_back(
                    DayInfo{DayWindow::dayLabel(entry.day), entry.day == today, _state->_isHoliday(entry.day)});
        }
    }
    return _days[size_t(entryIndex)];
}

void BoardGrid::_rebuildLayout() {
    _looks.clear();
    _days.clear();
    const QList<BoardResource>& resources = _state->resources();
    _layout.build({_state->kind(), &_state->_calendarRows, &resources, &_state->_columnWidths,
                   &_state->_engagementsByCell, &_state->_expandedEngagements, &_texts});
    _updateScrollBars();
    viewport()->update();
}

void BoardGrid::_updateScrollBars() {
    const QSizeF content = _layout.contentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.width())) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.height())) - view.height()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - int(_layout.headerWidth())));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - int(_layout.headerHeight())));
}

void BoardGrid::_applyScrollBarLook() {
    const bool always = _state->_alwaysShowScrollbars;
    const bool dark = _state->isDarkTheme();
    const Qt::ScrollBarPolicy policy = always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    if (!always) {
        setStyleSheet(QString());
        return;
    }
    const QString frame = dark ? QStringLiteral("#424242") : QStringLiteral("#E0E0E0");
    const QString thumb = dark ? QStringLiteral("#757575") : QStringLiteral("#9E9E9E");
    const QString track = dark ? QStringLiteral("#616161") : QStringLiteral("#BDBDBD");
    setStyleSheet(QStringLiteral("QScrollBar { background: %1; margin: 0; }"
                                 "QScrollBar:vertical { width: 18px; } QScrollBar:horizontal { height: 18px; }"
                                 "QScrollBar::groove { background: transparent; }"
                                 "QScrollBar::handle { background: %2; border-radius: 6px; margin: 3px; }"
                                 "QScrollBar::handle:vertical { min-height: 24px; }"
                                 "QScrollBar::handle:horizontal { min-width: 24px; }"
                                 "QScrollBar::add-page, QScrollBar::sub-page { background: transparent;"
                                 " border: 1px solid %3; border-radius: 6px; margin: 3px; }"
                                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                                 "QAbstractScrollArea::corner { background: %1; }")
                      .arg(frame, thumb, track));
}

QPointF BoardGrid::_scroll() const {
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF BoardGrid::scrollOffset() const {
    return _scroll();
}

QPointF BoardGrid::maxScrollOffset() const {
    return QPointF(horizontalScrollBar()->maximum(), verticalScrollBar()->maximum());
}

QSizeF BoardGrid::viewportSize() const {
    return viewport()->size();
}

void BoardGrid::jumpAfterNextFrame(std::optional<double> vertical, std::optional<double> horizontal) {
    QPointer<BoardGrid> self(this);
    QTimer::singleShot(0, this, [self, vertical, horizontal] {
        if (!self)
            return;
        if (vertical)
            self->verticalScrollBar()->setValue(int(std::lround(*vertical)));
        if (horizontal)
            self->horizontalScrollBar()->setValue(int(std::lround(*horizontal)));
    });
}

void BoardGrid::keepPlaceAfterNextFrame(double oldOffset, double oldMaxOffset) {
    QScrollBar* bar = _state->kind() == BoardKind::vehicle ? verticalScrollBar() : horizontalScrollBar();
    // The layout is already measured for the new days: the range grew by what went in front.
    const double growth = bar->maximum() - oldMaxOffset;
    if (growth > 0)
        bar->setValue(int(std::lround(oldOffset + growth)));
}

void BoardGrid::animateDayAxisTo(double offset, int durationMs) {
    QScrollBar* bar = _state->kind() == BoardKind::vehicle ? verticalScrollBar() : horizontalScrollBar();
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            QScrollBar* axis = _state->kind() == BoardKind::vehicle ? verticalScrollBar() : horizontalScrollBar();
            axis->setValue(int(std::lround(value.toDouble())));
        });
    }
    _animation->stop();
    _animation->setDuration(durationMs);
    _animation->setStartValue(double(bar->value()));
    _animation->setEndValue(std::min(offset, double(bar->maximum())));
    _animation->start();
}

void BoardGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

void BoardGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

// Painting

void BoardGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintViewport(painter, event->rect());
}

void BoardGrid::_readFrameColors() {
    const ThemeData theme = NeumorphicConstants::currentTheme();
    _frame.page = theme.scaffoldBackground;
    _frame.text = theme.textColor;
    _frame.toolbar = NeumorphicConstants::getToolbarColor(theme);
    _frame.inactiveText = CalendarColors::inactiveText();
    _frame.dragTarget = CalendarColors::dragTargetHighlight();
    _frame.whitePage = theme.scaffoldBackground.rgba() == kWhiteThemePage;
}

void BoardGrid::paintViewport(QPainter& p, const QRect& area) {
    _readFrameColors();
    // Straight fills and lines go without antialiasing; the cards' rounded corners turn it on for themselves.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, _frame.page);
    if (_layout.rowCount() == 0 || _layout.columnCount() == 0)
        return;
    const QPointF scroll = _scroll();
    const double headerW = _layout.headerWidth();
    const double headerH = _layout.headerHeight();
    // The layout is the whole viewport's, whatever part of it is repainted (a notice going away exposes a strip).
    const QSizeF view = viewport()->size();
    const QRectF dirty = QRectF(area).intersected(QRectF(QPointF(0, 0), view));
    if (dirty.isEmpty())
        return;
    p.setClipRect(dirty);
    // The scrolled rows and columns in the repainted part.
    int firstRow = std::max(1, _layout.rowAt(scroll.y() + std::max(headerH, dirty.top())));
    int lastRow = _layout.rowAt(scroll.y() + dirty.bottom());
    if (lastRow < 0)
        lastRow = _layout.rowCount() - 1;
    int firstColumn = std::max(1, _layout.columnAt(scroll.x() + std::max(headerW, dirty.left())));
    int lastColumn = _layout.columnAt(scroll.x() + dirty.right());
    if (lastColumn < 0)
        lastColumn = _layout.columnCount() - 1;
    if (_layout.rowCount() <= 1)
        firstRow = 1, lastRow = 0;
    if (_layout.columnCount() <= 1)
        firstColumn = 1, lastColumn = 0;

    p.save();
    p.setClipRect(QRectF(headerW, headerH, view.width() - headerW, view.height() - headerH), Qt::IntersectClip);
    _paintBackgrounds(p, firstRow, lastRow, firstColumn, lastColumn, QRectF(QPointF(0, 0), view));
    _frameCards.clear();
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            _paintCell(p, row, column, _layout.toViewport(row, column, _layout.cellRect(row, column), scroll));
    p.setRenderHint(QPainter::Antialiasing, true);
    _paintCards(p, _frameCards);
    p.setRenderHint(QPainter::Antialiasing, false);
    _frameCards.clear();
    p.restore();

    // The pinned header column, then the pinned header row, then the corner over both.
    if (dirty.left() < headerW && dirty.bottom() > headerH) {
        p.save();
        p.setClipRect(QRectF(0, headerH, headerW, view.height() - headerH), Qt::IntersectClip);
        for (int row = firstRow; row <= lastRow; ++row)
            _paintFirstColumnCell(p, row, _layout.toViewport(row, 0, _layout.cellRect(row, 0), scroll));
        p.restore();
    }
    if (dirty.top() < headerH && dirty.right() > headerW) {
        p.save();
        p.setClipRect(QRectF(headerW, 0, view.width() - headerW, headerH), Qt::IntersectClip);
        for (int column = firstColumn; column <= lastColumn; ++column)
            _paintHeaderCell(p, column, _layout.toViewport(0, column, _layout.cellRect(0, column), scroll));
        p.restore();
    }
    if (dirty.left() < headerW && dirty.top() < headerH)
        _paintCorner(p, _layout.cellRect(0, 0));
}

void BoardGrid::_paintCorner(QPainter& p, const QRectF& rect) {
    QColor background = _frame.toolbar;
    if (_state->kind() == BoardKind::employee)
        background = _frame.whitePage ? _frame.page : _state->_colors.header;
    p.fillRect(rect, background);
    const QColor icon = _frame.text;
    MaterialIcons::paint(p, _layout.filterButtonRect(), kTune, icon, 22);
    MaterialIcons::paint(p, _layout.todayButtonRect(), kToday, icon, 22);
}

void BoardGrid::_paintResizeHandle(QPainter& p, const QRectF& header) {
    const QColor line = _state->isDarkTheme() ? QColor(0, 0, 0, 26) : QColor(255, 255, 255, 26);
    // One whole pixel column: a line centred on a pixel edge would be smeared over two by antialiasing.
    const int x = int(std::floor(header.right() - BoardLayout::resizeHandleWidth / 2.0));
    p.fillRect(QRect(x, int(std::floor(header.top())), 1, int(std::ceil(header.height()))), line);
}

void BoardGrid::_paintHeaderCell(QPainter& p, int column, const QRectF& rect) {
    const BoardColors& colors = _state->_colors;
    if (_state->kind() == BoardKind::vehicle) {
        const BoardResource& resource = _state->resources()[column - 1];
        p.fillRect(rect, resource.inactive ? colors.inactive : _frame.toolbar);
        const QStaticText& name =
            _texts.wrappedWords(resource.label, TextLayoutCache::Style::headerName, rect.width() - 16, 2, true);
        const QSizeF size = name.size();
        p.setPen(resource.inactive ? _frame.inactiveText : _frame.text);
        p.setFont(TextLayoutCache::font(TextLayoutCache::Style::headerName));
        p.drawStaticText(QPointF(rect.left() + 8, rect.center().y() - size.height() / 2), name);
        if (resource.inactive)
            _paintIcon(p, lockRect(rect, true), kLock, QColor(Qt::red), 16);
        _paintResizeHandle(p, rect);
        return;
    }
    const CalendarEntry& entry = _state->_calendarRows[column - 1];
    if (entry.isSeparator) {
        p.fillRect(rect, colors.monthSeparator);
        p.save();
        p.translate(rect.center());
        p.rotate(-90);
        p.setPen(_frame.text);
        p.setFont(TextLayoutCache::font(TextLayoutCache::Style::separatorLabel));
        p.drawText(QRectF(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width()), Qt::AlignCenter,
                   DayWindow::monthName(entry.month));
        p.restore();
        return;
    }
    const DayInfo& info = _dayInfo(column - 1);
    const bool today = info.today;
    const bool holiday = info.holiday;
    QColor background;
    if (column - 1 == _state->_highlightedIndex)
        background = QColor::fromRgba(BoardColors::highlightAmber);
    else if (today)
        background = BoardColors::_darken(colors.today, 0.2);
    else if (holiday)
        background = BoardColors::_darken(colors.holiday, 0.1);
    else
        background = _frame.whitePage ? _frame.page : colors.header;
    p.fillRect(rect, background);
    using S = TextLayoutCache::Style;
    const S style =
        today ? (holiday ? S::defaultBoldItalic : S::defaultBold) : (holiday ? S::defaultItalic : S::defaultText);
    const QStaticText& label = _texts.elided(info.label, style, rect.width() - 8);
    p.setPen(_frame.text);
    p.setFont(TextLayoutCache::font(style));
    const QSizeF size = label.size();
    p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), label);
    _paintResizeHandle(p, rect);
}

void BoardGrid::_paintFirstColumnCell(QPainter& p, int row, const QRectF& rect) {
    const BoardColors& colors = _state->_colors;
    using S = TextLayoutCache::Style;
    if (_state->kind() == BoardKind::vehicle) {
        const CalendarEntry& entry = _state->_calendarRows[row - 1];
        const QColor rowBackground = _state->rowBackgrounds().value(row - 1, colors.normalRow);
        if (entry.isSeparator) {
            p.fillRect(rect, rowBackground);
            p.setPen(_frame.text);
            p.setFont(TextLayoutCache::font(S::separatorLabel));
            p.drawText(rect.adjusted(0, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                       DayWindow::separatorLabel(entry, _narrow));
            return;
        }
        const DayInfo& info = _dayInfo(row - 1);
        const bool today = info.today;
        const bool holiday = info.holiday;
        const bool highlighted = row - 1 == _state->_highlightedIndex;
        QColor background;
        if (highlighted)
            background = QColor::fromRgba(BoardColors::highlightAmber);
        else if (today)
            background = BoardColors::_darken(colors.today, 0.2);
        else if (holiday)
            background = BoardColors::_darken(colors.holiday, 0.1);
        else
            background = BoardColors::_darken(rowBackground, 0.05);
        p.fillRect(rect, background);
        hairline(p, rect.bottom() - 0.5, rect.left(), rect.width(), 0.5, Qt::Horizontal, colors.gridLine);
        const bool bold = today || highlighted;
        const S style = bold ? (holiday ? S::dateLabelBoldItalic : S::dateLabelBold)
                             : (holiday ? S::dateLabelItalic : S::dateLabel);
        const QStaticText& label = _texts.elided(info.label, style, rect.width() - 4);
        p.setPen(highlighted ? QColor(Qt::black) : _frame.text);
        p.setFont(TextLayoutCache::font(style));
        const QSizeF size = label.size();
        p.drawStaticText(QPointF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2), label);
        return;
    }
    const BoardResource& resource = _state->resources()[row - 1];
    const QColor base = resource.inactive ? colors.inactive : (row % 2 == 1 ? colors.normalRow : colors.alternateRow);
    p.fillRect(rect, BoardColors::_darken(base, 0.05));
    hairline(p, rect.bottom() - 1, rect.left(), rect.width(), 1, Qt::Horizontal, colors.gridLine);
    // As many lines as the row holds; the rest is cut, so a long name never reaches the next row.
    static const double lineHeight = QFontMetricsF(TextLayoutCache::font(S::defaultText)).lineSpacing();
    const int lines = std::max(1, int((rect.height() - 4) / lineHeight));
    const QStaticText& name = _texts.wrappedWords(resource.label, S::defaultText, rect.width() - 8, lines, true);
    p.setPen(resource.inactive ? _frame.inactiveText : _frame.text);
    p.setFont(TextLayoutCache::font(S::defaultText));
    p.drawStaticText(QPointF(rect.left() + 4, rect.center().y() - name.size().height() / 2), name);
    if (resource.inactive)
        _paintIcon(p, lockRect(rect, false), kLock, QColor(Qt::red), 16);
}

void BoardGrid::_paintBackgrounds(QPainter& p, int firstRow, int lastRow, int firstColumn, int lastColumn,
                                  const QRectF& view) {
    // Whole rows and columns are filled at once; only the cells that differ from their row are filled alone.
    const bool vehicle = _state->kind() == BoardKind::vehicle;
    const QPointF scroll = _scroll();
    const BoardColors& colors = _state->_colors;
    const QList<CalendarEntry>& entries = _state->_calendarRows;
    const QList<BoardResource>& resources = _state->resources();
    const QColor page = _frame.page;
    const QColor amber = QColor::fromRgba(BoardColors::highlightAmber);
    const QColor inactive = withOpacity(colors.inactive, 0.4);
    const double left = _layout.columnOffset(firstColumn) - scroll.x();
    const double right = std::min(view.right(), _layout.columnOffset(lastColumn + 1) - scroll.x());
    const double top = _layout.rowOffset(firstRow) - scroll.y();
    const double bottom = std::min(view.bottom(), _layout.rowOffset(lastRow + 1) - scroll.y());
    const auto rowBand = [&](int row) {
        return QRectF(left, _layout.rowOffset(row) - scroll.y(), right - left, _layout.rowExtent(row));
    };
    const auto columnBand = [&](int column) {
        return QRectF(_layout.columnOffset(column) - scroll.x(), top, _layout.columnExtent(column), bottom - top);
    };
    const auto cell = [&](int row, int column) {
        return _layout.toViewport(row, column, _layout.cellRect(row, column), scroll);
    };
    const auto translucent = [&](const QRectF& rect, const QColor& color) {
        p.fillRect(rect, page);
        p.fillRect(rect, color);
    };
    p.setRenderHint(QPainter::Antialiasing, false);
    if (vehicle) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const int e = row - 1;
            p.fillRect(rowBand(row),
                       e == _state->_highlightedIndex ? amber : _state->rowBackgrounds().value(e, colors.normalRow));
        }
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (!resources[column - 1].inactive)
                continue;
            for (int row = firstRow; row <= lastRow; ++row)
                if (!entries[row - 1].isSeparator && row - 1 != _state->_highlightedIndex)
                    translucent(cell(row, column), inactive);
        }
        if (_dropRow >= firstRow && _dropRow <= lastRow && _dropRow - 1 != _state->_highlightedIndex &&
            !resources[_dropColumn - 1].inactive)
            translucent(cell(_dropRow, _dropColumn), _frame.dragTarget);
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
            if (entry.isSeparator) {
                p.fillRect(columnBand(column), colors.monthSeparator);
                continue;
            }
            QColor special;
            if (e == _state->_highlightedIndex)
                special = amber;
            else if (_dayInfo(e).today)
                special = colors.today;
            else if (_dayInfo(e).holiday)
                special = colors.holiday;
            if (!special.isValid())
                continue;
            for (int row = firstRow; row <= lastRow; ++row)
                if (!resources[row - 1].inactive)
                    p.fillRect(cell(row, column), special);
        }
        if (_dropRow >= firstRow && _dropRow <= lastRow && !resources[_dropRow - 1].inactive)
            translucent(cell(_dropRow, _dropColumn), _frame.dragTarget);
    }
    // The grid lines: each day cell's left side and bottom.
    const double bottomLine = vehicle ? 0.5 : 1;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        if (!vehicle && entries[column - 1].isSeparator)
            continue;
        const QRectF band = columnBand(column);
        hairline(p, band.left(), band.top(), band.height(), 0.5, Qt::Vertical, colors.gridLine);
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        if (vehicle && entries[row - 1].isSeparator)
            continue;
        const QRectF band = rowBand(row);
        hairline(p, band.bottom() - bottomLine, band.left(), band.width(), bottomLine, Qt::Horizontal, colors.gridLine);
    }
}

void BoardGrid::_paintCell(QPainter& p, int row, int column, const QRectF& rect) {
    const int entryIndex = _layout.entryIndex(row, column);
    const CalendarEntry& entry = _state->_calendarRows[entryIndex];
    if (entry.isSeparator) {
        if (_state->kind() == BoardKind::employee && row == 1) {
            p.save();
            p.translate(rect.center());
            p.rotate(-90);
            p.setPen(_frame.text);
            p.setFont(TextLayoutCache::font(TextLayoutCache::Style::separatorLabel));
            p.drawText(QRectF(-rect.height() / 2, -rect.width() / 2, rect.height(), rect.width()), Qt::AlignCenter,
                       QString::number(entry.year));
            p.restore();
        }
        return;
    }
    const QList<Engagement>* engagements = _layout.engagementsAt(row, column);
    if (!engagements)
        return;
    const QList<QRectF> boxes = _layout.cardRects(row, column);
    const QPointF shift = rect.topLeft() - _layout.cellRect(row, column).topLeft();
    const double width = _layout.cardWidth(row, column);
    for (int i = 0; i < engagements->size(); ++i) {
        const Engagement& engagement = (*engagements)[i];
        const bool placeholder =
            engagement.id == _draggedEngagementId && _pressHit && _pressHit->row == row && _pressHit->column == column;
        _addCard(_frameCards, engagement, boxes[i].translated(shift), width, placeholder);
    }
}

void BoardGrid::_paintCard(QPainter& p, const Engagement& engagement, const QRectF& box, double columnWidth,
                           bool placeholder) {
    std::vector<CardItem> one;
    _addCard(one, engagement, box, columnWidth, placeholder);
    _paintCards(p, one);
}

void BoardGrid::_addCard(std::vector<CardItem>& items, const Engagement& engagement, const QRectF& box,
                         double columnWidth, bool placeholder) {
    CardItem item{&engagement, box, columnWidth, placeholder, _look(engagement, columnWidth), false};
    item.unfolded = _state->kind() == BoardKind::vehicle && engagement.note && !engagement.note->isEmpty() &&
                    _state->_expandedEngagements.contains(engagement.id);
    items.push_back(std::move(item));
}

void BoardGrid::_paintCards(QPainter& p, const std::vector<CardItem>& items) {
    // In passes, one text style at a time, so that the painter changes its font a few times per frame, not per card.
    using S = TextLayoutCache::Style;
    const bool vehicle = _state->kind() == BoardKind::vehicle;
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
            const QRectF rect(item.box.right() + 3 - size.width() - 8, item.box.top() - 3, size.width() + 8,
                              size.height() + 2);
            badges.emplace_back(rect, badge);
            titleWidth = std::max(0.0, rect.left() - 4 - c.left());
        }
        p.setPen(item.look.text);
        const QString& title = item.engagement->title ? *item.engagement->title : _untitled;
        p.drawStaticText(c.topLeft(), _texts.elided(title, titleStyle, titleWidth));
    }
    p.setFont(TextLayoutCache::font(lineStyle));
    for (const CardItem& item : items) {
        if (item.placeholder || !item.engagement->destinationName || item.engagement->destinationName->isEmpty())
            continue;
        const QRectF c = content(item);
        p.setPen(withOpacity(item.look.text, 0.8));
        const double y = !vehicle ? c.top() + 17 : (item.unfolded ? c.top() + 18 : c.top() + (c.height() - 16) / 2);
        p.drawStaticText(QPointF(c.left(), y), _texts.elided(*item.engagement->destinationName, lineStyle, c.width()));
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
            const double width = c.width() - (item.look.needsButton ? BoardLayout::foldButtonSize + 4 : 0);
            const double y = vehicle ? c.bottom() - 16 : c.top() + 34;
            p.drawStaticText(QPointF(c.left(), y), _texts.elided(note, noteStyle, width));
        }
    }
    bool iconFontSet = false;
    for (const CardItem& item : items) {
        if (item.placeholder || !item.look.needsButton)
            continue;
        const QStaticText& glyph = _iconGlyph(item.unfolded ? kUnfoldLess : kUnfoldMore, 16);
        if (!iconFontSet) {
            p.setFont(_iconFont(16));
            iconFontSet = true;
        }
        p.setPen(withOpacity(item.look.text, 0.7));
        _drawGlyph(p, BoardLayout::foldButtonRect(item.box), glyph);
    }
    const QColor badgeColor = withOpacity(QColor(Qt::black), _state->_colors.engagementBackgroundOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeColor);
    for (const auto& badge : badges)
        p.drawRoundedRect(badge.first, 2, 2);
    p.setPen(Qt::white);
    p.setFont(TextLayoutCache::font(S::badge));
    for (const auto& badge : badges)
        p.drawStaticText(QPointF(badge.first.left() + 4, badge.first.top() + 1), badge.second);
}

// Input

void BoardGrid::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::MiddleButton) {
        _isMiddleButtonPanning = true;
        _lastPanPosition = event->position();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    const BoardHit hit = _layout.hitTest(event->position(), _scroll());
    if (hit.kind == BoardHit::resizeHandle) {
        _resizingIndex = hit.widthIndex;
        _resizeLastX = event->position().x();
        event->accept();
        return;
    }
    _pressHit = hit;
    _pressPosition = event->position();
    _pressMoved = false;
    if (hit.kind == BoardHit::card && _state->canDrag())
        _longPress->start();
    event->accept();
}

void BoardGrid::mouseMoveEvent(QMouseEvent* event) {
    if (_isMiddleButtonPanning) {
        if (event->buttons() == Qt::MiddleButton) {
            const QPointF delta = event->position() - _lastPanPosition;
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(std::lround(delta.x())));
            verticalScrollBar()->setValue(verticalScrollBar()->value() - int(std::lround(delta.y())));
            _lastPanPosition = event->position();
        }
        return;
    }
    if (_resizingIndex >= 0) {
        const double delta = event->position().x() - _resizeLastX;
        _resizeLastX = event->position().x();
        _state->resizeColumn(_resizingIndex, delta);
        return;
    }
    if (_pressHit) {
        if ((event->position() - _pressPosition).manhattanLength() > QApplication::startDragDistance()) {
            _pressMoved = true;
            _longPress->stop();
        }
        return;
    }
    const BoardHit hover = _layout.hitTest(event->position(), _scroll());
    viewport()->setCursor(hover.kind == BoardHit::resizeHandle ? Qt::SizeHorCursor : Qt::ArrowCursor);
}

void BoardGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends a pan.
    if (_isMiddleButtonPanning) {
        _isMiddleButtonPanning = false;
        return;
    }
    if (_resizingIndex >= 0) {
        _resizingIndex = -1;
        auto save = _state->_saveColumnWidths();
        Q_UNUSED(save);
        return;
    }
    _longPress->stop();
    if (!_pressHit || event->button() != Qt::LeftButton)
        return;
    const BoardHit hit = *_pressHit;
    _pressHit.reset();
    if (_pressMoved)
        return;
    switch (hit.kind) {
    case BoardHit::filterButton:
        emit filtersRequested();
        break;
    case BoardHit::todayButton:
        _state->_scrollToToday();
        break;
    case BoardHit::foldButton: {
        const Engagement& engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];
        _state->toggleExpanded(engagement.id);
        break;
    }
    case BoardHit::card: {
        const Engagement engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];
        emit engagementTapped(engagement);
        break;
    }
    default:
        break;
    }
}

QVariantMap BoardGrid::_payloadFor(const BoardHit& hit) const {
    QVariantMap payload;
    const Engagement& engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];
    payload.insert(QStringLiteral("engagement"), QVariant::fromValue(engagement));
    const int resourceId = _state->resources()[hit.resourceIndex].id;
    payload.insert(_state->kind() == BoardKind::vehicle ? QStringLiteral("originalVehicleId")
                                                        : QStringLiteral("originalEmployeeId"),
                   resourceId);
    return payload;
}

void BoardGrid::_startDrag() {
    // Checked again: the setting or the connection may have changed during the press.
    if (!_pressHit || _pressHit->kind != BoardHit::card || !_state->canDrag())
        return;
    const BoardHit hit = *_pressHit;
    const QVariantMap payload = _payloadFor(hit);
    const Engagement& engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];

    // The copy under the pointer: the card's content at 70 % opacity on a transparent surface.
    const QSize size = hit.rect.size().toSize();
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.7);
        _paintCard(painter, engagement, QRectF(QPointF(0, 0), hit.rect.size()), _layout.cardWidth(hit.row, hit.column),
                   false);
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(new BoardDragMime(payload));
    drag->setPixmap(pixmap);
    drag->setHotSpot((_pressPosition - hit.rect.topLeft()).toPoint());
    _draggedEngagementId = engagement.id;
    viewport()->update();
    emit dragStarted(payload);
    QPointer<BoardGrid> self(this);
    dragRunner()(drag);
    if (!self)
        return;
    _draggedEngagementId = -1;
    _pressHit.reset();
    _dropRow = _dropColumn = -1;
    viewport()->update();
}

bool BoardGrid::_acceptDrop(const QPointF& point, const QMimeData* mime) {
    const auto* board = qobject_cast<const BoardDragMime*>(mime);
    bool accept = false;
    const BoardHit hit = _layout.hitTest(point, _scroll());
    if (board && board->payload().contains(QStringLiteral("engagement")) &&
        (hit.kind == BoardHit::cell || hit.kind == BoardHit::card || hit.kind == BoardHit::foldButton))
        // No cell takes a card while a move runs: two moves checked side by side could book one resource twice.
        accept = !_state->_isMoving && !_state->resources()[hit.resourceIndex].inactive;
    const int row = accept ? hit.row : -1;
    const int column = accept ? hit.column : -1;
    if (row != _dropRow || column != _dropColumn) {
        _dropRow = row;
        _dropColumn = column;
        viewport()->update();
    }
    return accept;
}

void BoardGrid::dragEnterEvent(QDragEnterEvent* event) {
    if (qobject_cast<const BoardDragMime*>(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
    _acceptDrop(event->position(), event->mimeData());
}

void BoardGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (_acceptDrop(event->position(), event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void BoardGrid::dragLeaveEvent(QDragLeaveEvent*) {
    _dropRow = _dropColumn = -1;
    viewport()->update();
}

void BoardGrid::dropEvent(QDropEvent* event) {
    const bool accepted = _acceptDrop(event->position(), event->mimeData());
    const BoardHit hit = _layout.hitTest(event->position(), _scroll());
    _dropRow = _dropColumn = -1;
    viewport()->update();
    if (!accepted) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto* board = qobject_cast<const BoardDragMime*>(event->mimeData());
    emit engagementDropped(board->payload(), _state->_calendarRows[hit.entryIndex].day, hit.resourceIndex);
}

bool BoardGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const BoardHit hit = _layout.hitTest(help->pos(), _scroll());
        QString tip;
        if (hit.kind == BoardHit::filterButton)
            tip = QStringLiteral("Filtri");
        else if (hit.kind == BoardHit::todayButton)
            tip = QStringLiteral("Vai a oggi");
        else if (hit.kind == BoardHit::resourceHeader && _state->resources()[hit.resourceIndex].inactive &&
                 lockRect(hit.rect, _state->kind() == BoardKind::vehicle).contains(help->pos()))
            tip = _state->kind() == BoardKind::vehicle ? QStringLiteral("Veicolo non attivo")
                                                       : QStringLiteral("Operatore non attivo");
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
