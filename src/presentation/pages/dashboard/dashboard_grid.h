#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

// The reorderable grid of the dashboard: one cell per card key in order, 1, 2 or 4 columns by the width, cells
// 8 px apart. Dragging a card and letting it go over another cell reports the move; a downward drag on the grid
// while it is scrolled to the top asks for a refresh.
class DashboardGrid : public QWidget {
    Q_OBJECT
public:
    explicit DashboardGrid(QWidget* parent = nullptr);

    // The grid takes the cells; the old ones go.
    void setCells(const QStringList& keys, const QList<QWidget*>& cells);
    QStringList keys() const { return _keys; }
    QWidget* cell(const QString& key) const;
    int columns() const { return _columns; }
    QSize cellSize() const { return _cellSize; }
    // The cell index under a point in grid coordinates, or -1.
    int indexAt(const QPoint& pos) const;
    // Places the cells for a width; gives the height needed.
    int layoutFor(int width);

    // Hooks a card's drag signals to the grid.
    void trackDrag(QWidget* card, const QString& key);

signals:
    void moveRequested(int from, int to);
    void refreshRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList _keys;
    QList<QWidget*> _cells;
    int _columns = 1;
    QSize _cellSize;
    std::optional<QPoint> _pullStart;
};
