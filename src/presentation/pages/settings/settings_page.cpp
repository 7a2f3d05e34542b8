/*
 * Builds the sections around one shared SettingsValues and fills it from the preferences, the
 * settings service and the repositories. The constructor lays out the screen with starting
 * colours; the first showEvent then starts the loads. A load writes into _values, and _showValues
 * makes the sections redraw from it. The engagement types and the company are requested only after
 * the behaviour settings have arrived, and the end of the company request, good or bad, sets
 * _loaded.
 */
#include "presentation/pages/settings/settings_page.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "data/repositories/app_version_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/settings/app_info_section.h"
#include "presentation/pages/settings/appearance_section.h"
#include "presentation/pages/settings/button_colors_section.h"
#include "presentation/pages/settings/calendar_grid_section.h"
#include "presentation/pages/settings/engagement_colors_section.h"
#include "presentation/pages/settings/settings_actions_section.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/storage_drive_section.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A failed read keeps what the page shows; the console has it.
Page::FailureNotice quietly(const QString& prefix) {
    // Starts from the quiet notice and adds only the prefix, which tells one failed load from
    // another in the output.
    Page::FailureNotice notice = Page::FailureNotice::quiet();
    notice.prefix = prefix;
    return notice;
}
} // namespace

SettingsPage::SettingsPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    // An unset flag counts as not an administrator. It has to be known before _buildScreen, which
    // decides by it which sections exist.
    _isAdmin = _employee.isAdmin.value_or(false);
    // The light colours stand in until the stored ones are read, so the colour tiles have
    // something to show while they are being built.
    for (const auto& key : ColorPreferences::colorKeys())
        _values.colors.insert(key.base, QColor::fromRgba(key.light));
    _values.accentColor = NeumorphicConstants::accentColor;
    _buildScreen();
    // Every change of the theme or the accent reloads the colours for the mode then current.
    connect(&context.theme(), &ThemeProvider::changed, this, [this] {
        // Both pointers are set in _buildScreen, which is why the connection is made after it.
        _appearance->showCurrentTheme();
        _storage->showAccent();
        run(_loadColorSettings(), Page::FailureNotice::quiet());
    });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (_started)
        return;
    // A page gets a show event every time it becomes visible; the flag is set before the loads
    // start, so returning to the page does not repeat them.
    _started = true;
    qDebug().noquote() << "Settings: company" << _employee.companyId << "creator"
                       << _employee.companyCreator.value_or(false);
    run(_loadAllSettings(), Page::FailureNotice::quiet());
    _loadAppVersions();
    run(_loadColorSettings(), Page::FailureNotice::quiet());
}

// Collects the tiles in page order: section by section as they were added, and within a section as
// it added them. The list is built anew on each call, so it also holds tiles added since the last
// one.
QList<SettingsTile*> SettingsPage::_allTiles() const {
    QList<SettingsTile*> all;
    for (const SettingsSection* section : _sections)
        all += section->tiles();
    return all;
}

// Returns the first tile whose title matches exactly, case included, or null when there is none.
// If two sections use the same title, the later tile cannot be reached this way.
SettingsTile* SettingsPage::tile(const QString& title) const {
    for (SettingsTile* each : _allTiles())
        if (each->title() == title)
            return each;
    return nullptr;
}

QStringList SettingsPage::tileTitles() const {
    QStringList titles;
    for (const SettingsTile* each : _allTiles())
        titles.append(each->title());
    return titles;
}

QStringList SettingsPage::sectionTitles() const {
    QStringList titles;
    for (const SettingsSection* section : _sections)
        titles.append(section->title());
    return titles;
}

std::unique_ptr<GoogleDriveService> SettingsPage::_makeDriveService() {
    auto config = GoogleDriveService::Config::fromInstallation();
    AppContext* appContext = &context();
    // The opener captures the context and not the page, so the drive client may outlive the page
    // but must not outlive the context.
    return std::make_unique<GoogleDriveService>(
        config, [appContext](const QUrl& url) { return appContext->urlOpener().open(url); });
}

// ---- building ----

void SettingsPage::_buildScreen() {
    // A list that scrolls down only: every tile fits the width.
    QScrollArea* scroll = new VerticalScrollArea(this);
    auto* content = new BaseColorWidget(scroll);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);

    // The sections appear on the page in the order of these _addSection calls. They share _values
    // by reference, so a change made by one is seen by the others at their next showValues.
    _appearance = new AppearanceSection(*this, _values, _isAdmin);
    _addSection(_appearance);
    if (_isAdmin) {
        // Stays null for an employee who is not an administrator, so callers of engagementColors()
        // have to check it.
        _engagementColors = new EngagementColorsSection(*this, _values, _employee);
        _addSection(_engagementColors);
    }
    _addSection(new CalendarGridSection(*this, _values));
    _addSection(new ButtonColorsSection(*this, _values));
    _addSection(new AppInfoSection(*this, _values));
    // Handed over as a function, so that the virtual _makeDriveService is resolved when the
    // section asks for a client. A direct call here, inside the constructor, would not reach an
    // override in a subclass.
    _storage = new StorageDriveSection(*this, _values, _isAdmin, [this] { return _makeDriveService(); });
    _addSection(_storage);
    auto* actions = new SettingsActionsSection(*this, _values, _employee);
    // A reset can touch values that other sections show, so the whole page is redrawn and not just
    // the actions section.
    connect(actions, &SettingsActionsSection::valuesReset, this, &SettingsPage::_showValues);
    _addSection(actions);
    for (SettingsSection* section : _sections)
        list->addWidget(section);
    // Takes the spare height when the window is taller than the sections, which would otherwise be
    // spread apart.
    list->addStretch();
    scroll->setWidget(content);

    _scaffold = new MainScaffold(context(), _employee, scroll, QStringLiteral("Impostazioni"), Icons::settings, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    // First display, from the starting values; the loads repeat it as their results come in.
    _appearance->showCurrentTheme();
    _storage->showAccent();
    _showValues();
}

void SettingsPage::_addSection(SettingsSection* section) {
    _sections.append(section);
}

void SettingsPage::_showValues() {
    for (SettingsSection* section : _sections)
        section->showValues();
}

// ---- loads ----

QCoro::Task<> SettingsPage::_loadAllSettings() {
    // The page can be destroyed while the coroutine waits, so alive is tested after the waits and
    // before a member is touched again.
    auto alive = guard();
    auto colors = _loadColorSettings();
    co_await colors;
    if (!alive)
        co_return;
    // The behaviour settings are read one after the other and shown together.
    auto timeoutRead = SettingsService::getApiTimeout();
    const qint64 timeout = co_await timeoutRead;
    auto dragRead = SettingsService::getDragAndDropEnabled();
    const bool drag = co_await dragRead;
    auto darkRead = SettingsService::getForceDarkText();
    const bool dark = co_await darkRead;
    auto pageRead = SettingsService::getDefaultPage();
    const QString firstPage = co_await pageRead;
    auto menuRead = SettingsService::getMenuType();
    const QString menuType = co_await menuRead;
    auto scrollRead = SettingsService::getAlwaysShowScrollbars();
    const bool scrollbars = co_await scrollRead;
    if (!alive)
        co_return;
    // The values are assigned only once the last read has finished. An exception from one of the
    // reads leaves the coroutine before this point, so the page never shows a mix of new and
    // earlier behaviour settings.
    _values.apiTimeout = int(timeout);
    _values.dragAndDropEnabled = drag;
    _values.forceDarkText = dark;
    _values.defaultPage = firstPage;
    _values.menuType = menuType;
    _values.engagementBackgroundOpacity = ColorPreferences::readEngagementBackgroundOpacity(context().preferences());
    _values.alwaysShowScrollbars = scrollbars;
    _showValues();
    // Neither request is awaited: both run on their own and deliver to their callbacks, in
    // whichever order the answers come.
    _loadEngagementTypes();
    _loadStorageDriveSetting();
}

QCoro::Task<> SettingsPage::_loadColorSettings() {
    PreferencesStore& store = context().preferences();
    const AppCustomTheme theme = context().theme().customTheme();
    // Removed on every load and before the colours are read, so that nothing stored earlier under
    // these two keys reaches the page.
    store.remove(QStringLiteral("defaultHeaderColor_light"));
    store.remove(QStringLiteral("defaultHeaderColor_dark"));
    for (const auto& key : ColorPreferences::colorKeys())
        _values.colors.insert(key.base, ColorPreferences::readColor(store, key.base, theme));
    _values.accentColor = NeumorphicConstants::accentColor;
    _showValues();
    co_return;
}

void SettingsPage::_loadAppVersions() {
    // The installed version is known locally and is shown at once, without waiting for the
    // repository's answer.
    _values.currentVersion = QStringLiteral("Versione ") + QCoreApplication::applicationVersion();
    _showValues();
    load(
        context().call<AppVersionRepository>(&AppVersionRepository::getLatestVersion),
        [this](const AppVersion& latest) {
            QString date = latest.versionDate;
            // The form with milliseconds is tried first, then the plain ISO form. A text that fits
            // neither is shown just as it was received.
            const QDateTime parsed = QDateTime::fromString(latest.versionDate, Qt::ISODateWithMs);
            const QDateTime parsedPlain =
                parsed.isValid() ? parsed : QDateTime::fromString(latest.versionDate, Qt::ISODate);
            if (parsedPlain.isValid())
                date = parsedPlain.toString(QStringLiteral("dd/MM/yyyy"));
            _values.latestVersion = QStringLiteral("Versione ") + latest.versionNumber + QStringLiteral(" del ") + date;
            _showValues();
        },
        quietly(QStringLiteral("Errore caricamento versione: ")),
        [this] {
            // Replaces the text on failure, so the tile reports the error and does not look as if
            // it were still loading.
            _values.latestVersion = QStringLiteral("Errore caricamento");
            _showValues();
        });
}

void SettingsPage::_loadEngagementTypes() {
    load(
        context().call<EngagementTypeRepository>(&EngagementTypeRepository::getEngagementTypesByCompany,
                                                 _employee.companyId),
        [this](QList<EngagementType> list) { _values.engagementTypes = std::move(list); },
        quietly(QStringLiteral("Errore caricamento tipologie intervento in settings: ")));
}

void SettingsPage::_loadStorageDriveSetting() {
    load(
        context().call<CompanyRepository>(&CompanyRepository::getCompanyById, _employee.companyId),
        [this](Company company) {
            // Read before the move on the next line, which leaves company without dependable
            // contents. A company with no storage service set counts as 0.
            _values.storageService = company.storageService.value_or(0);
            _values.company = std::move(company);
            _showValues();
            _loaded = true;
        },
        quietly(QStringLiteral("Errore caricamento Storage Drive setting: ")), [this] { _loaded = true; });
}
