/*
 * Shows the installed and the latest version and links to the product's web pages, whose addresses
 * are all built from the installation's web site.
 */
#include "presentation/pages/settings/app_info_section.h"

#include "presentation/app/app_context.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/settings_values.h"

#include <QLabel>
#include <QUrl>

namespace {

const QColor updateRed = QColor::fromRgba(0xFFF44336);
} // namespace

AppInfoSection::AppInfoSection(Page& page, SettingsValues& values, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Info App"), parent) {
    const QString site = page.context().installation().productWebSite;
    _installed = addTile(Icons::info, QStringLiteral("Versione Installata"), values.currentVersion);
    _addLink(Icons::language, QStringLiteral("Sito Web"), site, site);
    _addLink(Icons::download, QStringLiteral("Versione Scaricabile"), values.latestVersion,
             site + QStringLiteral("/download/"));
    // _addLink() returns nothing, so the tile is fetched as the last one added. Another link
    // placed in between would get the update colour instead.
    _latest = tiles().last();
    _addLink(Icons::verified_user, QStringLiteral("Privacy Policy"), site + QStringLiteral("/privacy/"),
             site + QStringLiteral("/privacy/"));
    _addLink(Icons::description, QStringLiteral("Termini e Condizioni"),
             site + QStringLiteral("/termini-e-condizioni/"), site + QStringLiteral("/termini-e-condizioni/"));
}

void AppInfoSection::_addLink(IconData icon, const QString& title, const QString& subtitle, const QString& address) {
    // The lambda keeps its own copy of the address, because the click comes long after the
    // constructor's strings are gone.
    addTile(icon, title, subtitle, std::nullopt, std::nullopt, iconLabel(Icons::open_in_new, 22, nullptr),
            [this, address] { _launchURL(address); });
}

void AppInfoSection::showValues() {
    SettingsSection::showValues();
    _installed->setSubtitle(values().currentVersion);
    const bool update = SettingsRules::isUpdateAvailable(values().currentVersion, values().latestVersion);
    // Red marks an available update; otherwise no colour is passed, so an earlier red does not
    // stay.
    _latest->setSubtitle(values().latestVersion, update ? std::optional<QColor>(updateRed) : std::nullopt);
}

void AppInfoSection::_launchURL(const QString& address) {
    const QUrl url(address);
    // A link that cannot be opened is reported with its address, which the user can still read.
    if (!page().context().urlOpener().open(url))
        page().notices().show(QStringLiteral("Impossibile aprire il link: ") + url.toString());
}
