/*
 * Shows a BoardState as a scrolling table with pinned headers, and turns mouse, drag, wheel and
 * key input back into calls on the state and signals to the outside. When the state reports a new
 * layout, _rebuildLayout() measures it, refits the scroll bars and finds the keyboard cursor
 * again, in that order; painting and hit testing then read that one layout together with the
 * current scroll offset. A left press is kept in _pressHit and ends as a tap on release or as a
 * drag when the long-press timer fires, unless the pointer moves too far first. Mouse clicks and
 * arrow keys share one cursor, which is anchored to record ids so that it survives a reload.
 */
#include "presentation/pages/boards/board_grid.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/app/notices.h"
#include "presentation/app/wheel_router.h"
#include "presentation/pages/boards/board_accessibility.h"

#include <QApplication>
#include <QDrag>
#include <QEasingCurve>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// How long a card must be held, without the pointer leaving the drag distance, before it is picked
// up.
constexpr int kLongPressMs = 500;

// Built on first use and shared by every grid of the process, so a runner set through
// setDragRunner() applies to all of them.
BoardGrid::DragRunner& dragRunner() {
    static BoardGrid::DragRunner runner = [](QDrag* drag) { drag->exec(Qt::MoveAction); };
    return runner;
}

} // namespace

// An empty runner puts the default back, so the stored function can be called without a check.
void BoardGrid::setDragRunner(DragRunner runner) {
    dragRunner() = runner ? std::move(runner) : [](QDrag* drag) { drag->exec(Qt::MoveAction); };
}

// The state must not be null, as it is dereferenced here, and must outlive the grid, whose
// destructor still calls it. _layout and _texts are declared before _painter in the class, so they
// exist when the painter is handed them; keep that order.
BoardGrid::BoardGrid(BoardState* state, QWidget* parent)
    : QAbstractScrollArea(parent), _state(state), _painter(*state, _layout, _texts) {
    setFrameShape(QFrame::NoFrame);
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, moves would arrive only while a button is down, and the resize cursor
    // could not follow a plain hover.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    // Qt does not clear the background of an opaque viewport, so the painting has to cover the
    // whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    Notices::keepClearOf(horizontalScrollBar());
    verticalScrollBar()->setSingleStep(20);
    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(kLongPressMs);
    connect(_longPress, &QTimer::timeout, this, &BoardGrid::_startDrag);
    connect(state, &BoardState::layoutChanged, this, &BoardGrid::_rebuildLayout);
    // A change of looks needs a repaint but no new measuring, so this does not go through
    // _rebuildLayout().
    connect(state, &BoardState::appearanceChanged, this, [this] {
        _painter.forgetLooks();
        _applyScrollBarLook();
        viewport()->update();
    });
    // Both things the scroll bar look depends on, the always-show setting and the dark theme, are
    // read from the state, so it is applied again on each change.
    connect(state, &BoardState::changed, this, &BoardGrid::_applyScrollBarLook);
    // The bar is picked here once, from the kind the state has now, and the connection stays with
    // that bar. Scrolling along the days is what can change which paging buttons apply.
    connect(_dayAxis(), &QScrollBar::valueChanged, state, [state] { state->updatePagingButtons(); });
    state->setScroller(this);
    _rebuildLayout();
    _applyScrollBarLook();
}

// The state holds a pointer to this grid as its scroller; it is cleared so that no later jump or
// animation reaches a destroyed widget. The text cache is shared and lives on, so it is trimmed
// here and not emptied.
BoardGrid::~BoardGrid() {
    if (_state)
        _state->setScroller(nullptr);
    _texts.keepAtMost(TextLayoutCache::keptAfterABoard);
}

// Only the painting reads this flag here, so a change repaints and leaves the layout as measured.
void BoardGrid::setNarrow(bool narrow) {
    if (_view.narrow == narrow)
        return;
    _view.narrow = narrow;
    viewport()->update();
}

// The order matters: the scroll ranges need the new content size, and the cursor can only be
// clamped and found again in the newly built rows and columns. Assistive technology is told last,
// when the layout and the cursor agree.
void BoardGrid::_rebuildLayout() {
    _painter.forgetLooks();
    _layout.build({_state->kind(), &_state->calendarEntries(), &_state->resources(), &_state->columnWidths(),
                   &_state->engagementsByCell(), &_state->expandedEngagements(), &_texts});
    _updateScrollBars();
    _findCursorAgain();
    BoardAccessibility::tableChanged(this);
    viewport()->update();
}

// The width and height are rounded up so that the last fraction of a pixel can still be reached:
// content 1500.4 wide in a viewport of 1000 gives a range of 0 to 501. Content that fits gives 0.
// A page leaves out the pinned header, so with a header of 120 that viewport pages by 880, and by
// 1 at the least.
void BoardGrid::_updateScrollBars() {
    const QSizeF content = _layout.contentSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.width())) - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(content.height())) - view.height()));
    horizontalScrollBar()->setPageStep(std::max(1, view.width() - int(_layout.headerWidth())));
    verticalScrollBar()->setPageStep(std::max(1, view.height() - int(_layout.headerHeight())));
}

void BoardGrid::_applyScrollBarLook() {
    const bool always = _state->alwaysShowScrollbars();
    const bool dark = _state->isDarkTheme();
    const Qt::ScrollBarPolicy policy = always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    setHorizontalScrollBarPolicy(policy);
    setVerticalScrollBarPolicy(policy);
    if (!always) {
        // An earlier sheet from the always-shown look would otherwise stay on the bars after the
        // setting is turned off.
        setStyleSheet(QString());
        return;
    }
    const QString frame = dark ? QStringLiteral("#424242") : QStringLiteral("#E0E0E0");
    const QString thumb = dark ? QStringLiteral("#757575") : QStringLiteral("#9E9E9E");
    const QString track = dark ? QStringLiteral("#616161") : QStringLiteral("#BDBDBD");
    // In the sheet %1 is the bar's background, %2 the handle and %3 the outline of the track. A
    // bar of 18 pixels less a margin of 3 on both sides leaves a handle 12 thick, which the radius
    // of 6 rounds to a half circle at its ends.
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

// The days run down on the vehicle board and across on the other, so code that scrolls through
// days has to ask here for the bar.
QScrollBar* BoardGrid::_dayAxis() const {
    return _state->kind() == BoardKind::vehicle ? verticalScrollBar() : horizontalScrollBar();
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

// The zero timer fires once control is back in the event loop, so a layout rebuilt in the current
// call already has its new scroll ranges. An axis without a value stays where it is, and the
// scroll bar clamps a value outside its range.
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

// Works at once and counts on the ranges being refitted already. Scrolled to 300 of a maximum of
// 1000, with a new maximum of 1400, the growth is 400 and the bar goes to 700, which shows the
// same days as before. A range that shrank or stayed the same leaves the bar alone.
void BoardGrid::keepPlaceAfterNextFrame(double oldOffset, double oldMaxOffset) {
    QScrollBar* bar = _dayAxis();
    // The layout is already measured for the new days: the range grew by what went in front.
    const double growth = bar->maximum() - oldMaxOffset;
    if (growth > 0)
        bar->setValue(int(std::lround(oldOffset + growth)));
}

// One animation object is made on first use and reused, so two scrolls cannot pull at the bar
// together. The target is capped at the bar's maximum; otherwise the last part of the duration
// would pass with the bar already standing at its end.
void BoardGrid::animateDayAxisTo(double offset, int durationMs) {
    QScrollBar* bar = _dayAxis();
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { _dayAxis()->setValue(int(std::lround(value.toDouble()))); });
    }
    // Stopping first lets a new call take over from a running one: the start value is then read
    // from where the bar stands now.
    _animation->stop();
    _animation->setDuration(durationMs);
    _animation->setStartValue(double(bar->value()));
    _animation->setEndValue(std::min(offset, double(bar->maximum())));
    _animation->start();
}

// The layout is built without the viewport's size, so a resize changes the scroll ranges and page
// steps but needs no measuring.
void BoardGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    _updateScrollBars();
}

// The whole viewport is repainted: shifting its pixels would carry the pinned headers along with
// the cells.
void BoardGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

// Painting

void BoardGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    paintViewport(painter, event->rect());
    // The ring is drawn here and not in paintViewport(), so a picture taken through that method
    // does not contain it.
    if (hasFocus())
        _paintCursor(painter);
}

// Scroll, size and pressed place are read afresh at each paint, while the lit drop cell, the
// dragged card and the narrow flag are kept in _view by the input code. A row and column of -1
// mean that nothing is pressed.
void BoardGrid::paintViewport(QPainter& painter, const QRect& area) {
    _view.scroll = _scroll();
    _view.size = viewport()->size();
    _view.draggedRow = _pressHit ? _pressHit->row : -1;
    _view.draggedColumn = _pressHit ? _pressHit->column : -1;
    _painter.paint(painter, area, _view);
}

// Input

void BoardGrid::mousePressEvent(QMouseEvent* event) {
    // Compares the set of held buttons, so a pan starts only when the middle button is the only
    // one down.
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
    // A resize leaves _pressHit unset, so its release cannot be taken for a tap or start a drag.
    if (hit.kind == BoardHit::resizeHandle) {
        _resizingIndex = hit.widthIndex;
        _resizeLastX = event->position().x();
        event->accept();
        return;
    }
    // Any other place is remembered, whatever its kind; the release decides whether it does
    // anything.
    _pressHit = hit;
    _pressPosition = event->position();
    _pressMoved = false;
    // Where cards may not be dragged the timer stays off, and even a long press still ends as a
    // tap.
    if (hit.kind == BoardHit::card && _state->canDrag())
        _longPress->start();
    event->accept();
}

void BoardGrid::mouseMoveEvent(QMouseEvent* event) {
    if (_isMiddleButtonPanning) {
        if (event->buttons() == Qt::MiddleButton) {
            const QPointF delta = event->position() - _lastPanPosition;
            // The content follows the pointer: moving 10 pixels to the right lowers the scroll
            // value by 10.
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(std::lround(delta.x())));
            verticalScrollBar()->setValue(verticalScrollBar()->value() - int(std::lround(delta.y())));
            _lastPanPosition = event->position();
        }
        return;
    }
    if (_resizingIndex >= 0) {
        // The state is given the step since the last move, not the distance from the press: going
        // from x 100 to 104 and then 107 sends 4 and then 3.
        const double delta = event->position().x() - _resizeLastX;
        _resizeLastX = event->position().x();
        _state->resizeColumn(_resizingIndex, delta);
        return;
    }
    if (_pressHit) {
        // Moving too far ends both outcomes of the press, the tap and the pick-up, and coming back
        // does not restore them. With a drag distance of 10, 6 across and 5 down make 11 and are
        // too far. The hit itself stays until the release, so no hover cursor is worked out
        // meanwhile.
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
    // The widths are saved once, at the release, and not at each step of the resize.
    if (_resizingIndex >= 0) {
        _resizingIndex = -1;
        auto save = _state->saveColumnWidths();
        Q_UNUSED(save);
        return;
    }
    // Stopped before anything else, or the pick-up could fire after the button is up. The release
    // of another button stops it too, but leaves the press waiting for its own release.
    _longPress->stop();
    if (!_pressHit || event->button() != Qt::LeftButton)
        return;
    // Copied and cleared before acting, so that whatever the tap starts finds no press in
    // progress.
    const BoardHit hit = *_pressHit;
    _pressHit.reset();
    if (_pressMoved)
        return;
    // The keyboard goes on from where the pointer was.
    if (hit.kind == BoardHit::card || hit.kind == BoardHit::foldButton || hit.kind == BoardHit::cell)
        setKeyCursor({hit.row, hit.column, std::max(0, hit.cardIndex)});
    // The hit names its place by row, column and index, so a scroll that setKeyCursor() has just
    // made does not change what is acted on.
    switch (hit.kind) {
    case BoardHit::filterButton:
        emit filtersRequested();
        break;
    case BoardHit::todayButton:
        _state->scrollToToday();
        break;
    case BoardHit::foldButton: {
        const Engagement& engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];
        _state->toggleExpanded(engagement.id);
        break;
    }
    case BoardHit::card: {
        // A copy, because a receiver of the signal may reload the board and with it the list this
        // card is read from.
        const Engagement engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];
        emit engagementTapped(engagement);
        break;
    }
    default:
        break;
    }
}

// The payload carries the engagement by value and the id of the resource it is taken from, under a
// key that depends on the kind of board. The receiver can thus tell where the card came from even
// if rows move during the drag.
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

// Runs when the long-press timer fires. It draws the card's picture, marks the card as dragged,
// announces the drag and then hands over to the drag runner, which by default returns only when
// the drag has ended.
void BoardGrid::_startDrag() {
    // Checked again: the setting or the connection may have changed during the press.
    if (!_pressHit || _pressHit->kind != BoardHit::card || !_state->canDrag())
        return;
    const BoardHit hit = *_pressHit;
    const QVariantMap payload = _payloadFor(hit);
    // This reference into the layout is used only before the drag is announced and run, as a
    // reload from then on could replace the list behind it.
    const Engagement& engagement = (*_layout.engagementsAt(hit.row, hit.column))[hit.cardIndex];

    // The copy under the pointer: the card's content at 70 % opacity on a transparent surface.
    const QSize size = hit.rect.size().toSize();
    // The pixmap is made in device pixels but painted in logical ones: a card of 200 by 80 on a
    // screen with a ratio of 2 gets 400 by 160 pixels and stays sharp.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(0.7);
        _painter.paintCard(painter, engagement, QRectF(QPointF(0, 0), hit.rect.size()),
                           _layout.cardWidth(hit.row, hit.column));
    }
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(new BoardDragMime(payload));
    drag->setPixmap(pixmap);
    // Keeps the grabbed point under the pointer: a press at (130, 75) on a card whose corner is at
    // (100, 60) gives a hot spot of (30, 15).
    drag->setHotSpot((_pressPosition - hit.rect.topLeft()).toPoint());
    _view.draggedEngagementId = engagement.id;
    viewport()->update();
    emit dragStarted(payload);
    // The drag runs an event loop of its own, in which this grid may be destroyed; no member may
    // be touched afterwards before this pointer is checked.
    QPointer<BoardGrid> self(this);
    dragRunner()(drag);
    if (!self)
        return;
    // The release that ends the drag goes to the drag and not to mouseReleaseEvent(), so the
    // press, the dragged card and the lit cell are all cleared here.
    _view.draggedEngagementId = -1;
    _pressHit.reset();
    _view.dropRow = _view.dropColumn = -1;
    viewport()->update();
}

// Accepts only the board's own mime type with an engagement in it, over a day cell or anything
// inside one, and only for an active resource. The lit cell is set on every call, so a refusal
// also puts out the cell lit before.
bool BoardGrid::_acceptDrop(const QPointF& point, const QMimeData* mime) {
    const auto* board = qobject_cast<const BoardDragMime*>(mime);
    bool accept = false;
    const BoardHit hit = _layout.hitTest(point, _scroll());
    if (board && board->payload().contains(QStringLiteral("engagement")) &&
        (hit.kind == BoardHit::cell || hit.kind == BoardHit::card || hit.kind == BoardHit::foldButton))
        // No cell takes a card while a move runs: two moves checked side by side could book one resource twice.
        accept = !_state->isMoving() && !_state->resources()[hit.resourceIndex].inactive;
    const int row = accept ? hit.row : -1;
    const int column = accept ? hit.column : -1;
    _setDropCell(row, column);
    return accept;
}

void BoardGrid::dragEnterEvent(QDragEnterEvent* event) {
    // The enter is accepted for any card of a board, even over a cell that refuses it, because Qt
    // sends no moves to a widget that ignored the enter. The moves then decide cell by cell; the
    // call below only sets the lit cell.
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

// Drag moves come in quick succession, mostly within one cell, so an unchanged cell causes no
// repaint.
void BoardGrid::_setDropCell(int row, int column) {
    if (row == _view.dropRow && column == _view.dropColumn)
        return;
    _view.dropRow = row;
    _view.dropColumn = column;
    viewport()->update();
}

void BoardGrid::dragLeaveEvent(QDragLeaveEvent*) {
    _view.dropRow = _view.dropColumn = -1;
    viewport()->update();
}

void BoardGrid::dropEvent(QDropEvent* event) {
    // Checked once more at the drop, as a move may have begun or the board changed since the last
    // drag move.
    const bool accepted = _acceptDrop(event->position(), event->mimeData());
    const BoardHit hit = _layout.hitTest(event->position(), _scroll());
    _view.dropRow = _view.dropColumn = -1;
    viewport()->update();
    if (!accepted) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const auto* board = qobject_cast<const BoardDragMime*>(event->mimeData());
    // The grid moves nothing itself: it reports the day and the resource's index. An accepted drop
    // was over a day cell, so both indexes of the hit are set.
    emit engagementDropped(board->payload(), _state->calendarEntries()[hit.entryIndex].day, hit.resourceIndex);
}

bool BoardGrid::viewportEvent(QEvent* event) {
    // The plain wheel goes along the axis that runs down (the days on the vehicle board, the operators on the
    // other), Shift+wheel along the one that runs across; with nothing to scroll down the plain wheel goes across
    // too, as an upright wheel has no other way there. Qt's scroll bars would page on Shift instead.
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const bool shift = wheel->modifiers() & Qt::ShiftModifier;
        // Only a purely upright turn is redirected; a wheel or touchpad that reports a sideways
        // part goes on to the base class. A turn of (0, 120) goes sideways with Shift held, or
        // when the vertical bar has no range.
        if (delta.x() == 0 && delta.y() != 0 && (shift || verticalScrollBar()->maximum() == 0)) {
            WheelRouter::sendSideways(viewport(), wheel);
            wheel->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The buttons and the lock are painted and not widgets, so the text is chosen by what lies
        // under the pointer. For an inactive resource only the lock itself has a tip, not the
        // whole header.
        const BoardHit hit = _layout.hitTest(help->pos(), _scroll());
        QString tip;
        if (hit.kind == BoardHit::filterButton)
            tip = QStringLiteral("Filtri");
        else if (hit.kind == BoardHit::todayButton)
            tip = QStringLiteral("Vai a oggi");
        else if (hit.kind == BoardHit::resourceHeader && _state->resources()[hit.resourceIndex].inactive &&
                 BoardPainter::lockRect(hit.rect, _state->kind()).contains(help->pos()))
            tip = _state->kind() == BoardKind::vehicle ? QStringLiteral("Veicolo non attivo")
                                                       : QStringLiteral("Operatore non attivo");
        // Hiding clears a tip left from the place the pointer was on before; the event counts as
        // handled in both cases.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The keyboard's cursor

namespace {

// One line for a name: a resource's label breaks between name and surname.
QString boardOneLine(QString text) {
    text.replace(u'\n', u' ');
    return text.simplified();
}

QString boardCardName(const Engagement& engagement) {
    QString text = engagement.title ? VisibleText::of(*engagement.title) : QStringLiteral("Senza titolo");
    const QString time = BoardLayout::timeText(engagement);
    if (!time.isEmpty())
        text += u' ' + time;
    return text;
}

} // namespace

// Gives nullptr for headers, the corner, empty cells and a part beyond the last card. The pointer
// leads into the cell's own list, so it must not be kept across a reload.
const Engagement* BoardGrid::engagementAt(const BoardCursor& at) const {
    if (!at.isDayCell())
        return nullptr;
    const QList<Engagement>* cards = _layout.engagementsAt(at.row, at.column);
    if (!cards || at.part < 0 || at.part >= cards->size())
        return nullptr;
    return &(*cards)[at.part];
}

QString BoardGrid::placeText(const BoardCursor& at, bool wholeCell) const {
    if (at.row < 0 || at.column < 0 || at.row >= _layout.rowCount() || at.column >= _layout.columnCount())
        return {};
    if (at.isCorner())
        return {};
    // A header is named after whichever record stands behind it: the resource is tried first, then
    // the calendar entry, where a separator gives its own label and not a day's.
    const int entryIndex = _layout.entryIndex(at.row, at.column);
    const int resourceIndex = _layout.resourceIndex(at.row, at.column);
    const CalendarEntry* entry = _layout.entryAt(entryIndex);
    // A header: the resource's name, the day's or the month's label, as the grid shows them.
    if (!at.isDayCell()) {
        if (const BoardResource* resource = _layout.resourceAt(resourceIndex))
            return boardOneLine(resource->label);
        if (!entry)
            return {};
        return entry->isSeparator ? DayWindow::separatorLabel(*entry, false) : DayWindow::dayLabel(entry->day);
    }
    if (!wholeCell) {
        const Engagement* engagement = engagementAt(at);
        return engagement ? boardCardName(*engagement) : QString();
    }
    const QList<Engagement>* cards = _layout.engagementsAt(at.row, at.column);
    if (!cards)
        return {};
    QStringList names;
    for (const Engagement& engagement : *cards)
        names << boardCardName(engagement);
    return names.join(QStringLiteral("; "));
}

QString BoardGrid::cardDescription(const BoardCursor& at) const {
    const Engagement* engagement = engagementAt(at);
    if (!engagement)
        return {};
    QStringList parts;
    if (engagement->destinationName && !engagement->destinationName->isEmpty())
        parts << VisibleText::of(*engagement->destinationName);
    if (engagement->note && !engagement->note->isEmpty())
        parts << VisibleText::of(*engagement->note);
    return parts.join(QStringLiteral(", "));
}

// Only the vehicle board folds notes. The answer depends on the card's width, so resizing a column
// may change it.
bool BoardGrid::isFoldable(const BoardCursor& at) const {
    const Engagement* engagement = engagementAt(at);
    return engagement && _state->kind() == BoardKind::vehicle &&
           BoardLayout::doesNoteNeedExpansion(*engagement, _layout.cardWidth(at.row, at.column),
                                              const_cast<TextLayoutCache&>(_texts));
}

// isFoldable() comes first: it is false when there is no card, which keeps the null pointer from
// being read. A card whose note now fits counts as not unfolded, even if its id is still in the
// state's set.
bool BoardGrid::isUnfolded(const BoardCursor& at) const {
    const Engagement* engagement = engagementAt(at);
    return isFoldable(at) && _state->expandedEngagements().contains(engagement->id);
}

bool BoardGrid::press(const BoardCursor& at) {
    if (at.isCorner()) {
        if (at.part == BoardCursor::filters)
            emit filtersRequested();
        else
            _state->scrollToToday();
        return true;
    }
    const Engagement* engagement = engagementAt(at);
    if (!engagement)
        return false;
    // A copy: what the tap starts may reload the board.
    const Engagement tapped = *engagement;
    emit engagementTapped(tapped);
    return true;
}

void BoardGrid::toggleFold(const BoardCursor& at) {
    if (isFoldable(at))
        _state->toggleExpanded(engagementAt(at)->id);
}

// The corner's buttons are pinned, so their rectangles are returned without the scroll offset;
// cells and cards are converted from content to viewport coordinates. A place without a card falls
// back to its cell.
QRectF BoardGrid::placeRect(const BoardCursor& at, bool wholeCell) const {
    if (at.row < 0 || at.column < 0 || at.row >= _layout.rowCount() || at.column >= _layout.columnCount())
        return {};
    if (at.isCorner() && !wholeCell)
        return at.part == BoardCursor::filters ? _layout.filterButtonRect() : _layout.todayButtonRect();
    QRectF content = _layout.cellRect(at.row, at.column);
    if (!wholeCell && engagementAt(at))
        content = _layout.cardRects(at.row, at.column).value(at.part, content);
    return _layout.toViewport(at.row, at.column, content, _scroll());
}

// Scrolls into view even when the cursor stays where it is, so a key press at the grid's edge
// brings back a cursor that was scrolled away. The repaint, the signal and the announcement follow
// only a real move, and the announcement also needs the focus.
void BoardGrid::setKeyCursor(const BoardCursor& to) {
    const BoardCursor clamped = to.clamped(_layout);
    // From now on a rebuild follows the anchored records and no longer goes back to today's cell.
    _cursorPlaced = true;
    _scrollIntoView(clamped);
    if (clamped == _cursor) {
        // The place is the same, but another record may stand there since a reload, so the anchor
        // is taken again.
        _anchorCursor();
        return;
    }
    _cursor = clamped;
    _anchorCursor();
    viewport()->update();
    emit cursorMoved();
    if (hasFocus())
        _announceCursor();
}

void BoardGrid::_scrollIntoView(const BoardCursor& at) {
    if (_layout.rowCount() == 0)
        return;
    // A cell can hold many cards, so with the cursor on a card that card is brought into view and
    // not its whole cell.
    const QRectF content = at.isDayCell() && engagementAt(at) ? _layout.cardRects(at.row, at.column).value(at.part)
                                                              : _layout.cellRect(at.row, at.column);
    const QSizeF view = viewport()->size();
    // The pinned header row and column cover the scrolled part's top and left.
    const auto bring = [](QScrollBar* bar, double start, double end, double header, double extent) {
        const double first = bar->value() + header;
        const double last = bar->value() + extent;
        // With the bar at 0, a header of 100 and an extent of 800, a cell from 950 to 1050 ends
        // beyond 800 and moves the bar to min(250, 850) = 250, just enough to show its end. One
        // from 950 to 1900 is larger than the free space: min(1100, 850) = 850 puts its start
        // right behind the header.
        if (start < first)
            bar->setValue(int(std::floor(start - header)));
        else if (end > last)
            bar->setValue(int(std::ceil(std::min(end - extent, start - header))));
    };
    // Column 0 and row 0 are pinned and in view at any offset, so a cursor there does not scroll
    // along that axis.
    if (at.column > 0)
        bring(horizontalScrollBar(), content.left(), content.right(), _layout.headerWidth(), view.width());
    if (at.row > 0)
        bring(verticalScrollBar(), content.top(), content.bottom(), _layout.headerHeight(), view.height());
}

// An invalid day or an id of 0 stands for no record. A separator leaves the day invalid, so after
// a reload the cursor on it keeps its position and does not search for a day.
void BoardGrid::_anchorCursor() {
    const int entryIndex = _layout.entryIndex(_cursor.row, _cursor.column);
    const int resourceIndex = _layout.resourceIndex(_cursor.row, _cursor.column);
    const CalendarEntry* entry = _layout.entryAt(entryIndex);
    const BoardResource* resource = _layout.resourceAt(resourceIndex);
    const Engagement* engagement = engagementAt(_cursor);
    _anchor.headerRow = _cursor.row == 0;
    _anchor.headerColumn = _cursor.column == 0;
    _anchor.day = entry && !entry->isSeparator ? entry->day : QDate();
    _anchor.resourceId = resource ? resource->id : 0;
    _anchor.engagementId = engagement ? engagement->id : 0;
}

void BoardGrid::_findCursorAgain() {
    // Until setKeyCursor() has run, each rebuild places the cursor anew, without a signal. If
    // today is not among the entries, it goes to the first one.
    if (!_cursorPlaced) {
        // At first the cursor stands on today's cell of the first resource, where the board opens.
        const QList<CalendarEntry>& entries = _state->calendarEntries();
        const QDate today = _state->today();
        int entryIndex = 0;
        for (int i = 0; i < entries.size(); ++i)
            if (!entries[i].isSeparator && entries[i].day == today)
                entryIndex = i;
        _cursor = BoardCursor{_layout.rowFor(entryIndex, 0), _layout.columnFor(entryIndex, 0), 0}.clamped(_layout);
        _anchorCursor();
        return;
    }
    // Starts from the old position, so a row, column or card whose record is gone keeps its old
    // number, clamped to the new grid further down.
    BoardCursor found = _cursor;
    const QList<CalendarEntry>& entries = _state->calendarEntries();
    const QList<BoardResource>& resources = _state->resources();
    int entryIndex = -1;
    for (int i = 0; _anchor.day.isValid() && i < entries.size(); ++i)
        if (!entries[i].isSeparator && entries[i].day == _anchor.day)
            entryIndex = i;
    int resourceIndex = -1;
    for (int i = 0; _anchor.resourceId != 0 && i < resources.size(); ++i)
        if (resources[i].id == _anchor.resourceId)
            resourceIndex = i;
    // Grid positions count the header as 0, hence the 1 added below: the day with index 4 is row 5
    // on the vehicle board and column 5 on the other.
    const bool vehicle = _state->kind() == BoardKind::vehicle;
    // The header row holds the resources on the vehicle board and the days on the other, the header column the rest.
    const int rowIndex = vehicle ? entryIndex : resourceIndex;
    const int columnIndex = vehicle ? resourceIndex : entryIndex;
    if (_anchor.headerRow)
        found.row = 0;
    else if (rowIndex >= 0)
        found.row = rowIndex + 1;
    if (_anchor.headerColumn)
        found.column = 0;
    else if (columnIndex >= 0)
        found.column = columnIndex + 1;
    if (found.isDayCell() && _anchor.engagementId != 0)
        if (const QList<Engagement>* cards = _layout.engagementsAt(found.row, found.column))
            for (int i = 0; i < cards->size(); ++i)
                if ((*cards)[i].id == _anchor.engagementId)
                    found.part = i;
    // The anchor is left as it was: a record missing from this reload can be found again in a
    // later one, as long as the cursor has not been placed elsewhere.
    const BoardCursor clamped = found.clamped(_layout);
    const bool moved = !(clamped == _cursor);
    _cursor = clamped;
    if (moved)
        emit cursorMoved();
}

void BoardGrid::_announceCursor() {
    BoardAccessibility::cursorFocused(this);
}

void BoardGrid::keyPressEvent(QKeyEvent* event) {
    // Arrow keys on the keypad carry a modifier of their own, which must not keep them from moving
    // the cursor.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    std::optional<BoardCursor::Step> step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = BoardCursor::Step::left;
        break;
    case Qt::Key_Right:
        step = BoardCursor::Step::right;
        break;
    case Qt::Key_Up:
        step = BoardCursor::Step::up;
        break;
    case Qt::Key_Down:
        step = BoardCursor::Step::down;
        break;
    default:
        break;
    }
    if (step && modifiers == Qt::NoModifier) {
        setKeyCursor(_cursor.moved(_layout, *step));
        event->accept();
        return;
    }
    // As a tree view unfolds and folds its rows.
    if ((event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus) && isFoldable(_cursor)) {
        // Toggles only when the key asks for the other state: plus on a folded note or minus on an
        // unfolded one. In the other two cases the key is still consumed. Modifiers are not
        // checked, since plus needs Shift on many keyboards.
        if (isUnfolded(_cursor) != (event->key() == Qt::Key_Plus))
            toggleFold(_cursor);
        event->accept();
        return;
    }
    // Comes before the base class, which scrolls on the page keys and on arrow keys that carried a
    // modifier above.
    if (activateByKey(event))
        return;
    QAbstractScrollArea::keyPressEvent(event);
}

void BoardGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The wheel or a pan may have moved the cursor's place out of view while the focus was
    // elsewhere, and the ring must be seen when it appears.
    _scrollIntoView(_cursor);
    viewport()->update();
    _announceCursor();
}

void BoardGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void BoardGrid::_paintCursor(QPainter& painter) {
    if (_layout.rowCount() == 0 || _layout.columnCount() == 0)
        return;
    const QSizeF size = viewport()->size();
    const double headerW = _layout.headerWidth();
    const double headerH = _layout.headerHeight();
    // The ring stays in the part of the grid its place scrolls with, never over the pinned headers.
    QRectF clip(QPointF(0, 0), size);
    // The header row and column are clipped separately: on a column's header, at row 0 and column
    // 3, the ring may reach to the top edge but still stops at the pinned column.
    if (_cursor.row > 0)
        clip.setTop(headerH);
    if (_cursor.column > 0)
        clip.setLeft(headerW);
    QRectF ring;
    double radius = 6;
    if (_cursor.isCorner()) {
        // Drawn inside the button, with half its height as the radius, which gives round ends. A
        // card's ring goes 2 pixels outside the card instead, so it covers none of its content but
        // its edge, and a header's or an empty cell's stays inside.
        ring = placeRect(_cursor, false).adjusted(2, 2, -2, -2);
        radius = ring.height() / 2;
    } else if (engagementAt(_cursor)) {
        ring = placeRect(_cursor, false).adjusted(-2, -2, 2, 2);
    } else {
        ring = placeRect(_cursor, true).adjusted(2, 2, -2, -2);
    }
    painter.save();
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::Antialiasing);
    // Full strength and wider than the soft controls' ring, lined inside in the theme's text colour: it must show
    // over cards and days of any colour.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(NeumorphicConstants::accentColor, 2));
    painter.drawRoundedRect(ring, radius, radius);
    QColor lining = NeumorphicConstants::getTextColor();
    lining.setAlphaF(0.6f);
    painter.setPen(QPen(lining, 1));
    const QRectF inner = ring.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawRoundedRect(inner, std::max(0.0, radius - 1.5), std::max(0.0, radius - 1.5));
    painter.restore();
}

QAccessibleInterface* BoardGrid::createAccessibleInterface() {
    return BoardAccessibility::tableFor(this);
}
