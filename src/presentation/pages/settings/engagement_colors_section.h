#pragma once

#include "data/models/employee.h"
#include "presentation/pages/settings/settings_section.h"

class QLabel;
class QSlider;

// "Colori Intervento", for administrators: the colour suggested for new engagements, the opacity of the hours'
// background and the way to the engagement types' register.
class EngagementColorsSection : public SettingsSection {
    Q_OBJECT
public:
    EngagementColorsSection(Page& page, SettingsValues& values, Employee employee, QWidget* parent = nullptr);

    void showValues() override;

    QSlider* opacitySlider() const { return _opacitySlider; }
    QLabel* opacityValueLabel() const { return _opacityLabel; }

private:
    void _updateEngagementBackgroundOpacity(double value);

    Employee _employee;
    QSlider* _opacitySlider = nullptr;
    QLabel* _opacityLabel = nullptr;
    // Set while showValues() moves the slider, so that the move is not taken for the user's.
    bool _showing = false;
};
