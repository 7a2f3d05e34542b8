#pragma once

#include "core/services/google_drive_service.h"
#include "data/models/company.h"
#include "presentation/pages/settings/settings_section.h"

#include <QPointer>

#include <functional>
#include <memory>

class BusyDialog;
class NeumorphicButton;
class QComboBox;

// "Storage Drive": where the company keeps its documents (none or Google Drive, chosen by administrators while
// online) and the reconnection of the drive account.
class StorageDriveSection : public SettingsSection {
    Q_OBJECT
public:
    using DriveFactory = std::function<std::unique_ptr<GoogleDriveService>()>;

    StorageDriveSection(Page& page, SettingsValues& values, bool isAdmin, DriveFactory makeDrive,
                        QWidget* parent = nullptr);

    void showValues() override;
    // The reconnection's button in the accent, which it holds rather than reads when it paints.
    void showAccent();

    QComboBox* storageBox() const { return _storageBox; }
    NeumorphicButton* reconnectButton() const { return _reconnectButton; }

private:
    // The choice and the reconnection take input only online, the choice for administrators only.
    void _enableChoice();
    void _updateStorageDrive(int value);
    void _showStored(Company copy, int value);
    void _takeBackStorage();
    QCoro::Task<> _handleReconnectGoogleDrive();
    // The drive login (the busy dialog closes when it ends, and a login that did not connect says why) and the
    // company's new drive; false when the login ended without a folder.
    QCoro::Task<bool> _connectDrive(std::shared_ptr<GoogleDriveService> drive, QPointer<BusyDialog>& busy);
    QCoro::Task<> _informConnected();

    bool _isAdmin;
    DriveFactory _makeDrive;
    QComboBox* _storageBox;
    NeumorphicButton* _reconnectButton;
    // Set while showValues() sets the list, so that no choice is taken for the user's.
    bool _showing = false;
};
