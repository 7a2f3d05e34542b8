#pragma once

#include <QWidget>

// The offline badge: an orange triangle in the bottom-left corner of its parent with a crossed-out cloud and the
// word "OFFLINE" along its long edge. The whole 50 x 50 square takes taps, also where nothing is painted.
// The owner places it (bottom-left, left 0, bottom 0) and keeps it on top.
class OfflineBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 50;

    explicit OfflineBanner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {side, side}; }
    // Moves it to the parent's bottom-left corner.
    void place();

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
