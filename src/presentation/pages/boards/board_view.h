#pragma once

#include "presentation/pages/boards/board_move_bar.h"
#include "presentation/pages/boards/board_paging_button.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractButton>
#include <QWidget>

class BoardGrid;
class NeumorphicCircularLoader;
class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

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
    // The grid and its paging buttons, shown and hidden together: one showing asks the window system once where the
    // pointer is, where each of them would ask again.
    QWidget* _boardLayer;
    BoardGrid* _grid;
    BoardPagingButton* _previous;
    BoardPagingButton* _more;
    QLabel* _error;
    NeumorphicCircularLoader* _loader;
    BoardMoveBar* _moveBar;
};
