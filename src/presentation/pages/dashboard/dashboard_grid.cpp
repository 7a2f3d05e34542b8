#include "presentation/pages/dashboard/dashboard_grid.h"

#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_layout.h"

#include <QMouseEvent>

DashboardGrid::DashboardGrid(QWidget* parent) : QWidget(parent) {}

void DashboardGrid::setCells(const QStringList& keys, const QList<QWidget*>& cells) {
    for (QWidget* old : std::as_const(_cells)) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _keys = keys;
    _cells = cells;
    for (QWidget* c : std::as_const(_cells)) {
        c->setParent(this);
        c->show();
    }
    setMinimumHeight(layoutFor(width()));
}

QWidget* DashboardGrid::cell(const QString& key) const {
    const int i = int(_keys.indexOf(key));
    return i < 0 ? nullptr : _cells.value(i);
}

int DashboardGrid::layoutFor(int w) {
    _columns = DashboardLayout::columnsFor(w);
    const double ratio = DashboardLayout::aspectRatioFor(w);
    const int gap = DashboardLayout::gap;
    const int cellWidth = qMax(1, (w - gap * (_columns - 1)) / _columns);
    const int cellHeight = qMax(1, int(cellWidth / ratio));
    _cellSize = QSize(cellWidth, cellHeight);
    for (int i = 0; i < _cells.size(); ++i) {
        const int row = i / _columns;
        const int col = i % _columns;
        _cells[i]->setGeometry(col * (cellWidth + gap), row * (cellHeight + gap), cellWidth, cellHeight);
    }
    const int rows = (int(_cells.size()) + _columns - 1) / _columns;
    return rows == 0 ? 0 : rows * cellHeight + (rows - 1) * gap;
}

int DashboardGrid::indexAt(const QPoint& pos) const {
    for (int i = 0; i < _cells.size(); ++i)
        if (_cells[i]->geometry().contains(pos))
            return i;
    return -1;
}

void DashboardGrid::trackDrag(QWidget* card, const QString& key) {
    auto* dashboardCard = qobject_cast<DashboardCard*>(card);
    if (!dashboardCard)
        return;
    connect(dashboardCard, &DashboardCard::dragEnded, this, [this, key](QPoint global) {
        const int from = int(_keys.indexOf(key));
        const int to = indexAt(mapFromGlobal(global));
        if (from >= 0 && to >= 0 && from != to)
            emit moveRequested(from, to);
    });
}

void DashboardGrid::resizeEvent(QResizeEvent*) {
    const int h = layoutFor(width());
    if (minimumHeight() != h)
        setMinimumHeight(h);
}

void DashboardGrid::mousePressEvent(QMouseEvent* event) {
    _pullStart = event->position().toPoint();
}

void DashboardGrid::mouseReleaseEvent(QMouseEvent* event) {
    // Pull to refresh: a drag of 80 px or more downwards on the grid while its top is in view.
    if (_pullStart && event->position().y() - _pullStart->y() >= 80 && visibleRegion().boundingRect().top() <= 0)
        emit refreshRequested();
    _pullStart.reset();
}
