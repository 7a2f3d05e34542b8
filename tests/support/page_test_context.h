#pragma once

#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "core/services/image_cache_service.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/url_opener.h"
#include "presentation/main_window.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QList>

#include <QUrl>
#include <functional>

#include <memory>

// A URL opener that hands nothing to the system: it records what it was given (after the scheme check) and
// answers `answer`.
class RecordingUrlOpener : public UrlOpener {
public:
    RecordingUrlOpener()
        : UrlOpener([this](const QUrl& url) {
              opened.append(url);
              return answer;
          }) {}
    QList<QUrl> opened;
    bool answer = true;
};

// The world of a page test: the stand-in data service in-process over real HTTP (with the seed), a cache file,
// preferences and a documents folder in a temporary folder, connectivity on a fake monitor, a fixed clock, a
// recording URL opener, an in-memory credential store, no public-IP echo, a theme provider, and a MainWindow
// (offscreen, 1200 x 800) to push pages into. Process-wide instances point at these for the context's life. Animations
// and the theme cross-fade are off; requests time out after 2 seconds.
//
//     PageTestContext t(seed);
//     t.show(PageFactory::homePage(t.context, employee));
//     QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentPage()->routeName(), QString("HomePage"), 30000);
//     QCOMPARE(t.notices().historyTexts(), QStringList{...});
class PageTestContext {
public:
    explicit PageTestContext(const nlohmann::ordered_json& seed = nlohmann::ordered_json::object());
    ~PageTestContext();
    PageTestContext(const PageTestContext&) = delete;
    PageTestContext& operator=(const PageTestContext&) = delete;

    // Puts the page alone on the stack and shows the window.
    void show(Page* page);
    Navigator& navigator() { return window->navigator(); }
    Notices& notices() { return window->notices(); }
    Page* currentPage() { return window->navigator().currentPage(); }
    // Changes the installation settings of the context and the process-wide ones alike.
    void changeInstallation(const std::function<void(InstallationSettings&)>& change);

    TempStore dir;
    PreferencesStore prefs;
    FakeConnectivity connectivity;
    TestDataService service;
    DatabaseHelper db;
    std::shared_ptr<FixedClock> clock;
    RecordingUrlOpener urlOpener;
    MemoryCredentialStore credentials;
    ImageCacheService imageCache;
    ThemeProvider theme;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<MainWindow> window;
};
