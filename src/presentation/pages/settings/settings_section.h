#pragma once

#include "presentation/app/page.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AppNeumorphicSwitch;
class NeumorphicButton;
class QLabel;
class QSlider;
class QVBoxLayout;
class SettingsTile;
struct SettingsValues;

// One section of the settings page: its bold title over its tiles and controls, 12 apart. A section shows the
// page's values and writes its own changes; its work runs as the page's.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    SettingsSection(Page& page, SettingsValues& values, const QString& title, QWidget* parent = nullptr);

    QString title() const;
    const QList<SettingsTile*>& tiles() const { return _tiles; }

    // Puts the values into the section's controls.
    virtual void showValues();

protected:
    Page& page() const { return _page; }
    SettingsValues& values() const { return _values; }

    SettingsTile* addTile(IconData icon, const QString& title, const QString& subtitle,
                          std::optional<QColor> iconColor = std::nullopt,
                          std::optional<QColor> subtitleColor = std::nullopt, QWidget* trailing = nullptr,
                          std::function<void()> onTap = {});
    // A tile marked with the colour stored under the key base; a tap picks another one for the current theme.
    SettingsTile* addColorTile(IconData icon, const QString& title, const QString& subtitle, const QString& keyBase);
    void addWidget(QWidget* widget);

    // A switch of the tiles' size that shows what it was switched to and reports it.
    AppNeumorphicSwitch* makeSwitch(std::function<void(bool)> onChange);
    // A button that shows a choice, with the drop-down arrow.
    static NeumorphicButton* makeChoiceButton();
    // An icon in the theme's icon colour, redrawn on every theme change.
    static QLabel* iconLabel(IconData icon, int size, QWidget* parent);
    // A slider of the given range 130 wide, after its value: bold 14 in the icon colour.
    static QWidget* makeSliderBox(int minimum, int maximum, QLabel** value, QSlider** slider);

private:
    struct ColorTile {
        QString keyBase;
        IconData icon;
        SettingsTile* tile;
    };

    QCoro::Task<> _pickColor(QString keyBase);

    Page& _page;
    SettingsValues& _values;
    QVBoxLayout* _layout;
    QLabel* _title;
    QList<SettingsTile*> _tiles;
    QList<ColorTile> _colorTiles;
};
