#pragma once

#include <QPointer>
#include <QWidget>

// A drawer over the frame: a dimmed barrier over everything and a panel sliding in from one edge holding the
// content (the navigation drawer from the left, a filter drawer from the right). A tap on the barrier or Escape
// closes it. A drawer is not a route: closing it does not uncover the page.
class SideDrawer : public QWidget {
    Q_OBJECT
public:
    enum class Edge { Left, Right };
    static constexpr int maxPanelWidth = 304;

    SideDrawer(Edge edge, QWidget* parent);

    Edge edge() const { return _edge; }
    // The drawer takes ownership.
    void setContent(QWidget* content);
    QWidget* content() const { return _content; }

    void open();
    void close();
    bool isOpen() const { return isVisible(); }
    QRect panelRect() const;

signals:
    void openedChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layout();

    Edge _edge;
    QWidget* _panel;
    QPointer<QWidget> _content;
};
