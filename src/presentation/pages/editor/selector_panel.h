#pragma once

#include "presentation/widgets/controls/neumorphic_container.h"

#include <functional>

// The sunken panel of a resource selector: a tap anywhere runs its action; an error draws a red border.
class SelectorPanel : public NeumorphicContainer {
    Q_OBJECT
public:
    explicit SelectorPanel(QWidget* parent = nullptr);

    std::function<void()> action;
    // Kept as the "error" property too, which the tests read.
    void setError(bool error);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
