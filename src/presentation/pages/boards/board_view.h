#pragma once

#include "presentation/pages/boards/board_state.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractButton>
#include <QWidget>

class BoardGrid;
class NeumorphicCircularLoader;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

// A round floating button in the accent colour with a white arrow, or a small busy ring while its step runs. It
// fades out when its end of the day axis is far, but keeps its place and its action.
class BoardPagingButton : public QAbstractButton {
    Q_OBJECT
public:
    BoardPagingButton(IconData icon, const QString& tooltip, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return _busy; }
    // Fully opaque or fully transparent, fading over 200 ms.
    void setShown(bool shown);
    double opacity() const;
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconData _icon;
    bool _busy = false;
    bool _shown = true;
    NeumorphicCircularLoader* _loader;
    QGraphicsOpacityEffect* _effect;
    QPropertyAnimation* _fade;
};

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

// The body of a planning board: the busy ring during a full load, the error text alone when the load failed, or
// the grid with its two paging buttons (and the grey frame of the scroll bars when they always show).
class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(BoardState* state, QWidget* parent = nullptr);

    BoardGrid* grid() const { return _grid; }
    BoardPagingButton* previousButton() const { return _previous; }
    BoardPagingButton* moreButton() const { return _more; }
    QLabel* errorLabel() const { return _error; }
    NeumorphicCircularLoader* loader() const { return _loader; }
    // Shown from a drop until the reload after the move has painted, in every width.
    BoardMoveBar* moveBar() const { return _moveBar; }
    // The window is narrow below 900 pixels: the month labels shorten.
    static constexpr int narrowWidth = 900;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _update();
    void _place();

    BoardState* _state;
    BoardGrid* _grid;
    BoardPagingButton* _previous;
    BoardPagingButton* _more;
    QLabel* _error;
    NeumorphicCircularLoader* _loader;
    BoardMoveBar* _moveBar;
};
