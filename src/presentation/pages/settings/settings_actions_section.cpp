/*
 * Resets the settings to their defaults and deletes the user's account or company. A reset clears
 * or rewrites the stored settings first, then updates the shared SettingsValues and emits
 * valuesReset() so the sections can redraw. A deletion passes the offline check, for an account
 * also the check for another administrator, and then a typed code before anything is removed. Once
 * the record is gone, the remembered login is cleared and the login page replaces all others. Each
 * step can outlast the section, so a guard is tested before members are used after a wait.
 */
#include "presentation/pages/settings/settings_actions_section.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "data/company_writer.h"
#include "data/employee_writer.h"
#include "data/repositories/employee_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>

namespace {

const QColor orange = QColor::fromRgba(0xFFFF9800);
const QColor red = QColor::fromRgba(0xFFF44336);
const QColor lastAdminColor = QColor::fromRgba(0xFFFD6328);

const QString lastLoggedInNumberKey = QStringLiteral("last_logged_in_number");
const QString lastUsedCompanyIdKey = QStringLiteral("last_used_company_id");

// The company or the user's own account marked deleted through its writer; the failure as the user reads it, none
// when it went.
QCoro::Task<std::optional<QString>> removeRecord(Repositories repos, bool company, Employee user) {
    // Both branches leave their failure here, so it is turned into text in one place. The
    // repositories and the user came in by value and stay valid across the waits.
    std::exception_ptr failure;
    if (company) {
        // The writer lives in the coroutine's frame until this block ends, so it outlasts the wait
        // on its own task.
        CompanyWriter companies(repos.api(), repos.database());
        const int companyId = user.companyId;
        auto removing = companies.deleteCompany(companyId);
        const CompanyChange removed = co_await removing;
        failure = removed.failure;
    } else {
        EmployeeWriter employees(repos.api(), repos.database());
        auto removing = employees.softDelete(user);
        const EmployeeWriter::Result removed = co_await removing;
        failure = removed.failure;
    }
    std::optional<QString> failed;
    if (failure)
        failed = Page::failureText(failure);
    co_return failed;
}

// The remembered login goes whatever else fails: the console has why a key stayed.
void forget(PreferencesStore& store, const QString& key) {
    // An exception must not leave this function: the caller still has the rest of the login to
    // clear and the login page to open after a record that is already deleted.
    try {
        store.remove(key);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Errore rimozione login ricordato:" << error.what();
    }
}
} // namespace

SettingsActionsSection::SettingsActionsSection(Page& page, SettingsValues& values, Employee employee, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Azioni"), parent), _employee(std::move(employee)) {
    addTile(Icons::restore, QStringLiteral("Ripristina impostazioni"),
            QStringLiteral("Ripristina tutti i colori ai valori predefiniti."), orange, std::nullopt, nullptr,
            [this] { this->page().run(_showResetConfirmationDialog(), Page::FailureNotice::quiet()); });
    // With a company id of 1 or less the section ends here and offers no deletion at all, only the
    // reset.
    if (_employee.companyId <= 1)
        return;
    // One of the two tiles is added, never both: the creator can delete only the company from
    // here, everyone else only the own account. A missing creator flag counts as false.
    if (_employee.companyCreator.value_or(false))
        addTile(Icons::warning, QStringLiteral("Elimina Azienda"),
                QStringLiteral("Elimina definitivamente l'azienda e tutti i suoi dati."), red, red, nullptr,
                [this] { this->page().run(_deleteAccountOrCompany(true)); });
    else
        addTile(Icons::person_off, QStringLiteral("Elimina Account"),
                QStringLiteral("Elimina definitivamente il tuo account."), red, red, nullptr,
                [this] { this->page().run(_deleteAccountOrCompany(false)); });
}

QCoro::Task<> SettingsActionsSection::_showResetConfirmationDialog() {
    auto alive = page().context().guard(this);
    NeumorphicConfirmAlert::Options options = NeumorphicConfirmAlert::question(
        QStringLiteral("Ripristina Impostazioni"),
        QStringLiteral("Vuoi ripristinare i colori di default? L'azione è irreversibile."),
        QStringLiteral("Ripristina"), Icons::restore);
    options.confirmTextColor = orange;
    // The cancel button takes the user's current colour for such buttons, read before any reset
    // changes it.
    options.cancelTextColor = values().colors.value(ColorPreferences::btnTextColorCancel);
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    // A dialog closed without an answer counts as a no. The guard comes first, since the reset
    // below is a member call.
    if (!alive || !answer.value_or(false))
        co_return;
    auto reset = _resetToDefaults();
    co_await reset;
}

QCoro::Task<> SettingsActionsSection::_resetToDefaults() {
    auto alive = page().context().guard(this);
    // The references are fetched before the first wait. The writes below use only them and static
    // calls, so the reset runs to its end even if the section closes meanwhile.
    AppContext& context = page().context();
    PreferencesStore& store = context.preferences();
    ThemeProvider& theme = context.theme();
    // The theme is read once, so the keys removed and the defaults shown later belong to the same
    // theme even if the user switches during the waits.
    const AppCustomTheme current = theme.customTheme();
    const bool dark = AppCustomThemes::isDark(current);
    store.remove(ColorPreferences::customAccentColor);
    const QColor accent = QColor::fromRgba(ColorPreferences::defaultAccentColor);
    NeumorphicConstants::accentColor = accent;
    theme.updateAccentColor(accent);
    // Only the current theme's colours are removed; those stored under other themes' keys stay.
    for (const auto& key : ColorPreferences::colorKeys())
        store.remove(ColorPreferences::key(key.base, current));
    // Each write is awaited before the next starts. The literals from here on are repeated in the
    // shown values below, so a changed default has to be changed in both places.
    auto timeout = SettingsService::setApiTimeout(15);
    co_await timeout;
    auto drag = SettingsService::setDragAndDropEnabled(true);
    co_await drag;
    auto darkText = SettingsService::setForceDarkText(false);
    co_await darkText;
    const QString dashboard = QStringLiteral("dashboard");
    auto firstPage = SettingsService::setDefaultPage(dashboard);
    co_await firstPage;
    const QString standard = QStringLiteral("standard");
    auto menuType = SettingsService::setMenuType(standard);
    co_await menuType;
    // The three holiday choices are only stored; the shown values below have no counterpart set
    // for them.
    auto saturday = SettingsService::setHolidayShowSaturday(true);
    co_await saturday;
    auto sunday = SettingsService::setHolidayShowSunday(true);
    co_await sunday;
    auto easter = SettingsService::setHolidayShowEaster(true);
    co_await easter;
    store.remove(ColorPreferences::engagementBackgroundOpacity);
    auto scrollbars = SettingsService::setAlwaysShowScrollbars(false);
    co_await scrollbars;
    // Everything stored is already reset at this point. What follows touches the section and its
    // page, which may be gone.
    if (!alive)
        co_return;
    SettingsValues& shown = values();
    // Shows the defaults that now apply in place of the removed keys, the dark or the light
    // variant by the theme read at the start.
    for (const auto& key : ColorPreferences::colorKeys())
        shown.colors.insert(key.base, QColor::fromRgba(dark ? key.dark : key.light));
    shown.accentColor = accent;
    shown.apiTimeout = 15;
    shown.dragAndDropEnabled = true;
    shown.forceDarkText = false;
    shown.defaultPage = dashboard;
    shown.menuType = standard;
    shown.engagementBackgroundOpacity = ColorPreferences::defaultEngagementBackgroundOpacity;
    shown.alwaysShowScrollbars = false;
    // Emitted after the last value is set, so that a section redrawing in response reads no old
    // one.
    emit valuesReset();
    page().notices().show(QStringLiteral("Tutte le impostazioni sono state ripristinate."), Notices::green());
}

QCoro::Task<bool> SettingsActionsSection::_mayLeave() {
    auto alive = page().context().guard(this);
    bool mayLeave = true;
    // Someone who is not an administrator may go without the list being read.
    if (!_employee.isAdmin.value_or(false))
        co_return mayLeave;
    // Copied before the wait, because _employee is gone if the section closes while the list is
    // read.
    const int companyId = _employee.companyId;
    const int employeeId = _employee.id;
    auto repos = page().context().repositories();
    auto employees = repos.make<EmployeeRepository>();
    auto read = employees.getEmployeesByCompany(companyId);
    const QList<Employee> list = co_await read;
    // Another person must be administrator, active and not deleted, and a missing flag counts as
    // false. With this user and one inactive administrator in the list nobody matches, so the
    // answer is no; an empty list gives no as well.
    mayLeave = std::any_of(list.begin(), list.end(), [employeeId](const Employee& e) {
        return e.id != employeeId && e.isAdmin.value_or(false) && e.isActive.value_or(false) &&
               !e.isDeleted.value_or(false);
    });
    // The answer is returned either way, but the notice needs a page that still exists.
    if (alive && !mayLeave)
        page().notices().show(QStringLiteral("Non è possibile eliminare l'ultimo amministratore."), lastAdminColor);
    co_return mayLeave;
}

QCoro::Task<> SettingsActionsSection::_deleteAccountOrCompany(bool company) {
    auto alive = page().context().guard(this);
    if (page().refuseWhenOffline(company ? QStringLiteral("Sei offline. Impossibile eliminare l'azienda.")
                                         : QStringLiteral("Sei offline. Impossibile eliminare l'account.")))
        co_return;
    // Asked before the code dialog, so that nobody types a code for a deletion that would be
    // refused. A read that throws also ends the flow here, with nothing deleted.
    if (!company) {
        // The last administrator of the company may not go.
        auto asked = _mayLeave();
        const bool mayLeave = co_await asked;
        if (!alive || !mayLeave)
            co_return;
    }
    NeumorphicConfirmCode::Options options;
    options.title = company ? QStringLiteral("Elimina Azienda") : QStringLiteral("Elimina Account");
    options.message =
        company ? QStringLiteral("ATTENZIONE: L'azienda verrà eliminata. Di conseguenza tutti i dati relativi "
                                 "all'azienda saranno eliminati definitivamente.\nQuesta azione è irreversibile.")
                : QStringLiteral("ATTENZIONE: Il tuo account verrà eliminato definitivamente.\nQuesta azione è "
                                 "irreversibile.");
    options.confirmColor = red;
    options.codeLength = 5;
    // Nothing is done in the callback: the flow goes on from the awaited answer below.
    options.onConfirm = [] {};
    QWidget* parent = window();
    auto ask = NeumorphicConfirmCode::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    if (!alive || !answer.value_or(false))
        co_return;

    QPointer<BusyDialog> busy = BusyDialog::open(&page());
    AppContext& context = page().context();
    // The user is copied and the context referenced before the deletion starts. After it the
    // section may no longer exist, and only these, the parameter and other locals may be used
    // without the guard.
    const Employee user = _employee;
    auto remove = removeRecord(context.repositories(), company, user);
    const std::optional<QString> failure = co_await remove;
    // The ring closes before the notice, also when the section is gone. The session and the
    // remembered login stay untouched, so the user can go on working or try again.
    if (failure) {
        BusyDialog::finish(busy);
        if (!alive)
            co_return;
        page().notices().show(QStringLiteral("Errore durante l'eliminazione: ") + *failure, Notices::red());
        co_return;
    }
    // The record is gone: forget the remembered login whatever happens to the page.
    forget(context.preferences(), lastLoggedInNumberKey);
    const QString passwordKey = CredentialStore::savedPasswordKey;
    auto forgetPassword = context.credentials().remove(passwordKey);
    co_await forgetPassword;
    forget(context.preferences(), lastUsedCompanyIdKey);
    // The window's title named the company of the session that ends here.
    std::optional<QString> noName;
    auto titled = WindowPersistence::updateTitleWithCompany(noName);
    co_await titled;
    BusyDialog::finish(busy);
    // The session belongs to a deleted record: the login page follows also when this page was closed meanwhile.
    if (!context.hasWindow())
        co_return;
    const QString done =
        company ? QStringLiteral("Azienda eliminata con successo.") : QStringLiteral("Account eliminato con successo.");
    // Pending reads are cancelled before the session is cleared, and the session is cleared before
    // the login page is built.
    context.cancelReads();
    context.clearSession();
    context.navigator().replaceAll(PageFactory::loginPage(context));
    // Shown through the context, because the pages that were open have just been replaced, this
    // section's page among them.
    context.notices().show(done);
}
