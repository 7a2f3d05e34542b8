#pragma once

#include "presentation/pages/statistics/statistics_column_padding.h"

#include <QHeaderView>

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
