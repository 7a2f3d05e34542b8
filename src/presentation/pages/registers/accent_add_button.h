#pragma once

#include <QAbstractButton>

// The registers' add button: a rounded button in the accent colour with a white "+" and its text.
class AccentAddButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccentAddButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
