#pragma once

#include <QColor>
#include <QList>
#include <QRgb>
#include <QWidget>

class QAbstractButton;
class QScrollArea;

// The two-pane colour picker: 19 primaries (the Material swatches but grey, then black) on the left and the
// 28 shades of the current primary on the right. Tapping a shade reports it through colorChanged; the picker
// itself follows only when its owner sets a new colour.
class CustomMaterialPicker : public QWidget {
    Q_OBJECT
public:
    explicit CustomMaterialPicker(const QColor& color, QWidget* parent = nullptr);

    // Colour arithmetic of the picker, on 32-bit ARGB values.
    static QList<QRgb> primaries();
    // Shade 500 of every swatch in order, then black.
    static QRgb black() { return 0xFF000000; }
    // s0, two blends, s1, ... s8, two blends, s9 over shades 50 to 900; black takes grey's.
    static QList<QRgb> getMaterialColorShades(QRgb primary);
    // a + (b - a) * t per channel, rounded to 8 bits.
    static QRgb blend(QRgb a, QRgb b, double t);
    // The primary whose shades hold the colour, else the nearest primary.
    static QRgb findPrimaryFromShade(QRgb color);
    // The brightness estimate that chooses a black (light fill) or white check mark.
    static bool isLight(QRgb color);

    QColor color() const { return QColor::fromRgba(_color); }
    // The owner's new colour: when it differs, the primary is looked up again and scrolled to the top.
    void setColor(const QColor& color);
    QRgb mainColor() const { return _mainColor; }

    QList<QAbstractButton*> primaryButtons() const { return _primaryButtons; }
    QList<QAbstractButton*> shadeButtons() const { return _shadeButtons; }
    // Index of the entry carrying the check mark, -1 for none.
    int checkedPrimaryIndex() const;
    int checkedShadeIndex() const;
    QScrollArea* primaryColumn() const { return _primaryArea; }

signals:
    void colorChanged(const QColor& color);
    void primaryChanged(const QColor& primary);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QRgb _findClosestPrimaryByDistance(QRgb color);
    void _scrollToSelected();
    void _buildShadeGrid();
    void refreshPrimaries();

    QRgb _color;
    QRgb _mainColor;
    QList<QRgb> _allPrimaryColors;
    QScrollArea* _primaryArea;
    QWidget* _shadeGrid;
    QList<QAbstractButton*> _primaryButtons;
    QList<QAbstractButton*> _shadeButtons;
    QList<QRgb> _shades;
    bool _shown = false;
};
