#pragma once

#include <QLayout>
#include <QList>

// A row of controls that goes on in a new line where its width runs out, so that a narrow column or window never
// has to scroll sideways for it. The controls keep their order and their size hints; each line is left-aligned or
// centred.
class FlowRow : public QLayout {
public:
    FlowRow(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);
    ~FlowRow() override;

    void setCentred(bool centred) { _centred = centred; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem* itemAt(int index) const override { return _items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in rect, or only measures; the height they take.
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> _items;
    int _horizontal;
    int _vertical;
    bool _centred = false;
};
