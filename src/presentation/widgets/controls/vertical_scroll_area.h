#pragma once

#include <QScrollArea>

// A frameless scroll view that scrolls up and down only: its content is as wide as the view. Tab passes it by to
// the controls inside.
class VerticalScrollArea : public QScrollArea {
public:
    explicit VerticalScrollArea(QWidget* parent = nullptr);
};
