#pragma once

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <functional>

// The sunken panel of a resource selector: a tap anywhere, Space or Return runs its action; an error draws a red
// border. It is a button read as the choice it shows.
class SelectorPanel : public NeumorphicContainer, public AccessibleControl {
    Q_OBJECT
public:
    explicit SelectorPanel(QWidget* parent = nullptr);

    std::function<void()> action;
    // Kept as the "error" property too, which the tests read.
    void setError(bool error);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void accessibleActivate() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
