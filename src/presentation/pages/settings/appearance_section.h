#pragma once

#include "core/theme/app_theme.h"
#include "presentation/pages/settings/settings_section.h"

#include <QHash>

class NeumorphicButton;
class QLabel;
class QSlider;
class ThemePreview;

// "Aspetto": the theme pictures and the dark-text switch for everyone; the first page, the menu type, the
// dragging switch and the service time-out for administrators.
class AppearanceSection : public SettingsSection {
    Q_OBJECT
public:
    AppearanceSection(Page& page, SettingsValues& values, bool isAdmin, QWidget* parent = nullptr);

    void showValues() override;
    // Marks the current theme's picture and name.
    void showCurrentTheme();

    NeumorphicButton* themeButton(AppCustomTheme theme) const { return _themeButtons.value(int(theme)); }
    QSlider* timeoutSlider() const { return _timeoutSlider; }
    QLabel* timeoutValueLabel() const { return _timeoutLabel; }
    NeumorphicButton* defaultPageButton() const { return _defaultPageButton; }
    NeumorphicButton* menuTypeButton() const { return _menuTypeButton; }

private:
    QWidget* _buildThemeChoice();
    QWidget* _buildTimeout();
    void _onTimeoutSliderMoved(double value);
    using ChoiceWriter = QCoro::Task<> (*)(QString);
    // The choice dialog over the stored value; the chosen one is shown and written.
    QCoro::Task<> _pickChoice(QString title, QList<QPair<QString, QString>> options, QString SettingsValues::*shown,
                              ChoiceWriter write);

    bool _isAdmin;
    QHash<int, NeumorphicButton*> _themeButtons;
    QHash<int, QLabel*> _themeLabels;
    QHash<int, ThemePreview*> _themePreviews;
    AppNeumorphicSwitch* _forceDarkSwitch = nullptr;
    AppNeumorphicSwitch* _dragSwitch = nullptr;
    QSlider* _timeoutSlider = nullptr;
    QLabel* _timeoutLabel = nullptr;
    NeumorphicButton* _defaultPageButton = nullptr;
    NeumorphicButton* _menuTypeButton = nullptr;
    // Set while showValues() moves the controls, so that no move is taken for the user's.
    bool _showing = false;
};
