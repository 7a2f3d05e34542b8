/*
 * Registers the gallery's pictures of the engagement editor, the duplicate-conflicts dialog, and
 * the list and dialog of engagement types. The page entries share one EditorWorld, reached through
 * world(), and build their page over its context for the Employee that user() makes. settled()
 * then fixes the page's size and runs the event loop until its reads are done, so that the picture
 * shows loaded data. The dialog entries take literal values and need neither the world nor a wait.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/database/database_helper.h"
#include "core/services/connectivity_service.h"
#include "core/services/image_cache_service.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/editor_seed.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <memory>

namespace {
using Json = nlohmann::ordered_json;

// The editor's world: the stand-in service in-process with the editor's seed and two engagement types, an empty
// cache and a fixed clock, so that the pages fill from real reads.
struct EditorWorld {
    // Members are built in this order and destroyed in reverse. dir comes before db and
    // imageCache, which take paths inside it, and context comes last so that it goes before the
    // services it was built on.
    TempStore dir;
    ConnectivityService connectivity{std::make_unique<FakeConnectivityMonitor>()};
    std::unique_ptr<TestDataService> service;
    DatabaseHelper db{dir.filePath("cache.db")};
    UrlOpener urlOpener{[](const QUrl&) { return false; }};
    MemoryCredentialStore credentials;
    ImageCacheService imageCache{dir.filePath("documents")};
    FixedClock clock{QDateTime(QDate(2026, 3, 16), QTime(14, 20))};
    std::unique_ptr<AppContext> context;

    EditorWorld() {
        Json seed = EditorSeed::world(EditorSeed::company(1, Json("")));
        // All three types belong to company 5, the company of user(). The third has a plain word
        // as its colour where the others have # and six hex digits, so the list is also pictured
        // with a value of that kind.
        seed["CM04"] = Json::array(
            {{{"CM04_ID", 1}, {"CM04_ID_CM01", 5}, {"CM04_DESCRIPTION", "Consegna"}, {"CM04_COLOR", "#495ab9"}},
             {{"CM04_ID", 2}, {"CM04_ID_CM01", 5}, {"CM04_DESCRIPTION", "Guasto urgente"}, {"CM04_COLOR", "#e53935"}},
             {{"CM04_ID", 3},
              {"CM04_ID_CM01", 5},
              {"CM04_DESCRIPTION", "Colore illeggibile"},
              {"CM04_COLOR", "rosso"}}});
        service = std::make_unique<TestDataService>(seed);
        service->installSettings();
        AppContext::Services s = Gallery::services(db, connectivity, clock, urlOpener, credentials, imageCache);
        s.installation = service->installationSettings();
        context = std::make_unique<AppContext>(std::move(s));
    }
};

// The reference stays good until the application object is destroyed: shared() then deletes the
// world from a post routine.
AppContext& world() {
    EditorWorld& w = Gallery::shared<EditorWorld>();
    // Other entries start services of their own; the clients follow the process-wide settings. The frame shows the
    // real menus whichever entries ran before.
    w.service->installSettings();
    MenuModel::installMenus();
    return *w.context;
}

Employee user(bool admin) {
    Employee e;
    e.id = 1;
    e.companyId = 5;
    e.name = QStringLiteral("Anna");
    e.surname = QStringLiteral("Admin");
    e.isAdmin = admin;
    return e;
}

// A template because runningTasks() is called on the concrete page type. After five seconds the
// page is returned as it stands, with no error, so a stuck read shows up only in the picture.
template <class P> QWidget* settled(P* page, int width, int height) {
    page->setFixedSize(width, height);
    QElapsedTimer timer;
    timer.start();
    // The 20 is the most milliseconds one pass may take, not a pause: with nothing pending it
    // returns at once and the tasks are counted again.
    while (page->runningTasks() > 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // One more pass for what the last task posted as it finished.
    QCoreApplication::processEvents();
    return page;
}

// An id without a value stands for a new engagement. The page has no parent when it is returned;
// the gallery's backdrop adopts it.
QWidget* editor(std::optional<int> id, bool admin, int width, int height) {
    auto* page = new EngagementEditPage(world(), user(admin), id);
    return settled(page, width, height);
}
} // namespace

GALLERY_ENTRY(EngagementEditPage_new_wide) {
    return editor(std::nullopt, true, 1100, 820);
}

GALLERY_ENTRY(EngagementEditPage_edit_wide) {
    return editor(100, true, 1100, 820);
}

GALLERY_ENTRY(EngagementEditPage_edit_narrow) {
    return editor(100, true, 480, 1000);
}

GALLERY_ENTRY(EngagementEditPage_readonly_wide) {
    return editor(100, false, 1100, 820);
}

GALLERY_ENTRY(EngagementEditPage_readonly_narrow) {
    return editor(100, false, 480, 1000);
}

// The editor at the widths of the layout checks: one column, two columns in the narrow range, two wide.
GALLERY_ENTRY(EngagementEditPage_450) {
    return editor(100, true, 450, 900);
}

GALLERY_ENTRY(EngagementEditPage_800) {
    return editor(100, true, 800, 760);
}

GALLERY_ENTRY(EngagementEditPage_1200) {
    return editor(100, true, 1200, 760);
}

GALLERY_ENTRY(DuplicateConflictsDialog) {
    // In both conflict entries the last argument equals the sum of the days' last numbers: 1 + 1 =
    // 2 here, 0 in the next entry.
    QList<DuplicateConflictsDialog::Day> days{{QDate(2026, 3, 18), 2, 1}, {QDate(2026, 3, 20), 0, 1}};
    return new DuplicateConflictsDialog(days, 2);
}

GALLERY_ENTRY(DuplicateConflictsDialog_allBusy) {
    QList<DuplicateConflictsDialog::Day> days{{QDate(2026, 3, 18), 1, 0}};
    return new DuplicateConflictsDialog(days, 0);
}

GALLERY_ENTRY(EngagementTypeListPage) {
    // world() is evaluated before the page's constructor runs, so the service's settings are in
    // place before the page can read anything.
    return settled(new EngagementTypeListPage(world(), user(true)), 900, 600);
}

GALLERY_ENTRY(EngagementTypeListPage_denied) {
    return settled(new EngagementTypeListPage(world(), user(false)), 600, 400);
}

GALLERY_ENTRY(EngagementTypeEditDialog) {
    EngagementType type;
    type.id = 1;
    type.description = QStringLiteral("Consegna");
    // The colour is 0xAARRGGBB, the opaque form of the #495ab9 that the seed gives the same type.
    // The callback answers true without calling a service.
    auto* dialog = new EngagementTypeEditDialog(
        type, QColor::fromRgba(0xFF495AB9), [](QString, QColor) -> QCoro::Task<bool> { co_return true; }, std::nullopt,
        std::nullopt);
    return dialog;
}
