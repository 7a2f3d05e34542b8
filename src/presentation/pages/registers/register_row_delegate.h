#pragma once

#include <QStyledItemDelegate>

class NetworkImageLoader;

// Paints a register row: the drag handle, the picture, title and subtitle, the marks and the version.
class RegisterRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 64;
    static constexpr int rowGap = 12;
    static constexpr int sideMargin = 16;
    static constexpr int handleWidth = 36;

    explicit RegisterRowDelegate(NetworkImageLoader& pictures, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Whether the rows are drawn as in the wide layout (selection shown).
    void setWide(bool wide) { _wide = wide; }
    // The part of a row's rect that the handle takes.
    static QRect handleRect(const QRect& rowRect);
    static QRect cardRect(const QRect& rowRect);

private:
    NetworkImageLoader& _pictures;
    bool _wide = false;
};
