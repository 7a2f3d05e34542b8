#pragma once

#include "presentation/pages/statistics/statistics_layout.h"
#include "presentation/pages/statistics/statistics_table_model.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

#include <array>

class ThemeProvider;

// The paddings of the three columns: the table's edge margin outside, half the column spacing inside.
struct StatisticsColumnPadding {
    std::array<double, 3> left{};
    std::array<double, 3> right{};
    static StatisticsColumnPadding of(const StatisticsLayout& layout);
};

// The bold header with the toolkit's sort arrow on the sorted column; a tap goes to `tapped`.
class StatisticsHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit StatisticsHeaderView(QWidget* parent = nullptr);
    void setPadding(const StatisticsColumnPadding& padding);
    // The width a section needs for its label and the arrow.
    int labelWidth(int section) const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;

private:
    StatisticsColumnPadding _padding;
};

// Paints the cells' texts inside the column paddings, the name elided to one line, and a divider under each row.
class StatisticsCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setPadding(const StatisticsColumnPadding& padding) { _padding = padding; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    StatisticsColumnPadding _padding;
};

// A name cell of a wide window: the row's picture, a gap of 12 and the name on one line.
class StatisticsNameCell : public QWidget {
    Q_OBJECT
public:
    StatisticsNameCell(QWidget* avatar, QString name, double leftPadding, double rightPadding,
                       QWidget* parent = nullptr);
    QString name() const { return _name; }
    QWidget* avatar() const { return _avatar; }
    static constexpr int gap = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _avatar;
    QString _name;
    double _left;
    double _right;
};

// The table itself: no selection, no editing, no grid, the header taps sort through the page.
class StatisticsTableView : public QTableView {
    Q_OBJECT
public:
    explicit StatisticsTableView(ThemeProvider& theme, QWidget* parent = nullptr);
    StatisticsHeaderView* statisticsHeader() const { return _header; }
    StatisticsCellDelegate* cellDelegate() const { return _delegate; }

private:
    StatisticsHeaderView* _header;
    StatisticsCellDelegate* _delegate;
};
