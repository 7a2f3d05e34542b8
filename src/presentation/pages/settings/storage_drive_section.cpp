/*
 * Shows where the company keeps its documents, saves a new choice, and leads the user through
 * reconnecting the drive account. A pick in the list goes to _updateStorageDrive(), which writes
 * it into the shared SettingsValues, shows it at once and sends a changed copy of the company to
 * the repository; _showStored() then keeps that copy, or _takeBackStorage() returns to the old
 * value. The reconnect button starts a coroutine that asks, logs in, stores the new account and
 * informs the user. The company in values() is replaced only after a save succeeded, so it is what
 * a failed choice falls back to.
 */
#include "presentation/pages/settings/storage_drive_section.h"

#include "core/services/connectivity_service.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/soft_combo_box.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {

const QColor confirmColor = QColor::fromRgba(0xFFFF9800);
} // namespace

StorageDriveSection::StorageDriveSection(Page& page, SettingsValues& values, bool isAdmin, DriveFactory makeDrive,
                                         QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Storage Drive"), parent), _isAdmin(isAdmin),
      _makeDrive(std::move(makeDrive)) {
    auto* panel = new NeumorphicContainer();
    panel->setDepth(3);
    panel->setPadding(14);
    auto* row = new QHBoxLayout(panel);
    row->setSpacing(16);
    row->addWidget(iconLabel(Icons::cloud, 28, panel));
    _storageBox = new SoftComboBox(panel);
    _storageBox->addItem(QStringLiteral("Nessuno"), 0);
    _storageBox->addItem(QIcon(QStringLiteral(":/assets/icons/google_drive_logo.png")), QStringLiteral("Google Drive"),
                         1);
    row->addWidget(_storageBox, 1);
    _reconnectButton = new NeumorphicButton(Icons::sync, QString(), panel);
    _reconnectButton->setToolTip(QStringLiteral("Ricollega Account Google"));
    _reconnectButton->setPadding(8, 6);
    _reconnectButton->setVisible(false);
    row->addWidget(_reconnectButton);
    // The signal comes from the user's pick, not from setCurrentIndex(). The item's data, not its
    // row, is the number stored as storageService.
    connect(_storageBox, &QComboBox::activated, this, [this](int index) {
        if (!_showing)
            _updateStorageDrive(_storageBox->itemData(index).toInt());
    });
    connect(_reconnectButton, &QAbstractButton::clicked, this,
            [this] { this->page().run(_handleReconnectGoogleDrive()); });
    // Offline the choice could not be stored: it shows what the company has, and waits.
    connect(&page.context().connectivity(), &ConnectivityService::offlineStream, this, [this] { _enableChoice(); });
    // Called once here as well, because the signal alone would leave both controls enabled until
    // the connectivity next reports.
    _enableChoice();
    addWidget(panel);
}

void StorageDriveSection::_enableChoice() {
    const bool online = !page().isOffline();
    _storageBox->setEnabled(_isAdmin && online);
    _reconnectButton->setEnabled(online);
}

void StorageDriveSection::showAccent() {
    _reconnectButton->setContentColor(NeumorphicConstants::accentColor);
}

void StorageDriveSection::showValues() {
    SettingsSection::showValues();
    _showing = true;
    // A value other than 1 shows as the first row: 0 and 2 both give "Nessuno".
    _storageBox->setCurrentIndex(values().storageService == 1 ? 1 : 0);
    _reconnectButton->setVisible(_isAdmin && values().storageService == 1);
    _showing = false;
}

void StorageDriveSection::_updateStorageDrive(int value) {
    if (!values().company)
        return;
    // The choice is shown before it is stored, so the reconnect button appears or hides without
    // waiting for the save.
    values().storageService = value;
    showValues();
    Company::Changes changes;
    changes.storageService = value;
    // Both fields follow the one value and must change together: 1 stores an active drive, 0 an
    // inactive one.
    changes.isGoogleDriveActive = value == 1;
    const Company copy = values().company->copyWith(changes);
    auto update = page().context().call<CompanyRepository>(&CompanyRepository::updateCompany, copy);
    // The save can end after the page has dropped this section; both callbacks test the pointer
    // before they use it.
    QPointer<StorageDriveSection> self(this);
    page().load(
        std::move(update),
        [self, copy, value](const Company&) {
            if (self)
                self->_showStored(copy, value);
        },
        Page::FailureNotice::withPrefix(QStringLiteral("Errore salvataggio impostazione: ")),
        [self] {
            if (self)
                self->_takeBackStorage();
        });
}

void StorageDriveSection::_showStored(Company copy, int value) {
    values().company = std::move(copy);
    page().notices().show(QStringLiteral("Storage Drive impostato su ") +
                          (value == 1 ? QStringLiteral("Google Drive") : QStringLiteral("Nessuno")));
}

// With a stored 0, picking 1 sets values() to 1 and shows the button; a failed save brings both
// back to 0 here. A company without a stored choice counts as 0.
void StorageDriveSection::_takeBackStorage() {
    values().storageService = values().company ? values().company->storageService.value_or(0) : 0;
    showValues();
}

QCoro::Task<> StorageDriveSection::_handleReconnectGoogleDrive() {
    // Taken before the first wait, since the section may be gone when the coroutine resumes; it is
    // tested before members are used again.
    auto alive = page().context().guard(this);
    if (!values().company)
        co_return;
    NeumorphicConfirmAlert::Options options = NeumorphicConfirmAlert::question(
        QStringLiteral("Ricollega o Cambia Account"),
        QStringLiteral(
            "Stai per ricollegare l'account Google Drive.\n\nATTENZIONE: Se cambi account Google, i documenti caricati "
            "in precedenza potrebbero non essere più accessibili tramite l'app.\n\nVuoi procedere?"),
        QStringLiteral("Procedi"), Icons::warning);
    options.confirmTextColor = confirmColor;
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    // A dialog closed without an answer gives an empty optional, which counts as a refusal.
    if (!alive || !answer.value_or(false))
        co_return;
    // The drive login ends by its own time-out, or when the user gives it up on the busy dialog.
    std::shared_ptr<GoogleDriveService> drive = _makeDrive();
    // The dialog's cancel handler holds the service weakly, so it does not keep it alive: once the
    // login is over and the service released, lock() gives null and cancelling does nothing.
    const std::weak_ptr<GoogleDriveService> login = drive;
    QPointer<BusyDialog> busy = BusyDialog::open(&page(), [login] {
        if (const auto running = login.lock())
            running->cancelLogin();
    });
    auto connect = _connectDrive(std::move(drive), busy);
    // settle() turns a thrown failure into a value, so the lines below run and close the busy
    // dialog in that case too.
    auto connected = settle(std::move(connect));
    Settled<bool> outcome = co_await connected;
    // _connectDrive() closes the dialog itself after a login that returned; this call covers a
    // login that threw before that point.
    BusyDialog::finish(busy);
    if (!alive)
        co_return;
    if (!outcome.ok()) {
        page().notices().show(QStringLiteral("Errore collegamento: ") + Page::failureText(outcome.failure),
                              Notices::red());
        co_return;
    }
    // False means that the login brought no usable folder, and its notice, if it had one, is
    // already on screen. Success is announced only while Google Drive is still the choice.
    if (!*outcome.value || values().storageService != 1)
        co_return;
    auto inform = _informConnected();
    co_await inform;
}

// The service is taken by value so that the coroutine's frame owns it through the login. The
// dialog is a reference into the caller's frame, which stays valid because the caller waits for
// this task.
QCoro::Task<bool> StorageDriveSection::_connectDrive(std::shared_ptr<GoogleDriveService> drive,
                                                     QPointer<BusyDialog>& busy) {
    auto alive = page().context().guard(this);
    auto login = drive->loginWithOutcome();
    const GoogleDriveService::LoginOutcome outcome = co_await login;
    BusyDialog::finish(busy);
    bool connected = false;
    if (!alive)
        co_return connected;
    if (const std::optional<QString> notice = outcome.notice()) {
        // Giving up is the user's own doing and is told in the default colour; other notices are
        // shown in red.
        const bool givenUp = outcome.end == GoogleDriveService::LoginEnd::cancelled;
        page().notices().show(*notice, givenUp ? Notices::defaultColor() : Notices::red());
        co_return connected;
    }
    const std::optional<GoogleDriveService::LoginResult>& result = outcome.result;
    if (!result || !result->contains(GoogleDriveService::kFolderId))
        co_return connected;
    Company::Changes changes;
    changes.googleDriveId = result->value(GoogleDriveService::kFolderId);
    changes.googleDriveToken = result->value(GoogleDriveService::kRefreshToken);
    changes.isGoogleDriveActive = true;
    changes.storageService = 1;
    const Company copy = values().company->copyWith(changes);
    auto update = page().context().call<CompanyRepository>(&CompanyRepository::updateCompany, copy);
    // A failure here leaves values() as they were and travels to the caller's settle(), which
    // reports it.
    co_await update;
    if (!alive)
        co_return connected;
    values().company = copy;
    values().storageService = 1;
    showValues();
    connected = true;
    co_return connected;
}

QCoro::Task<> StorageDriveSection::_informConnected() {
    QWidget* parent = window();
    const QString title = QStringLiteral("Account Collegato");
    const QString message = QStringLiteral("L'account Google Drive è stato collegato con successo.");
    const QString button = QStringLiteral("Ottimo");
    auto inform = NeumorphicConfirmAlert::inform(parent, title, message, button);
    co_await inform;
}
