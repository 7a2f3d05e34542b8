#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;

// The reorderable grid of the dashboard: one cell per card key in order, 1, 2 or 4 columns by the width, cells
// 8 px apart. A lifted card follows the pointer, veiled in its own place, and a marker frames the cell where it would
// land; letting it go there reports the move once, and the cells then change places without being made again. A
// downward pull of 80 px or more anywhere on the grid (on a card or between them) while its top is in view asks for
// a refresh; an indicator follows the pull meanwhile.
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
    // The width whose breakpoints pick the columns and the cells' shape: the page's body, which is wider than the
    // grid by its margins and the scroll bar. None (0): the grid's own width.
    void setBreakpointWidth(int width);
    int breakpointWidth() const { return _breakpointWidth; }

    // Hooks a cell's cards (the cell itself, or the cards inside it) to the grid's drag and pull.
    void trackDrag(QWidget* card, const QString& key);
    // Moves a cell to another index in place: the cells are kept, only laid out again.
    void moveCell(int from, int to);

    static constexpr int pullDistance = 80;
    // While a card is lifted: the copy under the pointer and the marker of the cell where it would land.
    QWidget* liftedCard() const;
    QWidget* dropMarker() const;
    int dropIndex() const { return _dropIndex; }
    // While pulling: the indicator and how far the pull has gone (0 to 1 at the refresh's distance).
    QWidget* pullIndicator() const;
    double pullProgress() const { return _pullProgress; }
    // The grid's top is in view: a downward drag pulls.
    bool canPull() const;

signals:
    void moveRequested(int from, int to);
    void refreshRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void _dragMoved(const QString& key, QWidget* card, QPoint global);
    void _dragEnded(const QString& key, QPoint global);
    void _pullMoved(int distance);
    void _pullEnded(int distance);
    void _endLift();

    QStringList _keys;
    QList<QWidget*> _cells;
    int _columns = 1;
    int _breakpointWidth = 0;
    QSize _cellSize;
    std::optional<QPoint> _pullStart;
    QLabel* _lifted = nullptr;
    QWidget* _veil = nullptr;
    QWidget* _marker = nullptr;
    QWidget* _indicator = nullptr;
    QPoint _liftOffset;
    int _dropIndex = -1;
    double _pullProgress = 0;
};
