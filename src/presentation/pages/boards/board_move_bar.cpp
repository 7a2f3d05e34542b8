/*
 * Paints a faint accent track with a brighter segment whose place follows the phase property. The
 * endless animation writes the property, whose change signal requests the repaint.
 */
#include "presentation/pages/boards/board_move_bar.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_animations.h"

#include <QPainter>
#include <QPropertyAnimation>

BoardMoveBar::BoardMoveBar(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _run = new QPropertyAnimation(this, "phase", this);
    _run->setStartValue(0.0);
    _run->setEndValue(1.0);
    _run->setDuration(1200);
    _run->setLoopCount(-1);
    connect(this, &BoardMoveBar::phaseChanged, this, [this] { update(); });
    hide();
}

void BoardMoveBar::setRunning(bool running) {
    setVisible(running);
    if (running && NeumorphicAnimations::enabled())
        _run->start();
    else
        _run->stop();
}

void BoardMoveBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor track = NeumorphicConstants::accentColor;
    track.setAlphaF(0.25);
    p.fillRect(rect(), track);
    // A segment a third as wide as the bar, coming in at the left and leaving at the right.
    const double segment = width() / 3.0;
    // On a bar 300 wide the segment runs from -100 to 300, out of view at both ends, so the
    // restart does not show. The initial phase of 0.3 puts it at 20.
    const double left = -segment + _phase * (width() + segment);
    p.fillRect(QRectF(left, 0, segment, height()), NeumorphicConstants::accentColor);
}
