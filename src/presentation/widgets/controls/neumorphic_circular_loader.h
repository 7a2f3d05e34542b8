#pragma once

#include <QWidget>

class QTimer;

// The busy ring: a raised round panel holding a spinning accent-coloured ring of `size`.
class NeumorphicCircularLoader : public QWidget {
    Q_OBJECT
public:
    explicit NeumorphicCircularLoader(double size = 40, QWidget* parent = nullptr);

    double ringSize() const { return _size; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double _size;
    double _angle = 0;
    QTimer* _timer;
};
