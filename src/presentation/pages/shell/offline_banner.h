#pragma once

#include "presentation/widgets/controls/accessible_control.h"

#include <QWidget>

// The offline badge: an orange triangle in the bottom-left corner of its parent with a crossed-out cloud and the
// word "OFFLINE" along its long edge. The whole 50 x 50 square takes taps, also where nothing is painted.
// The owner places it (bottom-left, left 0, bottom 0) and keeps it on top. It is a button named "OFFLINE" by its
// tooltip; Tab reaches it and Space or Return press it.
class OfflineBanner : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int side = 50;

    explicit OfflineBanner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }
    // Moves it to the parent's bottom-left corner.
    void place();

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessibleActivate() override { emit tapped(); }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
