#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

// One tile of the dashboard: a raised soft-shadow surface with its title and icon, an optional big value and an
// optional detail body that scrolls inside the tile. A press runs onTap, the small close button onClose. A press
// that moves further than a few pixels is a drag of the tile instead (the grid moves it).
class DashboardCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString value;
        IconData icon;
        QColor iconColor;
        std::optional<QColor> valueColor;
        std::optional<double> valueFontSize;
        std::function<void()> onTap;
        std::function<void()> onClose;
        QWidget* details = nullptr;
        std::optional<QMargins> valuePadding;
        std::optional<double> valueSpacing;
    };

    explicit DashboardCard(Options options, QWidget* parent = nullptr);

    QString title() const { return _options.title; }
    QString value() const { return _options.value; }
    QLabel* valueLabel() const { return _valueLabel; }
    QWidget* closeButton() const { return _closeButton; }
    QWidget* details() const { return _options.details; }

signals:
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Options _options;
    QLabel* _titleLabel = nullptr;
    QLabel* _valueLabel = nullptr;
    QWidget* _closeButton = nullptr;
    bool _pressed = false;
    bool _dragging = false;
    QPoint _pressPos;
};
