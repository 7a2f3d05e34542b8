#pragma once

#include <QAbstractButton>
#include <QColor>

#include <optional>

// One cell of the pickers' grids (days, hours, minutes): a small soft-shadow panel with a centred label.
// Colours left unset follow the palette at paint time.
class NeumorphicCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit NeumorphicCell(const QString& text = {}, QWidget* parent = nullptr);

    struct Look {
        std::optional<QColor> fill; // none: the base colour
        double depth = 0;
        std::optional<QColor> textColor; // none: the palette text colour
        bool bold = false;
        bool strikeOut = false;
    };

    const Look& look() const { return _look; }
    void setLook(const Look& look);
    QColor fillColor() const;
    QColor textColor() const;
    double depth() const { return _look.depth; }

    void setPixelSize(int size);
    void setRadius(double radius);
    // Keeps the cell square at the width its layout gives it.
    void setSquare(bool square);
    // Room around the surface for the shadows.
    void setShadowRoom(double room);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _square; }
    int heightForWidth(int width) const override { return _square ? width : -1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrow keys go from cell to cell of the grid, by rows and columns.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Look _look;
    int _pixelSize = 16;
    double _radius = 6;
    bool _square = true;
    double _room = 3;
};
