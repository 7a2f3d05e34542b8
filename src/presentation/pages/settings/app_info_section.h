#pragma once

#include "presentation/pages/settings/settings_section.h"

// "Info App": the installed and the latest version, and the product's web pages.
class AppInfoSection : public SettingsSection {
    Q_OBJECT
public:
    AppInfoSection(Page& page, SettingsValues& values, QWidget* parent = nullptr);

    void showValues() override;

private:
    void _addLink(IconData icon, const QString& title, const QString& subtitle, const QString& address);
    void _launchURL(const QString& address);

    SettingsTile* _installed;
    SettingsTile* _latest = nullptr;
};
