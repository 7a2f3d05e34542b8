/*
 * Places the cells row by row and turns the drags and pulls of the cards, along with the mouse
 * events that reach the grid itself, into two requests: moveRequested and refreshRequested. The
 * key list and the cell list run in parallel, so one index means the same card in both and they
 * must change together. A drop only emits the request; the order changes when moveCell is called.
 * The veil, marker and pull indicator are made once and shown or hidden, while the picture of a
 * lifted card lives for one drag.
 */
#include "presentation/pages/dashboard/dashboard_grid.h"

#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/dashboard_pressable.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// Lies over the lifted card's own cell, in the page's colour, so that the cell shows faded.
class Veil : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        // Presses and moves pass through to the cards beneath, so the overlay cannot interrupt the
        // drag it illustrates.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor veil = NeumorphicConstants::getBaseColor();
        veil.setAlphaF(0.65);
        p.fillRect(rect(), veil);
    }
};

// Frames the cell where the lifted card would land.
class DropMarker : public QWidget {
public:
    explicit DropMarker(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dashboardDropMarker"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = NeumorphicConstants::accentColor;
        fill.setAlphaF(0.12);
        p.setBrush(fill);
        p.setPen(QPen(NeumorphicConstants::accentColor, 2, Qt::DashLine));
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
};

// A raised disc over the top of the grid whose accent arc closes as the pull nears the refresh's distance.
class PullIndicator : public QWidget {
public:
    explicit PullIndicator(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("dashboardPullIndicator"));
        setFixedSize(48, 48);
        hide();
    }
    double progress = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SoftShadowStyle style = DashboardPressable::raisedStyle(2, NeumorphicConstants::getBaseColor());
        style.shape = SoftShadowStyle::Shape::Circle;
        const QRectF disc = QRectF(rect()).adjusted(6, 6, -6, -6);
        SoftShadowPainter::paint(p, disc, style);
        QColor arc = NeumorphicConstants::accentColor;
        // The arc runs from 0.45 to almost 0.85 opacity, then jumps to the full accent colour once
        // the pull is long enough.
        if (progress < 1)
            arc.setAlphaF(0.45 + 0.4 * progress);
        p.setPen(QPen(arc, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
        // therefore starts at the top (90 * 16) and a negative span closes it clockwise: progress
        // 0.5 gives -2880, half the circle.
        p.drawArc(disc.adjusted(7, 7, -7, -7), 90 * 16, -int(360 * 16 * qMin(1.0, progress)));
    }
};
} // namespace

DashboardGrid::DashboardGrid(QWidget* parent) : QWidget(parent) {
    _veil = new Veil(this);
    _marker = new DropMarker(this);
    _indicator = new PullIndicator(this);
}

QWidget* DashboardGrid::liftedCard() const {
    return _lifted;
}
QWidget* DashboardGrid::dropMarker() const {
    return _marker;
}
QWidget* DashboardGrid::pullIndicator() const {
    return _indicator;
}

// The visible region is in the grid's own coordinates, so scrolling the list down by 100 px makes
// its top 100 and rules a pull out.
bool DashboardGrid::canPull() const {
    return isVisible() && visibleRegion().boundingRect().top() <= 0;
}

void DashboardGrid::setCells(const QStringList& keys, const QList<QWidget*>& cells) {
    // A drag under way ends first, because its drop index refers to the old cells.
    _endLift();
    for (QWidget* old : std::as_const(_cells)) {
        old->hide();
        old->setParent(nullptr);
        // Deletion waits for the event loop, as this may run inside a signal from one of these
        // cells. A widget of the old list must therefore not be passed in again.
        old->deleteLater();
    }
    _keys = keys;
    _cells = cells;
    for (QWidget* c : std::as_const(_cells)) {
        c->setParent(this);
        // A child given to a parent that is already on screen stays hidden until it is shown.
        c->show();
    }
    setMinimumHeight(layoutFor(width()));
}

QWidget* DashboardGrid::cell(const QString& key) const {
    const int i = int(_keys.indexOf(key));
    return i < 0 ? nullptr : _cells.value(i);
}

void DashboardGrid::setBreakpointWidth(int width) {
    if (_breakpointWidth == width)
        return;
    _breakpointWidth = width;
    // The parameter hides width(), hence this->. The breakpoint picks columns and shape, but the
    // cells still share the grid's own width.
    const int h = layoutFor(this->width());
    if (minimumHeight() != h)
        setMinimumHeight(h);
}

int DashboardGrid::layoutFor(int w) {
    const int breakpoint = _breakpointWidth > 0 ? _breakpointWidth : w;
    _columns = DashboardLayout::columnsFor(breakpoint);
    const double ratio = DashboardLayout::aspectRatioFor(breakpoint);
    const int gap = DashboardLayout::gap;
    // With w = 1000 and 4 columns, three gaps take 24 px and each cell gets 244. The floor of 1
    // keeps sizes positive while the grid has no width yet.
    const int cellWidth = qMax(1, (w - gap * (_columns - 1)) / _columns);
    const int cellHeight = qMax(1, int(cellWidth / ratio));
    _cellSize = QSize(cellWidth, cellHeight);
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / _columns;
        const int col = i % _columns;
        _cells[i]->setGeometry(col * (cellWidth + gap), row * (cellHeight + gap), cellWidth, cellHeight);
    }
    // Rounds up, so 10 cells in 4 columns need 3 rows: 3 * 244 + 2 * 8 = 748 px. No cells give 0
    // rather than a negative gap.
    const int rows = (int(_cells.size()) + _columns - 1) / _columns;
    return rows == 0 ? 0 : rows * cellHeight + (rows - 1) * gap;
}

int DashboardGrid::indexAt(const QPoint& pos) const {
    for (int i = 0; i < _cells.size(); ++i)
        if (_cells[i]->geometry().contains(pos))
            return i;
    // Gaps belong to no cell, so a card let go there stays where it was.
    return -1;
}

// Every card inside a cell reports under the cell's key, so dragging one of several moves the
// whole cell. The key is captured instead of the index, which changes with each move. Call this
// once per cell: a second call would connect the signals twice and request each move twice.
void DashboardGrid::trackDrag(QWidget* cell, const QString& key) {
    QList<DashboardCard*> cards;
    if (auto* card = qobject_cast<DashboardCard*>(cell))
        cards << card;
    else
        cards = cell->findChildren<DashboardCard*>();
    for (DashboardCard* card : std::as_const(cards)) {
        card->setPullAllowed([this] { return canPull(); });
        connect(card, &DashboardCard::dragMoved, this,
                [this, key, card](QPoint global) { _dragMoved(key, card, global); });
        connect(card, &DashboardCard::dragEnded, this, [this, key](QPoint global) { _dragEnded(key, global); });
        connect(card, &DashboardCard::pullMoved, this, &DashboardGrid::_pullMoved);
        connect(card, &DashboardCard::pullEnded, this, &DashboardGrid::_pullEnded);
    }
}

void DashboardGrid::moveCell(int from, int to) {
    if (from < 0 || from >= _cells.size() || to < 0 || to >= _cells.size() || from == to)
        return;
    // Both lists shift alike: moving 0 to 2 turns A B C D into B C A D.
    _keys.move(from, to);
    _cells.move(from, to);
    layoutFor(width());
}

void DashboardGrid::_dragMoved(const QString& key, QWidget* card, QPoint global) {
    QWidget* cell = this->cell(key);
    // The key may be gone if the cells were replaced during the drag.
    if (!cell)
        return;
    if (!_lifted) {
        // A picture of the cell rides under the pointer; the cell itself stays (it holds the pointer's grab), veiled.
        _lifted = new QLabel(this);
        _lifted->setObjectName(QStringLiteral("dashboardLiftedCard"));
        _lifted->setAttribute(Qt::WA_TransparentForMouseEvents);
        _lifted->setPixmap(cell->grab());
        _lifted->resize(cell->size());
        auto* shadow = new QGraphicsDropShadowEffect(_lifted);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor(0, 0, 0, 90));
        _lifted->setGraphicsEffect(shadow);
        _veil->setGeometry(cell->geometry());
        _veil->show();
        // The press is known in the card's coordinates but the picture shows the whole cell. A
        // press at (10, 15) on a card lying at (120, 0) gives the offset (130, 15).
        _liftOffset = card->mapTo(cell, qobject_cast<DashboardCard*>(card)->pressPoint());
        _lifted->show();
    }
    const QPoint at = mapFromGlobal(global);
    _lifted->move(at - _liftOffset);
    const int from = int(_keys.indexOf(key));
    _dropIndex = indexAt(at);
    if (_dropIndex >= 0 && _dropIndex != from) {
        _marker->setGeometry(_cells[_dropIndex]->geometry());
        _marker->show();
    } else {
        _marker->hide();
    }
    // The order matters: the picture must be raised last to ride above the veil and the marker.
    _veil->raise();
    _marker->raise();
    _lifted->raise();
}

void DashboardGrid::_dragEnded(const QString& key, QPoint global) {
    // The overlays go before the request is emitted, since its receiver may rearrange or replace
    // the cells. This also clears the drop index, so the target is worked out again from the
    // release point.
    _endLift();
    const int from = int(_keys.indexOf(key));
    const int to = indexAt(mapFromGlobal(global));
    if (from >= 0 && to >= 0 && from != to)
        emit moveRequested(from, to);
}

void DashboardGrid::_endLift() {
    // The shadow reaches at most 24 px of blur plus 6 px of offset, 30 in all, which the 32 px
    // band covers.
    if (_lifted) {
        // Its shadow reaches past its own rectangle: that band is painted again too, or it stays on screen.
        const QRect painted = _lifted->geometry().adjusted(-32, -32, 32, 32);
        _lifted->hide();
        _lifted->deleteLater();
        _lifted = nullptr;
        update(painted);
    }
    _veil->hide();
    _marker->hide();
    _dropIndex = -1;
}

void DashboardGrid::_pullMoved(int distance) {
    _pullProgress = qBound(0.0, double(distance) / pullDistance, 1.0);
    // PullIndicator has no Q_OBJECT, so qobject_cast cannot be used; the constructor guarantees
    // the type.
    auto* indicator = static_cast<PullIndicator*>(_indicator);
    indicator->progress = _pullProgress;
    // Slides down with the pull, at most to the refresh's distance.
    const int y = -indicator->height() + int(qMin(distance, pullDistance) * 1.2);
    // The computed y starts at -48 and reaches 0 after 40 px of pull, so the disc first rests at
    // the top edge, then slides to 48 at the full 80 px.
    indicator->move((width() - indicator->width()) / 2, qMax(0, y));
    indicator->setVisible(distance > 0);
    indicator->raise();
    indicator->update();
}

void DashboardGrid::_pullEnded(int distance) {
    _pullProgress = 0;
    _indicator->hide();
    // The top must still be in view at release; otherwise, or after a shorter pull, the indicator
    // just disappears.
    if (distance >= pullDistance && canPull())
        emit refreshRequested();
}

void DashboardGrid::resizeEvent(QResizeEvent*) {
    // A new minimum height may resize the grid again; with the width unchanged the height comes
    // out the same and the second pass stops there.
    const int h = layoutFor(width());
    if (minimumHeight() != h)
        setMinimumHeight(h);
}

void DashboardGrid::mousePressEvent(QMouseEvent* event) {
    _pullStart = event->position().toPoint();
}

void DashboardGrid::mouseMoveEvent(QMouseEvent* event) {
    // Moves above the starting point count as 0, which hides the indicator.
    if (_pullStart && canPull())
        _pullMoved(qMax(0, int(event->position().y()) - _pullStart->y()));
}

void DashboardGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Between the cards: the same pull as on them.
    if (_pullStart)
        _pullEnded(qMax(0, int(event->position().y()) - _pullStart->y()));
    _pullStart.reset();
}
