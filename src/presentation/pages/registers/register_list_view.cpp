/*
 * Turns mouse events into taps and row moves, and paints the row in flight. A left press records
 * the row and the point, a later move may turn that press into a drag, and the release clears both
 * before it emits rowTapped or rowDropped. The rows are not reordered here; a drop is only
 * reported through the signal.
 */
#include "presentation/pages/registers/register_list_view.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/registers/register_list_model.h"
#include "presentation/widgets/controls/network_image_loader.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

RegisterListView::RegisterListView(RegisterListModel* model, NetworkImageLoader& pictures, QWidget* parent)
    : QListView(parent), _model(model), _delegate(new RegisterRowDelegate(pictures, this)) {
    setModel(model);
    setItemDelegate(_delegate);
    // Holds because RegisterRowDelegate::sizeHint gives every row the same height, 64 + 12 = 76.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setContentsMargins(0, 8, 0, 8);
    connect(&pictures, &NetworkImageLoader::finished, model, &RegisterListModel::pictureArrived);
}

QPoint RegisterListView::handleCenter(int row) const {
    return RegisterRowDelegate::handleRect(visualRect(_model->index(row))).center();
}

void RegisterListView::mousePressEvent(QMouseEvent* event) {
    _pressRow.reset();
    _pressOnHandle = false;
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    _pressRow = index.row();
    _pressPos = event->position().toPoint();
    _pressOnHandle = _model->handles() == RegisterListModel::Handles::Active &&
                     RegisterRowDelegate::handleRect(visualRect(index)).contains(_pressPos);
}

void RegisterListView::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressRow)
        return;
    const QPoint pos = event->position().toPoint();
    // The distance test keeps a slightly shaky click on the handle a tap. Once set, _dragRow stays
    // until the release, even if the pointer comes back to its start.
    if (!_dragRow && _pressOnHandle && (pos - _pressPos).manhattanLength() >= QApplication::startDragDistance())
        _dragRow = _pressRow;
    if (_dragRow) {
        _dragPos = pos;
        viewport()->update();
    }
}

// The upper half of a row means before it, the lower half after it: row 2 spanning y 152 to 227
// has its centre at 189, so y 180 gives 2 and y 200 gives 3.
int RegisterListView::_dropIndexAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return pos.y() < 0 ? 0 : _model->rowCount();
    const QRect rect = visualRect(index);
    return pos.y() < rect.center().y() ? index.row() : index.row() + 1;
}

void RegisterListView::mouseReleaseEvent(QMouseEvent* event) {
    // Copied before the reset, so that slots run by the signals below find no drag in progress.
    const std::optional<int> pressed = _pressRow;
    const std::optional<int> dragged = _dragRow;
    _pressRow.reset();
    _dragRow.reset();
    viewport()->update();
    if (event->button() != Qt::LeftButton || !pressed)
        return;
    if (dragged) {
        emit rowDropped(*dragged, _dropIndexAt(event->position().toPoint()));
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && index.row() == *pressed)
        emit rowTapped(index.row());
}

void RegisterListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    if (!_dragRow)
        return;
    // The row in flight, see-through, under the pointer, and the gap it would drop into.
    QPainter painter(viewport());
    const QRect source = visualRect(_model->index(*_dragRow));
    const int target = _dropIndexAt(_dragPos);
    const int lineY = target < _model->rowCount() ? visualRect(_model->index(target)).top()
                                                  : visualRect(_model->index(_model->rowCount() - 1)).bottom();
    painter.fillRect(QRect(RegisterRowDelegate::sideMargin, lineY, viewport()->width() - 32, 2),
                     NeumorphicConstants::accentColor);
    painter.setOpacity(0.6);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Follows the pointer vertically only: a row with its top at 76, grabbed at y 100 and held at
    // y 140, is drawn at 116.
    option.rect = source.translated(0, _dragPos.y() - _pressPos.y());
    _delegate->paint(&painter, option, _model->index(*_dragRow));
}
