#include "presentation/pages/boards/board_grid.h"

#include "presentation/app/notices.h"
#include "presentation/app/wheel_router.h"

#include <QApplication>
#include <QDrag>
#include <QEasingCurve>
#include <QHelpEvent>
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

constexpr int kLongPressMs = 500;

BoardGrid::DragRunner& dragRunner() {
    static BoardGrid::DragRunner runner = [](QDrag* drag) { drag->exec(Qt::MoveAction); };
    return runner;
}

} // namespace

void BoardGrid::setDragRunner(DragRunner runner) {
    dragRunner() = runner ? std::move(runner) : [](QDrag* drag) { drag->exec(Qt::MoveAction); };
}

BoardGrid::BoardGrid(BoardState* state, QWidget* parent)
    : QAbstractScrollArea(parent), _state(state), _painter(*state, _layout, _texts) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    Notices::keepClearOf(horizontalScrollBar());
    verticalScrollBar()->setSingleStep(20);
    _longPress = new QTimer(this);
    _longPress->setSingleShot(true);
    _longPress->setInterval(kLongPressMs);
    connect(_longPress, &QTimer::timeout, this, &BoardGrid::_startDrag);
    connect(state, &BoardState::layoutChanged, this, &BoardGrid::_rebuildLayout);
    connect(state, &BoardState::appearanceChanged, this, [this] {
        _painter.forgetLooks();
        _applyScrollBarLook();
        viewport()->update();
    });
    connect(state, &BoardState::changed, this, &BoardGrid::_applyScrollBarLook);
    connect(_dayAxis(), &QScrollBar::valueChanged, state, [state] { state->updatePagingButtons(); });
    state->setScroller(this);
    _rebuildLayout();
    _applyScrollBarLook();
}

BoardGrid::~BoardGrid() {
    if (_state)
        _state->setScroller(nullptr);
}

void BoardGrid::setNarrow(bool narrow) {
    if (_view.narrow == narrow)
        return;
    _view.narrow = narrow;
    viewport()->update();
}

void BoardGrid::_rebuildLayout() {
    _painter.forgetLooks();
    _layout.build({_state->kind(), &_state->calendarEntries(), &_state->resources(), &_state->columnWidths(),
                   &_state->engagementsByCell(), &_state->expandedEngagements(), &_texts});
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
    const bool always = _state->alwaysShowScrollbars();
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
    QScrollBar* bar = _dayAxis();
    // The layout is already measured for the new days: the range grew by what went in front.
    const double growth = bar->maximum() - oldMaxOffset;
    if (growth > 0)
        bar->setValue(int(std::lround(oldOffset + growth)));
}

void BoardGrid::animateDayAxisTo(double offset, int durationMs) {
    QScrollBar* bar = _dayAxis();
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setEasingCurve(QEasingCurve::InOutCubic);
        connect(_animation, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { _dayAxis()->setValue(int(std::lround(value.toDouble()))); });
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

void BoardGrid::paintViewport(QPainter& painter, const QRect& area) {
    _view.scroll = _scroll();
    _view.size = viewport()->size();
    _view.draggedRow = _pressHit ? _pressHit->row : -1;
    _view.draggedColumn = _pressHit ? _pressHit->column : -1;
    _painter.paint(painter, area, _view);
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
        auto save = _state->saveColumnWidths();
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
        _state->scrollToToday();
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
        _painter.paintCard(painter, engagement, QRectF(QPointF(0, 0), hit.rect.size()),
                           _layout.cardWidth(hit.row, hit.column));
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(new BoardDragMime(payload));
    drag->setPixmap(pixmap);
    drag->setHotSpot((_pressPosition - hit.rect.topLeft()).toPoint());
    _view.draggedEngagementId = engagement.id;
    viewport()->update();
    emit dragStarted(payload);
    QPointer<BoardGrid> self(this);
    dragRunner()(drag);
    if (!self)
        return;
    _view.draggedEngagementId = -1;
    _pressHit.reset();
    _view.dropRow = _view.dropColumn = -1;
    viewport()->update();
}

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
        if (delta.x() == 0 && delta.y() != 0 && (shift || verticalScrollBar()->maximum() == 0)) {
            WheelRouter::sendSideways(viewport(), wheel);
            wheel->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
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
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
