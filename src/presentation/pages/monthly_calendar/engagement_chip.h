#pragma once

#include "data/models/engagement.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QColor>
#include <QString>
#include <QWidget>

// One engagement's chip in a day cell: its colour, its title centred in the contrast colour. The arrow keys reach it
// from its day (MonthCalendarGrid); Space, Return and Enter open it as a tap does. To assistive technology it is a
// button named by its title and times.
class EngagementChip : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    EngagementChip(const Engagement& engagement, bool forceDarkText, QWidget* parent = nullptr);
    int engagementId() const { return _id; }
    QString title() const { return _title; }
    QColor fill() const { return _fill; }
    QColor textColor() const { return _text; }
    QSize sizeHint() const override { return {60, 18}; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override;
    // The arrow keys give it the focus, though Tab does not.
    void addAccessibleState(QAccessible::State& state) const override { state.focusable = true; }
    void accessibleActivate() override { emit tapped(_id); }

signals:
    void tapped(int engagementId);
    // An arrow key while the chip has the focus: its day moves the focus on.
    void arrowPressed(int key);
    void focusEntered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int _id;
    QString _title;
    // "08:00 - 10:00"; empty without a start or an end.
    QString _times;
    QColor _fill;
    QColor _text;
};
