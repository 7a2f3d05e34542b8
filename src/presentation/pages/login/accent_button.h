#pragma once

#include <QAbstractButton>

// The form's main button: white text on the accent colour, grey while disabled.
class AccentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccentButton(const QString& text, QWidget* parent = nullptr);

    void setPixelSize(int size);
    QColor surfaceColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _pixelSize = 16;
};
