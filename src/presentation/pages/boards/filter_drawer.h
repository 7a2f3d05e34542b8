#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QWidget>

#include <functional>

class AppNeumorphicSwitch;
class QLabel;
class QVBoxLayout;
class ThemeProvider;

// What the two filter drawers share: a scrolling column on the base colour that starts with the header band and
// its title, and the pieces both put below it; each follows the theme's changes.
class FilterDrawer : public QWidget {
    Q_OBJECT
protected:
    FilterDrawer(ThemeProvider& theme, const QString& title, QWidget* parent);

    // The column below the header.
    QVBoxLayout* column() const { return _column; }
    // The raised panel with the icon, the label and the only-active switch at its right end.
    QWidget* activePanel(IconData icon, const QString& label, bool value, const std::function<void(bool)>& onChanged,
                         AppNeumorphicSwitch** switchOut = nullptr);
    static QWidget* divider();
    QLabel* sectionTitle();

private:
    ThemeProvider& _theme;
    QVBoxLayout* _column;
};
