#pragma once

#include "presentation/pages/settings/settings_section.h"

// "Stile Griglia Calendari": the colours of the calendars' grids and the switch that keeps their scroll bars shown.
class CalendarGridSection : public SettingsSection {
    Q_OBJECT
public:
    CalendarGridSection(Page& page, SettingsValues& values, QWidget* parent = nullptr);

    void showValues() override;

private:
    AppNeumorphicSwitch* _scrollbarSwitch;
};
