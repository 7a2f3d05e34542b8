#pragma once

#include "core/services/google_drive_service.h"
#include "core/theme/app_theme.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/models/engagement_type.h"
#include "presentation/app/page.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>

#include <functional>
#include <memory>
#include <optional>

class AppNeumorphicSwitch;
class MainScaffold;
class NeumorphicButton;
class NeumorphicContainer;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QVBoxLayout;

// One row of the settings page: a raised panel with a leading mark, a bold title over a subtitle and an optional
// trailing control; a tile with an action runs it when clicked. When the tile is too narrow to give the texts
// room beside the trailing control, the control moves under them.
class SettingsTile : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTile(QWidget* parent = nullptr);
    QString title() const;
    QString subtitle() const;
    bool isTappable() const { return bool(_onTap); }

    void setMark(IconData icon, std::optional<QColor> iconColor);
    void setSubtitle(const QString& text, std::optional<QColor> color = std::nullopt);
    // The mark's colour now: the swatch's fill or the icon's colour.
    QColor markColor() const { return _markColor; }
    QLabel* subtitleLabel() const { return _subtitle; }
    QLabel* markLabel() const { return _icon; }
    QWidget* trailing() const { return _trailing; }
    bool isTrailingBelow() const { return _trailingBelow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SettingsPage;
    static constexpr int markSize = 28;
    static constexpr int markSpacing = 16;
    // The least width the title and subtitle keep beside a trailing control.
    static constexpr int minTextWidth = 180;

    void mouseReleaseEvent(QMouseEvent* event) override;
    void setTrailing(QWidget* trailing);
    void _placeTrailing();
    // Margins around the tile's content.
    int _chromeWidth() const;
    // Mark and subtitle in the current theme's colours, unless a colour of their own was given.
    void _applyColors();

    NeumorphicContainer* _panel;
    QGridLayout* _grid;
    QWidget* _trailing = nullptr;
    bool _trailingBelow = false;
    QString _subtitleText;
    NeumorphicContainer* _swatch;
    QLabel* _icon;
    QLabel* _title;
    QLabel* _subtitle;
    QColor _markColor;
    IconData _markIcon;
    std::optional<QColor> _iconColor;
    std::optional<QColor> _subtitleColor;
    std::function<void()> _onTap;
};

// The page "Impostazioni": the theme, the colours of the boards and the buttons, the accent colour, the behaviour
// settings, the versions and web links, the storage drive, the reset and the deletion of the account or company.
// Every operator chooses the theme and the colours; administrators also the behaviour and the engagement colours.
class SettingsPage : public Page {
    Q_OBJECT
public:
    SettingsPage(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~SettingsPage() override;

    // For tests and the gallery.
    SettingsTile* tile(const QString& title) const { return _tiles.value(title); }
    QStringList tileTitles() const { return _tileOrder; }
    QStringList sectionTitles() const;
    QColor colorOf(const QString& keyBase) const { return _colors.value(keyBase); }
    QColor accentColor() const { return _accentColor; }
    double engagementBackgroundOpacity() const { return _engagementBackgroundOpacity; }
    int apiTimeout() const { return _apiTimeout; }
    bool forceDarkText() const { return _forceDarkText; }
    bool dragAndDropEnabled() const { return _dragAndDropEnabled; }
    bool alwaysShowScrollbars() const { return _alwaysShowScrollbars; }
    QString defaultPage() const { return _defaultPage; }
    QString menuType() const { return _menuType; }
    QString currentVersion() const { return _currentVersion; }
    QString latestVersion() const { return _latestVersion; }
    int storageService() const { return _storageService; }
    const std::optional<Company>& company() const { return _company; }
    const QList<EngagementType>& engagementTypes() const { return _engagementTypes; }
    bool isLoaded() const { return _loaded; }
    NeumorphicButton* themeButton(AppCustomTheme theme) const { return _themeButtons.value(int(theme)); }
    QSlider* opacitySlider() const { return _opacitySlider; }
    QLabel* opacityValueLabel() const { return _opacityLabel; }
    QSlider* timeoutSlider() const { return _timeoutSlider; }
    QLabel* timeoutValueLabel() const { return _timeoutLabel; }
    NeumorphicButton* defaultPageButton() const { return _defaultPageButton; }
    NeumorphicButton* menuTypeButton() const { return _menuTypeButton; }
    QComboBox* storageBox() const { return _storageBox; }
    NeumorphicButton* reconnectButton() const { return _reconnectButton; }

    // The timeout slider moved to v (seconds, continuous).
    void _onTimeoutSliderMoved(double value);
    void _updateEngagementBackgroundOpacity(double value);
    void _updateStorageDrive(std::optional<int> value);

protected:
    void showEvent(QShowEvent* event) override;
    // The drive client of a reconnection; tests point it at their fake drive.
    virtual std::unique_ptr<GoogleDriveService> _makeDriveService();

private:
    void _buildScreen();
    SettingsTile* _buildNeumorphicTile(IconData icon, const QString& title, const QString& subtitle,
                                       std::optional<QColor> iconColor, std::optional<QColor> subtitleColor,
                                       QWidget* trailing, std::function<void()> onTap);
    QLabel* _buildSectionTitle(const QString& text);
    QWidget* _buildThemeChoice();
    NeumorphicButton* _buildChoiceButton();
    QWidget* _buildStoragePanel();
    void _refreshThemeChoice();
    // The colours the page's own controls hold rather than read when they paint, given again for the current theme.
    void _applyThemeColors();
    void _refreshTiles();
    void _startTask(QCoro::Task<> task);

    QCoro::Task<> _loadAllSettings();
    QCoro::Task<> _loadColorSettings();
    QCoro::Task<> _loadAppVersions();
    QCoro::Task<> _loadEngagementTypes();
    QCoro::Task<> _loadStorageDriveSetting();
    QCoro::Task<> _pickColor(QString keyBase);
    QCoro::Task<> _showAccentColorPicker();
    QCoro::Task<> _showDefaultPagePicker();
    QCoro::Task<> _showMenuTypePicker();
    QCoro::Task<> _showResetConfirmationDialog();
    QCoro::Task<> _resetToDefaults();
    QCoro::Task<> _storeStorageDrive(int value, Company copy);
    QCoro::Task<> _handleReconnectGoogleDrive();
    QCoro::Task<> _deleteAccountOrCompany(bool company);
    void _saveColorSetting(const QString& keyBase, const QColor& color);
    void _launchURL(const QString& address);
    void _applyBehaviour();

    Employee _employee;
    bool _isAdmin = false;
    bool _started = false;
    bool _loaded = false;

    QHash<QString, QColor> _colors;
    QColor _accentColor;
    QString _currentVersion = QStringLiteral("Caricamento...");
    QString _latestVersion = QStringLiteral("Caricamento...");
    int _apiTimeout = 15;
    bool _dragAndDropEnabled = true;
    bool _forceDarkText = false;
    QString _defaultPage = QStringLiteral("dashboard");
    QString _menuType = QStringLiteral("standard");
    double _engagementBackgroundOpacity = 0.6;
    bool _alwaysShowScrollbars = false;
    QList<EngagementType> _engagementTypes;
    int _storageService = 0;
    std::optional<Company> _company;

    MainScaffold* _scaffold = nullptr;
    QVBoxLayout* _list = nullptr;
    QMap<QString, SettingsTile*> _tiles;
    QStringList _tileOrder;
    QList<QLabel*> _sections;
    QHash<QString, QString> _tileOfKey; // key base -> tile title
    QHash<int, NeumorphicButton*> _themeButtons;
    QHash<int, QLabel*> _themeLabels;
    QHash<int, QWidget*> _themePreviews;
    AppNeumorphicSwitch* _forceDarkSwitch = nullptr;
    AppNeumorphicSwitch* _dragSwitch = nullptr;
    AppNeumorphicSwitch* _scrollbarSwitch = nullptr;
    QSlider* _opacitySlider = nullptr;
    QLabel* _opacityLabel = nullptr;
    QSlider* _timeoutSlider = nullptr;
    QLabel* _timeoutLabel = nullptr;
    NeumorphicButton* _defaultPageButton = nullptr;
    NeumorphicButton* _menuTypeButton = nullptr;
    QComboBox* _storageBox = nullptr;
    NeumorphicButton* _reconnectButton = nullptr;
    bool _settingStorageBox = false;
};
