#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class AppNeumorphicSwitch;
class QLabel;
class QVBoxLayout;
class ThemeProvider;

// One choice of the calendar list: a soft button with a round mark and the label. A chosen tile is pressed in and
// tinted with the accent colour, its mark filled around a white check and its label bold.
class FilterRadioTile : public QAbstractButton {
    Q_OBJECT
public:
    FilterRadioTile(ThemeProvider& theme, const QString& label, int value, bool chosen, QWidget* parent = nullptr);
    int value() const { return _value; }
    bool isChosen() const { return _chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _value;
    bool _chosen;
};

// What the two filter drawers build alike; each part follows the theme's changes.
namespace FilterDrawerParts {
// The drawer's scrolling column on the base colour; the column's layout is given back.
QVBoxLayout* scrollingColumn(QWidget* drawer, ThemeProvider& theme);
// The header band in the input colour with the title.
QWidget* header(const QString& title, ThemeProvider& theme);
// The raised panel with the icon, the label and the only-active switch at its right end.
QWidget* activePanel(ThemeProvider& theme, IconData icon, const QString& label, bool value,
                     const std::function<void(bool)>& onChanged, AppNeumorphicSwitch** switchOut = nullptr);
QWidget* divider();
QLabel* sectionTitle(ThemeProvider& theme);
} // namespace FilterDrawerParts
