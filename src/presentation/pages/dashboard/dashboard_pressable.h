#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QWidget>

#include <functional>

// A painted control of the dashboard that acts when a press is let go over it. The press is the control's own: it
// neither taps nor lifts the card beneath. Tab reaches it, shown by the focus ring over what it paints, and Space,
// Return or Enter act as the press does. It is a button named by its tooltip unless the kind names it otherwise.
class DashboardPressable : public QWidget, public AccessibleControl {
public:
    DashboardPressable(const QString& name, std::function<void()> onPressed, QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessibleActivate() override;

    // The raised surface a control stands on, with the theme's light shadow.
    static SoftShadowStyle raisedStyle(double depth, const QColor& color);

protected:
    // A round or rounded surface inset from the edges with the glyph centred over it.
    void paintFace(const SoftShadowStyle& style, double inset, IconData glyph, const QColor& color, int glyphSize);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::function<void()> _onPressed;
};
