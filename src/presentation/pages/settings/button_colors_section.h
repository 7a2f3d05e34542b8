#pragma once

#include "presentation/pages/settings/settings_section.h"

// "Colori pulsanti": the text colours of the buttons by their kind and the accent of selectors and switches.
class ButtonColorsSection : public SettingsSection {
    Q_OBJECT
public:
    ButtonColorsSection(Page& page, SettingsValues& values, QWidget* parent = nullptr);

    void showValues() override;

private:
    QCoro::Task<> _showAccentColorPicker();

    SettingsTile* _accentTile;
};
