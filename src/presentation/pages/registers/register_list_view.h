#pragma once

#include <QListView>
#include <QStyledItemDelegate>

#include <optional>

class RegisterListModel;

// Paints a register row: the drag handle, the picture, title and subtitle, the marks and the version.
class RegisterRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int rowGap = 12;
    static constexpr int sideMargin = 16;
    static constexpr int handleWidth = 36;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the rows are drawn as in the wide layout (selection shown).
    void setWide(bool wide) { _wide = wide; }
    // The part of a row's rect that the handle takes.
    static QRect handleRect(const QRect& rowRect);
    static QRect cardRect(const QRect& rowRect);

private:
    bool _wide = false;
};

// The list of a register: rows move only by their own handles. A press on an active handle and a move start the
// drag; the release drops the row before the row under the pointer (or at the end) and reports the move with the
// target counted before the removal, as a reorderable list does. A tap elsewhere on a row reports the tap.
class RegisterListView : public QListView {
    Q_OBJECT
public:
    explicit RegisterListView(RegisterListModel* model, QWidget* parent = nullptr);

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
