#pragma once

#include <QLabel>

// One line at its font's height, cut with an ellipsis when there is too little room for it.
class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
