#pragma once

#include "presentation/pages/registers/register_row_delegate.h"

#include <QListView>

#include <optional>

class RegisterListModel;

// The list of a register: rows move only by their own handles. A press on an active handle and a move start the
// drag; the release drops the row before the row under the pointer (or at the end) and reports the move with the
// target counted before the removal, as a reorderable list does. A tap elsewhere on a row reports the tap.
class RegisterListView : public QListView {
    Q_OBJECT
public:
    RegisterListView(RegisterListModel* model, NetworkImageLoader& pictures, QWidget* parent = nullptr);

    RegisterRowDelegate* rowDelegate() const { return _delegate; }
    // Where a drag is now, for painting and tests.
    std::optional<int> draggedRow() const { return _dragRow; }
    // The handle's centre of a row, in viewport coordinates.
    QPoint handleCenter(int row) const;

signals:
    void rowTapped(int row);
    void rowDropped(int oldIndex, int newIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int _dropIndexAt(const QPoint& pos) const;

    RegisterListModel* _model;
    RegisterRowDelegate* _delegate;
    std::optional<int> _pressRow;
    bool _pressOnHandle = false;
    QPoint _pressPos;
    std::optional<int> _dragRow;
    QPoint _dragPos;
};
