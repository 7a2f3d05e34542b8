/*
 * Lays a dimming barrier over the whole parent and an opaque panel with the content along one
 * side. open() takes the parent's size, places the panel and grabs the focus; a press beside the
 * panel or Escape leads to close(). Both report through openedChanged.
 */
#include "presentation/pages/shell/side_drawer.h"

#include "core/theme/neumorphic_constants.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Fills itself with the theme's base colour, read at each paint, so the barrier's dimming does not
// show behind the content.
class DrawerPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), NeumorphicConstants::getBaseColor());
    }
};
} // namespace

SideDrawer::SideDrawer(Edge edge, QWidget* parent) : QWidget(parent), _edge(edge), _panel(new DrawerPanel(this)) {
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    // Hidden explicitly, so showing the parent does not bring the drawer up with it.
    hide();
}

void SideDrawer::setContent(QWidget* content) {
    // Deleted later rather than at once, so the old content may itself be what triggered the swap.
    // Passing null just empties the panel.
    if (_content)
        _content->deleteLater();
    _content = content;
    if (content) {
        content->setParent(_panel);
        _panel->layout()->addWidget(content);
    }
}

void SideDrawer::open() {
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Called directly because a hidden widget gets its resize event only when shown, and an
    // unchanged size brings none. It must follow setGeometry, since panelRect() reads the new
    // width.
    _layout();
    show();
    raise();
    // Escape reaches keyPressEvent only while the drawer or something inside it has the focus.
    setFocus();
    emit openedChanged(true);
}

void SideDrawer::close() {
    // A second close does not emit the signal again.
    if (!isVisible())
        return;
    hide();
    emit openedChanged(false);
}

QRect SideDrawer::panelRect() const {
    // At least 56 px of barrier stay free to tap: a width of 400 gives the full 304, 320 gives
    // 264, and anything below 56 gives 0.
    const int w = qMin(maxPanelWidth, qMax(0, width() - 56));
    return _edge == Edge::Left ? QRect(0, 0, w, height()) : QRect(width() - w, 0, w, height());
}

void SideDrawer::_layout() {
    _panel->setGeometry(panelRect());
}

void SideDrawer::resizeEvent(QResizeEvent*) {
    _layout();
}

void SideDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void SideDrawer::mousePressEvent(QMouseEvent* event) {
    // Presses the panel's content leaves unhandled arrive here too, so the position decides.
    // Either way the press is accepted and does not reach the page below.
    if (!panelRect().contains(event->position().toPoint()))
        close();
    event->accept();
}

void SideDrawer::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
