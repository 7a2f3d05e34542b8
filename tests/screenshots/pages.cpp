/*
 * Pictures whole pages as PageFactory builds them, with the connection shown as up or down. Each
 * entry asks world() for the shared context, which sets the offline flag on the way, then passes
 * it to the factory and fixes the page's size. The login and registration entries also fill in
 * some fields first, so that the pictures show text in them.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/database/database_helper.h"
#include "core/services/connectivity_service.h"
#include "core/services/image_cache_service.h"
#include "core/services/installation_settings.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/login/login_page.h"
#include "presentation/pages/login/registration_page.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"

#include <QLineEdit>

#include <memory>

namespace {
// The pages' world for the gallery: the gallery's theme and preferences, an empty cache, nothing remembered, and
// a connectivity whose logical flag each entry sets.
struct GalleryWorld {
    // Members are built in this order and destroyed in reverse. The directory comes first because
    // the database and the image cache take paths inside it; the context comes last because it is
    // made from the others.
    TempStore dir;
    ConnectivityService connectivity{std::make_unique<FakeConnectivityMonitor>()};
    DatabaseHelper db{dir.filePath("cache.db")};
    UrlOpener urlOpener{[](const QUrl&) { return false; }};
    MemoryCredentialStore credentials;
    ImageCacheService imageCache{dir.filePath("documents")};
    std::unique_ptr<AppContext> context;

    GalleryWorld() {
        context = std::make_unique<AppContext>(
            Gallery::services(db, connectivity, Clock::instance(), urlOpener, credentials, imageCache));
    }
};

AppContext& world(bool offline) {
    GalleryWorld& w = Gallery::shared<GalleryWorld>();
    // Set on each call, since the world is shared and would otherwise keep the flag of the entry
    // before.
    w.connectivity.setLogicalOffline(offline);
    return *w.context;
}

Employee administrator() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.name = QStringLiteral("Anna");
    e.surname = QStringLiteral("Verdi");
    e.isAdmin = true;
    return e;
}

QWidget* sized(QWidget* page, int width, int height) {
    page->setFixedSize(width, height);
    return page;
}
} // namespace

GALLERY_ENTRY(LoginPage) {
    // static_cast checks nothing at run time, so the factory must really build a LoginPage here;
    // the same goes for the registration page below.
    auto* page = static_cast<LoginPage*>(PageFactory::loginPage(world(false)));
    page->phoneField()->setText(QStringLiteral("333 111 2222"));
    page->passwordField()->setText(QStringLiteral("segreto"));
    return sized(page, 720, 820);
}

GALLERY_ENTRY(LoginPage_offline) {
    return sized(PageFactory::loginPage(world(true)), 480, 820);
}

GALLERY_ENTRY(RegistrationPage) {
    auto* page = static_cast<RegistrationPage*>(PageFactory::registrationPage(world(false)));
    page->companyNameField()->setText(QStringLiteral("Trasporti Verdi"));
    page->surnameField()->setText(QStringLiteral("Verdi"));
    page->nameField()->setText(QStringLiteral("Anna"));
    return sized(page, 720, 900);
}

GALLERY_ENTRY(MainScaffold_wide_offline) {
    return sized(PageFactory::homePage(world(true), administrator()), 1000, 600);
}

GALLERY_ENTRY(MainScaffold_narrow_offline) {
    return sized(PageFactory::vehicleCalendarPage(world(true), administrator()), 480, 600);
}
