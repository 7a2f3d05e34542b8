#pragma once

#include <QComboBox>

// A drop-down drawn as the soft input fields are: the sunken box of the fields' colour, 54 px tall, the chosen
// entry's icon and text in the text colour and the drop-down arrow at its right end; it follows the theme. The
// list that opens is Qt's own.
class SoftComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SoftComboBox(QWidget* parent = nullptr);

    static constexpr int boxHeight = 54;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
