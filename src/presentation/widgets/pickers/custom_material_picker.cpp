/*
 * Offers a scrolling column of primary colours beside a grid of the chosen primary's shades. The
 * picker holds the current colour and, separately, the primary whose shades are on show. Clicking
 * a primary switches the grid and emits primaryChanged, but leaves the current colour alone.
 * Clicking a shade only emits colorChanged; the check mark moves once the owner passes a colour to
 * setColor. The static functions do the colour arithmetic and find the primary a given colour
 * belongs to.
 */
#include "presentation/widgets/pickers/custom_material_picker.h"

#include "presentation/widgets/controls/readable_color.h"

#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/picker_elements.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>

namespace {

// Shades 50, 100, 200 ... 900 of the Material swatches, in the picker's order; grey last (not a primary).
// clang-format off
const QRgb kSwatches[][10] = {
    {0xFFFFEBEE, 0xFFFFCDD2, 0xFFEF9A9A, 0xFFE57373, 0xFFEF5350, 0xFFF44336, 0xFFE53935, 0xFFD32F2F, 0xFFC62828, 0xFFB71C1C}, // red
    {0xFFFCE4EC, 0xFFF8BBD0, 0xFFF48FB1, 0xFFF06292, 0xFFEC407A, 0xFFE91E63, 0xFFD81B60, 0xFFC2185B, 0xFFAD1457, 0xFF880E4F}, // pink
    {0xFFF3E5F5, 0xFFE1BEE7, 0xFFCE93D8, 0xFFBA68C8, 0xFFAB47BC, 0xFF9C27B0, 0xFF8E24AA, 0xFF7B1FA2, 0xFF6A1B9A, 0xFF4A148C}, // purple
    {0xFFEDE7F6, 0xFFD1C4E9, 0xFFB39DDB, 0xFF9575CD, 0xFF7E57C2, 0xFF673AB7, 0xFF5E35B1, 0xFF512DA8, 0xFF4527A0, 0xFF311B92}, // deep purple
    {0xFFE8EAF6, 0xFFC5CAE9, 0xFF9FA8DA, 0xFF7986CB, 0xFF5C6BC0, 0xFF3F51B5, 0xFF3949AB, 0xFF303F9F, 0xFF283593, 0xFF1A237E}, // indigo
    {0xFFE3F2FD, 0xFFBBDEFB, 0xFF90CAF9, 0xFF64B5F6, 0xFF42A5F5, 0xFF2196F3, 0xFF1E88E5, 0xFF1976D2, 0xFF1565C0, 0xFF0D47A1}, // blue
    {0xFFE1F5FE, 0xFFB3E5FC, 0xFF81D4FA, 0xFF4FC3F7, 0xFF29B6F6, 0xFF03A9F4, 0xFF039BE5, 0xFF0288D1, 0xFF0277BD, 0xFF01579B}, // light blue
    {0xFFE0F7FA, 0xFFB2EBF2, 0xFF80DEEA, 0xFF4DD0E1, 0xFF26C6DA, 0xFF00BCD4, 0xFF00ACC1, 0xFF0097A7, 0xFF00838F, 0xFF006064}, // cyan
    {0xFFE0F2F1, 0xFFB2DFDB, 0xFF80CBC4, 0xFF4DB6AC, 0xFF26A69A, 0xFF009688, 0xFF00897B, 0xFF00796B, 0xFF00695C, 0xFF004D40}, // teal
    {0xFFE8F5E9, 0xFFC8E6C9, 0xFFA5D6A7, 0xFF81C784, 0xFF66BB6A, 0xFF4CAF50, 0xFF43A047, 0xFF388E3C, 0xFF2E7D32, 0xFF1B5E20}, // green
    {0xFFF1F8E9, 0xFFDCEDC8, 0xFFC5E1A5, 0xFFAED581, 0xFF9CCC65, 0xFF8BC34A, 0xFF7CB342, 0xFF689F38, 0xFF558B2F, 0xFF33691E}, // light green
    {0xFFF9FBE7, 0xFFF0F4C3, 0xFFE6EE9C, 0xFFDCE775, 0xFFD4E157, 0xFFCDDC39, 0xFFC0CA33, 0xFFAFB42B, 0xFF9E9D24, 0xFF827717}, // lime
    {0xFFFFFDE7, 0xFFFFF9C4, 0xFFFFF59D, 0xFFFFF176, 0xFFFFEE58, 0xFFFFEB3B, 0xFFFDD835, 0xFFFBC02D, 0xFFF9A825, 0xFFF57F17}, // yellow
    {0xFFFFF8E1, 0xFFFFECB3, 0xFFFFE082, 0xFFFFD54F, 0xFFFFCA28, 0xFFFFC107, 0xFFFFB300, 0xFFFFA000, 0xFFFF8F00, 0xFFFF6F00}, // amber
    {0xFFFFF3E0, 0xFFFFE0B2, 0xFFFFCC80, 0xFFFFB74D, 0xFFFFA726, 0xFFFF9800, 0xFFFB8C00, 0xFFF57C00, 0xFFEF6C00, 0xFFE65100}, // orange
    {0xFFFBE9E7, 0xFFFFCCBC, 0xFFFFAB91, 0xFFFF8A65, 0xFFFF7043, 0xFFFF5722, 0xFFF4511E, 0xFFE64A19, 0xFFD84315, 0xFFBF360C}, // deep orange
    {0xFFEFEBE9, 0xFFD7CCC8, 0xFFBCAAA4, 0xFFA1887F, 0xFF8D6E63, 0xFF795548, 0xFF6D4C41, 0xFF5D4037, 0xFF4E342E, 0xFF3E2723}, // brown
    {0xFFECEFF1, 0xFFCFD8DC, 0xFFB0BEC5, 0xFF90A4AE, 0xFF78909C, 0xFF607D8B, 0xFF546E7A, 0xFF455A64, 0xFF37474F, 0xFF263238}, // blue grey
    {0xFFFAFAFA, 0xFFF5F5F5, 0xFFEEEEEE, 0xFFE0E0E0, 0xFFBDBDBD, 0xFF9E9E9E, 0xFF757575, 0xFF616161, 0xFF424242, 0xFF212121}, // grey
};
// clang-format on
const int kSwatchCount = 18;
// Index of the row right after the 18 primaries, so loops up to kSwatchCount leave grey out.
const int kGrey = 18;
const int kEntryHeight = 40;
// Used both for the column's spacing and for the scroll target, which must agree for the selected
// entry to come into view.
const int kEntryStep = 50; // 40 high with 5 above and 5 below

// Black stands for the grey row; other primaries are matched by their shade 500, at index 5. The
// result is null for a colour that is neither.
const QRgb* swatchOf(QRgb primary) {
    if (primary == CustomMaterialPicker::black())
        return kSwatches[kGrey];
    for (int i = 0; i < kSwatchCount; ++i)
        if (kSwatches[i][5] == primary)
            return kSwatches[i];
    return nullptr;
}

// A square of one colour, with a check mark when it is the current one.
class SwatchCell : public QAbstractButton {
public:
    // A checkable button toggles itself before clicked is emitted, so the picker's click handlers
    // set the check mark again from its own state.
    SwatchCell(QRgb color, QWidget* parent) : QAbstractButton(parent), _color(color) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // A colour has no name of its own on screen: it is read as the code the field then shows.
        setAccessibleName(QColor(color).name().toUpper());
        // Tab reaches every colour and Space picks it; a tap leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }
    QRgb color() const { return _color; }

protected:
    // The arrow keys go from colour to colour of the grid, by rows and columns.
    void keyPressEvent(QKeyEvent* event) override {
        // Keys the grid does not use go on to the button, which handles Space.
        if (!Accessibility::moveFocusInGrid(this, event))
            QAbstractButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(_color));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        if (isChecked()) {
            const QColor mark = CustomMaterialPicker::isLight(_color) ? QColor(Qt::black) : QColor(Qt::white);
            MaterialIcons::paint(painter, rect(), Icons::check, mark, 22);
        }
        if (hasFocus()) {
            // Inside the square: its neighbours sit close, and a ring in the accent alone could vanish on a
            // swatch of the same blue.
            painter.setPen(
                QPen(CustomMaterialPicker::isLight(_color) ? QColor(0, 0, 0, 160) : QColor(255, 255, 255, 200), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 3, 3);
        }
    }

private:
    QRgb _color;
};

} // namespace

// Black comes last, at index 18. This order is also that of the column's buttons and decides how
// far the list scrolls.
QList<QRgb> CustomMaterialPicker::primaries() {
    QList<QRgb> list;
    for (int i = 0; i < kSwatchCount; ++i)
        list.append(kSwatches[i][5]);
    list.append(black());
    return list;
}

// Interpolates each channel, alpha included, from a at t = 0 to b at t = 1. One third of the way
// from 0xFFFFEBEE to 0xFFFFCDD2, green goes from 235 to 225 and blue from 238 to 229, giving
// 0xFFFFE1E5.
QRgb CustomMaterialPicker::blend(QRgb a, QRgb b, double t) {
    auto channel = [t](int x, int y) {
        const double real = x / 255.0 + (y / 255.0 - x / 255.0) * t;
        return std::clamp(int(std::lround(real * 255.0)), 0, 255);
    };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)),
                 channel(qAlpha(a), qAlpha(b)));
}

// Each of the nine gaps between neighbouring shades adds its lower shade and two blends, and the
// last shade closes the list: 9 * 3 + 1 = 28 colours, or seven rows of four. An unknown primary
// gives an empty list.
QList<QRgb> CustomMaterialPicker::getMaterialColorShades(QRgb primary) {
    const QRgb* s = swatchOf(primary);
    if (!s)
        return {};
    QList<QRgb> shades;
    for (int i = 0; i < 9; ++i) {
        shades.append(s[i]);
        shades.append(blend(s[i], s[i + 1], 1.0 / 3.0));
        shades.append(blend(s[i], s[i + 1], 2.0 / 3.0));
    }
    shades.append(s[9]);
    return shades;
}

// An exact match wins, in the order of primaries(). The shades are all opaque, so a translucent
// colour matches none and falls through to the distance search, which ignores alpha.
QRgb CustomMaterialPicker::findPrimaryFromShade(QRgb color) {
    for (QRgb primary : primaries())
        if (getMaterialColorShades(primary).contains(color))
            return primary;
    return _findClosestPrimaryByDistance(color);
}

// Sums the differences of red, green and blue against the primaries themselves, not against their
// other shades. The list is not empty, so some primary is always found.
QRgb CustomMaterialPicker::_findClosestPrimaryByDistance(QRgb color) {
    QRgb best = 0;
    // Negative means nothing has been compared yet, so the first primary is taken unconditionally.
    int bestDistance = -1;
    for (QRgb primary : primaries()) {
        const int d = std::abs(qRed(primary) - qRed(color)) + std::abs(qGreen(primary) - qGreen(color)) +
                      std::abs(qBlue(primary) - qBlue(color));
        // Strictly smaller: on a tie the earlier primary keeps its place.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = primary;
        }
    }
    return best;
}

bool CustomMaterialPicker::isLight(QRgb color) {
    const double luminance = ReadableColor::relativeLuminance(QColor::fromRgb(color));
    // Solved for the luminance, the limit is about 0.337; above it a colour takes a black mark,
    // otherwise a white one.
    return (luminance + 0.05) * (luminance + 0.05) > 0.15;
}

CustomMaterialPicker::CustomMaterialPicker(const QColor& color, QWidget* parent)
    : QWidget(parent), _color(color.rgba()) {
    _allPrimaryColors = primaries();
    // Must be known before the two refresh calls at the end, which read it to check an entry and
    // fill the grid.
    _mainColor = findPrimaryFromShade(_color);
    // The cell size in _buildShadeGrid is worked out from these same numbers and from the column,
    // divider and margin sizes below, so they have to change together.
    setFixedSize(350, 500);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    QWidget* column = nullptr;
    _primaryArea = PickerElements::scrollArea(this, &column);
    _primaryArea->setFixedWidth(60);
    _primaryArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* entries = new QVBoxLayout(column);
    // Leaves 48 of the column's 60 pixels for an entry. There is no vertical margin, so entry i
    // starts its 50 pixel slot at i * 50.
    entries->setContentsMargins(6, 0, 6, 0);
    entries->setSpacing(0);
    for (QRgb primary : _allPrimaryColors) {
        auto* entry = new SwatchCell(primary, column);
        entry->setFixedHeight(kEntryHeight);
        entries->addSpacing((kEntryStep - kEntryHeight) / 2);
        entries->addWidget(entry);
        entries->addSpacing((kEntryStep - kEntryHeight) / 2);
        // The check marks are set again from _mainColor, so clicking the primary already chosen
        // does not uncheck it. The new grid shows no check mark if the current colour is not among
        // its shades.
        connect(entry, &QAbstractButton::clicked, this, [this, primary] {
            _mainColor = primary;
            refreshPrimaries();
            _buildShadeGrid();
            emit primaryChanged(QColor::fromRgba(primary));
        });
        _primaryButtons.append(entry);
    }
    entries->addStretch(1);
    row->addWidget(_primaryArea);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 90); background: rgba(128, 128, 128, 90);"));
    row->addWidget(divider);

    _shadeGrid = new BaseColorWidget(this);
    auto* grid = new QGridLayout(_shadeGrid);
    grid->setContentsMargins(8, 4, 4, 4);
    grid->setSpacing(4);
    row->addWidget(_shadeGrid, 1);

    // Both panes have to exist by now: the first call walks the primary buttons, the second uses
    // the grid's layout.
    refreshPrimaries();
    _buildShadeGrid();
}

void CustomMaterialPicker::setColor(const QColor& color) {
    const QRgb value = color.rgba();
    // An owner that echoes the current colour back causes no rebuild, and a primary the user is
    // browsing stays open.
    if (value == _color)
        return;
    _color = value;
    // The primary is derived anew, so a colour from another swatch also switches the grid.
    _mainColor = findPrimaryFromShade(_color);
    refreshPrimaries();
    _buildShadeGrid();
    // Deferred to the event loop, so that pending layout work can settle first. With this as the
    // receiver, the call is dropped if the picker is destroyed before it runs.
    QTimer::singleShot(0, this, &CustomMaterialPicker::_scrollToSelected);
}

void CustomMaterialPicker::refreshPrimaries() {
    // setChecked() does not emit clicked, so this cannot set off the primary's handler again.
    for (auto* button : _primaryButtons)
        button->setChecked(static_cast<SwatchCell*>(button)->color() == _mainColor);
}

void CustomMaterialPicker::_buildShadeGrid() {
    auto* grid = static_cast<QGridLayout*>(_shadeGrid->layout());
    // The keys go on from the same place in the new grid.
    int focused = -1;
    // Has to be read before the old cells are hidden, since a hidden widget loses the focus.
    for (int i = 0; i < _shadeButtons.size(); ++i)
        if (_shadeButtons[i]->hasFocus())
            focused = i;
    // Later: the cell being tapped may be the one that asked for the new grid.
    for (auto* button : _shadeButtons) {
        // Taken out of the layout and hidden at once, so the old cells neither hold a place nor
        // show beside the new ones until they are deleted.
        grid->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    // Drops the pointers now, before the event loop deletes the buttons they point to.
    _shadeButtons.clear();
    _shades = getMaterialColorShades(_mainColor);
    // Seven rows of four square cells fill the pane's height.
    const int cell = std::min((350 - 60 - 1 - 12 - 3 * 4) / 4, (500 - 8 - 6 * 4) / 7);
    for (int i = 0; i < _shades.size(); ++i) {
        auto* shade = new SwatchCell(_shades[i], _shadeGrid);
        // Across, (350 - 60 - 1 - 12 - 12) / 4 gives 66; down, (500 - 8 - 24) / 7 gives 66 as
        // well, so 28 cells fit both ways.
        shade->setFixedSize(cell, cell);
        shade->setChecked(_shades[i] == _color);
        const QRgb value = _shades[i];
        connect(shade, &QAbstractButton::clicked, this, [this, shade, value] {
            // The picker changes only when its owner hands back a colour.
            shade->setChecked(value == _color);
            // Kept last: the owner may answer by calling setColor, which replaces the whole grid,
            // this cell included. The deferred deletion keeps the cell alive until the handler has
            // returned.
            emit colorChanged(QColor::fromRgba(value));
        });
        // Fills row by row: shade 5 goes to row 1, column 1.
        grid->addWidget(shade, i / 4, i % 4);
        _shadeButtons.append(shade);
    }
    // The bounds check covers a grid with fewer shades than before, including an empty one.
    if (focused >= 0 && focused < _shadeButtons.size())
        _shadeButtons[focused]->setFocus(Qt::OtherFocusReason);
}

// The position follows primaries(), so 18 means black; -1 means no entry is checked.
int CustomMaterialPicker::checkedPrimaryIndex() const {
    for (int i = 0; i < _primaryButtons.size(); ++i)
        if (_primaryButtons[i]->isChecked())
            return i;
    return -1;
}

// Gives -1 when the current colour is not a shade of the primary on show, for example after
// another primary was clicked.
int CustomMaterialPicker::checkedShadeIndex() const {
    for (int i = 0; i < _shadeButtons.size(); ++i)
        if (_shadeButtons[i]->isChecked())
            return i;
    return -1;
}

void CustomMaterialPicker::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first showing scrolls by itself, so a list the user has moved keeps its place when
    // the picker is hidden and shown again.
    if (!_shown) {
        _shown = true;
        QTimer::singleShot(0, this, &CustomMaterialPicker::_scrollToSelected);
    }
}

void CustomMaterialPicker::_scrollToSelected() {
    const int index = int(_allPrimaryColors.indexOf(_mainColor));
    // A hidden list is skipped; the first showing scrolls to the selection later.
    if (index < 0 || !_primaryArea->isVisible())
        return;
    QScrollBar* bar = _primaryArea->verticalScrollBar();
    // The 19 entries take 950 pixels in a pane of 500, so the bar ends at about 450. Index 4
    // scrolls to 200, while index 12 would need 600 and stops at the end.
    const int target = std::min(index * kEntryStep, bar->maximum());
    if (!NeumorphicAnimations::enabled()) {
        bar->setValue(target);
        return;
    }
    // Owned by the scroll bar, so it cannot outlive what it moves; when it runs to its end,
    // DeleteWhenStopped frees it sooner.
    auto* animation = new QPropertyAnimation(bar, "value", bar);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
