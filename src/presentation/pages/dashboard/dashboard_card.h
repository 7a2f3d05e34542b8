#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QTimer;
class ThemeProvider;

// One tile of the dashboard: a raised soft-shadow surface with its title and icon, an optional big value and an
// optional detail body that scrolls inside the tile. A press runs onTap, the small close button onClose. A press
// held still for a moment lifts the tile; so does one that moves further than a few pixels, unless it moves mostly
// downwards while the list may be pulled: that is a pull to refresh, reported to the grid. A tile that opens
// something is a button named by its title, its value read with it; Tab reaches it and Space or Return press it.
class DashboardCard : public QWidget, public AccessibleControl {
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

    DashboardCard(ThemeProvider& theme, Options options, QWidget* parent = nullptr);

    QString title() const { return _options.title; }
    QString value() const { return _options.value; }
    QLabel* valueLabel() const { return _valueLabel; }
    QWidget* closeButton() const { return _closeButton; }
    QWidget* details() const { return _options.details; }

    static constexpr int liftDelayMs = 400;
    // The card's icon and number colour as shown on the current theme's base.
    static QColor readableOnBase(const QColor& color);
    // Whether a downward move may start a pull now (the list shows its top); none: never.
    void setPullAllowed(std::function<bool()> allowed) { _pullAllowed = std::move(allowed); }
    // Where the press was, in the tile's coordinates (the lifted tile keeps it under the pointer).
    QPoint pressPoint() const { return _pressPoint; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleLabel() const override { return _options.title; }
    QString accessibleValue() const override { return _options.value; }
    void accessibleActivate() override;

signals:
    void dragMoved(QPoint globalPos);
    void dragEnded(QPoint globalPos);
    // A downward pull by `distance` pixels from the press.
    void pullMoved(int distance);
    void pullEnded(int distance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Options _options;
    QLabel* _titleLabel = nullptr;
    QLabel* _valueLabel = nullptr;
    QWidget* _closeButton = nullptr;
    void _lift();

    bool _pressed = false;
    bool _dragging = false;
    bool _pulling = false;
    QPoint _pressPos;
    QPoint _pressPoint;
    QPoint _lastPos;
    QTimer* _liftTimer = nullptr;
    std::function<bool()> _pullAllowed;
};
