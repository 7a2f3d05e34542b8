/*
 * Draws the offline badge and turns a click on its square, or a key press, into the tapped signal.
 * Keys go through activateByKey first, while the mouse handlers emit the signal themselves.
 * Position is not tracked here: the owner calls place() again whenever the parent changes size.
 */
#include "presentation/pages/shell/offline_banner.h"

#include "presentation/app/notices.h"
#include "presentation/pages/shell/triangle_painter.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

OfflineBanner::OfflineBanner(QWidget* parent) : QWidget(parent) {
    Notices::keepClearOf(this);
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("OFFLINE"));
    setFocusPolicy(Qt::TabFocus);
}

void OfflineBanner::keyPressEvent(QKeyEvent* event) {
    if (!activateByKey(event))
        QWidget::keyPressEvent(event);
}

void OfflineBanner::place() {
    if (parentWidget())
        move(0, parentWidget()->height() - side);
    // Raised even without a parent to measure, so siblings added later do not cover the badge.
    raise();
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Painted first, as the cloud, the word and the focus ring lie on top of the triangle.
    TrianglePainter::paint(p, QSizeF(size()));
    // The cloud, 5 px from the left and from the bottom.
    MaterialIcons::paint(p, QRectF(5, side - 5 - 15, 15, 15), Icons::cloud_off, Qt::white, 15);
    // "OFFLINE", turned 45 degrees clockwise about its own centre, its box at left 4, top 24.
    QFont font = p.font();
    font.setPixelSize(8);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    font.setUnderline(false);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QString text = QStringLiteral("OFFLINE");
    const QSizeF box(metrics.horizontalAdvance(text), metrics.height());
    // With a text box of 40 by 10 the centre is (24, 29); the origin moves there before the turn,
    // so the word spins in place.
    const QPointF centre(4 + box.width() / 2, 24 + box.height() / 2);
    p.translate(centre);
    p.rotate(45);
    p.setPen(Qt::white);
    p.drawText(QRectF(QPointF(-box.width() / 2, -box.height() / 2), box), Qt::AlignCenter, text);
    if (hasFocus()) {
        // Back to widget coordinates, or the ring would be shifted and turned along with the word.
        p.resetTransform();
        // Along the triangle's two short edges, inside the square, where the badge is drawn.
        QPainterPath edge;
        // The pen is 2 px wide, so at 1.5 the stroke's outer side stays 0.5 px inside the widget's
        // left and bottom edges.
        edge.moveTo(1.5, 1.5);
        edge.lineTo(side - 1.5, side - 1.5);
        edge.lineTo(1.5, side - 1.5);
        edge.closeSubpath();
        QColor ring = QColor(Qt::white);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(edge);
    }
}

void OfflineBanner::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from the parent and makes this widget receive the matching
    // release.
    event->accept();
}

void OfflineBanner::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Sliding off the square before letting go cancels the tap.
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}
