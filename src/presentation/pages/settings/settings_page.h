#pragma once

#include "core/services/google_drive_service.h"
#include "core/theme/app_theme.h"
#include "data/models/employee.h"
#include "presentation/app/page.h"
#include "presentation/pages/settings/settings_values.h"

#include <QList>
#include <QStringList>

#include <memory>

class AppearanceSection;
class EngagementColorsSection;
class MainScaffold;
class SettingsSection;
class SettingsTile;
class StorageDriveSection;

// The page "Impostazioni": the theme, the colours of the boards and the buttons, the accent colour, the behaviour
// settings, the versions and web links, the storage drive, the reset and the deletion of the account or company.
// Every operator chooses the theme and the colours; administrators also the behaviour and the engagement colours.
// The page reads the values; each section shows them and writes its own changes.
class SettingsPage : public Page {
    Q_OBJECT
public:
    SettingsPage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // What the page shows, for tests and the gallery.
    const SettingsValues& values() const { return _values; }
    bool isLoaded() const { return _loaded; }
    SettingsTile* tile(const QString& title) const;
    QStringList tileTitles() const;
    QStringList sectionTitles() const;
    QColor colorOf(const QString& keyBase) const { return _values.colors.value(keyBase); }
    AppearanceSection* appearance() const { return _appearance; }
    // Administrators only.
    EngagementColorsSection* engagementColors() const { return _engagementColors; }
    StorageDriveSection* storage() const { return _storage; }

protected:
    void showEvent(QShowEvent* event) override;
    // The drive client of a reconnection; tests point it at their fake drive.
    virtual std::unique_ptr<GoogleDriveService> _makeDriveService();

private:
    void _buildScreen();
    void _addSection(SettingsSection* section);
    QList<SettingsTile*> _allTiles() const;
    void _showValues();

    QCoro::Task<> _loadAllSettings();
    QCoro::Task<> _loadColorSettings();
    void _loadAppVersions();
    void _loadEngagementTypes();
    void _loadStorageDriveSetting();

    Employee _employee;
    bool _isAdmin = false;
    bool _started = false;
    bool _loaded = false;
    SettingsValues _values;

    MainScaffold* _scaffold = nullptr;
    QList<SettingsSection*> _sections;
    AppearanceSection* _appearance = nullptr;
    EngagementColorsSection* _engagementColors = nullptr;
    StorageDriveSection* _storage = nullptr;
};
