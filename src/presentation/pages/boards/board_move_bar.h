#pragma once

#include <QWidget>

class QPropertyAnimation;

// A thin bar across the top of the board whose accent segment runs from left to right while a move and the reload
// after it run (standing still while animations are off).
class BoardMoveBar : public QWidget {
    Q_OBJECT
public:
    explicit BoardMoveBar(QWidget* parent = nullptr);
    static constexpr int barHeight = 3;

    void setRunning(bool running);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPropertyAnimation* _run;
    double _phase = 0.3;
    Q_PROPERTY(double phase MEMBER _phase NOTIFY phaseChanged)

signals:
    void phaseChanged();
};
