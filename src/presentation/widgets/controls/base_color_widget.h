#pragma once

#include <QWidget>

// A plain widget that paints the palette's base colour: the content of scrolling areas on soft-shadow panels,
// which would otherwise show the window behind them.
class BaseColorWidget : public QWidget {
    Q_OBJECT
public:
    explicit BaseColorWidget(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
