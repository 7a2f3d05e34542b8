#pragma once

#include <QLayout>
#include <QList>

// The buttons at the end of a dialog: one row aligned to the end while they fit the width, else as many rows as
// they need, each aligned to the end. Every button keeps at least its size hint, so a long label never squeezes
// its neighbours.
class DialogButtonRow : public QLayout {
public:
    explicit DialogButtonRow(QWidget* parent = nullptr);
    ~DialogButtonRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (only measures unless `apply`) and gives the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
};
