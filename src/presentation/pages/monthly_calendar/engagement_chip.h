#pragma once

#include "data/models/engagement.h"

#include <QColor>
#include <QString>
#include <QWidget>

// One engagement's chip in a day cell: its colour, its title centred in the contrast colour.
class EngagementChip : public QWidget {
    Q_OBJECT
public:
    EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent = nullptr);
    int engagementId() const { return _id; }
    QString title() const { return _title; }
    QColor fill() const { return _fill; }
    QColor textColor() const { return _text; }
    QSize sizeHint() const override { return {60, 18}; }

signals:
    void tapped(int engagementId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int _id;
    QString _title;
    QColor _fill;
    QColor _text;
};
