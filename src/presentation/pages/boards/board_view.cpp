/*
 * Mirrors the board state in child widgets and keeps no copy of its flags. The state's changed
 * signal runs _update, which reads the flags again, sets what is visible and ends in _place; a
 * resize runs _place without touching visibility. Clicks go the other way, into the state's paging
 * coroutines, whose progress is read back through the same flags.
 */
#include "presentation/pages/boards/board_view.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QResizeEvent>

namespace {
constexpr int kMargin = 16;
// Width of the strip left free at the right and bottom while the scroll bars always show; the
// paging buttons move inwards by it.
constexpr int kScrollbarFrame = 18;
} // namespace

BoardView::BoardView(BoardState* state, QWidget* parent) : QWidget(parent), _state(state) {
    // Its paint fills the whole of it: what lies behind is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The days run downwards on the vehicle board and across on the other, so the arrows point
    // along that axis.
    const bool vehicle = state->kind() == BoardKind::vehicle;
    _boardLayer = new QWidget(this);
    _grid = new BoardGrid(state, _boardLayer);
    // The table is named as the page is.
    _grid->setAccessibleName(vehicle ? QStringLiteral("Calendario Veicoli") : QStringLiteral("Calendario Operatori"));
    _previous = new BoardPagingButton(vehicle ? Icons::arrow_upward : Icons::arrow_back,
                                      QStringLiteral("Carica giorni precedenti"), _boardLayer);
    _more = new BoardPagingButton(vehicle ? Icons::arrow_downward : Icons::arrow_forward,
                                  QStringLiteral("Carica altri giorni"), _boardLayer);
    _previous->setObjectName(vehicle ? QStringLiteral("vehicle_calendar_prev")
                                     : QStringLiteral("employee_calendar_prev"));
    _more->setObjectName(vehicle ? QStringLiteral("vehicle_calendar_next") : QStringLiteral("employee_calendar_next"));
    // With the state as context the connection ends when the state is destroyed, so the captured
    // pointer is not used after that. The coroutine starts at the call, and letting go of its task
    // does not stop it.
    connect(_previous, &QAbstractButton::clicked, state, [state] {
        auto step = state->addPreviousDays();
        Q_UNUSED(step);
    });
    connect(_more, &QAbstractButton::clicked, state, [state] {
        auto step = state->addMoreDays();
        Q_UNUSED(step);
    });
    _error = new QLabel(this);
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    _loader = new NeumorphicCircularLoader(40, this);
    _moveBar = new BoardMoveBar(this);
    connect(state, &BoardState::changed, this, &BoardView::_update);
    connect(state, &BoardState::appearanceChanged, this, [this] { update(); });
    // No signal has come yet, so the first look is taken from the flags as they stand.
    _update();
}

bool BoardView::eventFilter(QObject* watched, QEvent* event) {
    // The filter stays on a former window if the view is moved to another one; comparing with
    // window() ignores that one's resizes. A width of 899 is narrow, 900 is not.
    if (event->type() == QEvent::Resize && watched == window())
        _grid->setNarrow(window()->width() < narrowWidth);
    return QWidget::eventFilter(watched, event);
}

void BoardView::_update() {
    const bool loading = _state->isLoading();
    // Loading comes first: an error text still held during a load stays hidden behind the ring.
    const bool failed = !loading && _state->errorMessage().has_value();
    _loader->setVisible(loading);
    _error->setVisible(failed);
    if (failed) {
        _error->setText(*_state->errorMessage());
        QPalette palette = _error->palette();
        palette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
        _error->setPalette(palette);
    }
    const bool board = !loading && !failed;
    _boardLayer->setVisible(board);
    _previous->setBusy(_state->isLoadingPrevious());
    _more->setBusy(_state->isLoadingMore());
    _previous->setShown(_state->showLoadPreviousButton());
    _more->setShown(_state->showLoadMoreButton());
    // The move's flag drops after its reload stored the board: the bar goes in the paint that shows the result.
    if (_moveBar->isVisible() != _state->isMoving())
        _moveBar->setRunning(_state->isMoving());
    // The scroll bar setting and the header sizes enter the button positions, so these are worked
    // out again with each change.
    _place();
    update();
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window is known only once the view sits in it, hence the installation here. Repeating it
    // on each resize is harmless: Qt keeps one entry per filter object. A view that is its own
    // window already gets these events.
    if (window() != this)
        window()->installEventFilter(this);
    _grid->setNarrow(window()->width() < narrowWidth);
    _place();
}

void BoardView::_place() {
    const QRect area = rect();
    _boardLayer->setGeometry(area);
    _grid->setGeometry(area);
    const QSize loader = _loader->sizeHint();
    _loader->setGeometry(QRect(area.center() - QPoint(loader.width() / 2, loader.height() / 2), loader));
    _error->setGeometry(area.adjusted(24, 0, -24, 0));
    const int frame = _state->alwaysShowScrollbars() ? kScrollbarFrame : 0;
    // QRect::right() is the last pixel inside, one less than left plus width, hence the + 1. In an
    // area 800 wide with a button of 40 and no frame, 799 - 0 - 16 - 40 + 1 = 744: the button
    // covers 744 to 783 and 16 pixels stay free. With the frame it starts at 726.
    const int right = area.right() - frame - kMargin - _more->width() + 1;
    const int bottom = area.bottom() - frame - kMargin - _more->height() + 1;
    if (_state->kind() == BoardKind::vehicle) {
        // The earlier days lie at the top here, so the button sits just below the header row; on
        // the other board it sits right of the header column.
        _previous->move(right, area.top() + _grid->layout().headerHeight() + kMargin);
        _more->move(right, bottom);
    } else {
        _previous->move(area.left() + _grid->layout().headerWidth() + kMargin, bottom);
        _more->move(right, bottom);
    }
    _previous->raise();
    _more->raise();
    _moveBar->setGeometry(area.left(), area.top(), area.width(), BoardMoveBar::barHeight);
    _moveBar->raise();
}

void BoardView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QColor base = NeumorphicConstants::currentTheme().scaffoldBackground;
    const QColor fill = _state->alwaysShowScrollbars()
                            ? (_state->isDarkTheme() ? QColor::fromRgba(0xFF424242) : QColor::fromRgba(0xFFE0E0E0))
                            : base;
    // The grid's viewport paints all of its own area: only what lies around it is filled here.
    QRegion area = event->region();
    // The viewport's position is relative to the grid, so it is mapped into the view before being
    // cut out. With the grid hidden the region stays whole, since the ring and the error text need
    // the background filled behind them.
    if (_grid->isVisible())
        area -= QRect(_grid->mapTo(this, _grid->viewport()->pos()), _grid->viewport()->size());
    for (const QRect& part : area)
        p.fillRect(part, fill);
}
