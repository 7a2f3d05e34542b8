#pragma once

#include "core/database/database_helper.h"
#include "core/services/image_cache_service.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/url_opener.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <functional>
#include <memory>

namespace Gallery {

// A context's services over the gallery's own theme and preferences, and the installation of no service.
AppContext::Services services(DatabaseHelper& db, ConnectivityService& connectivity, Clock& clock, UrlOpener& urlOpener,
                              CredentialStore& credentials, ImageCacheService& imageCache);

// The world of the entries of one file that photograph pages: the stand-in service with the file's seed (its
// settings installed), a cache, an online connectivity and a context reading `clock`, which is not made the
// process-wide one. Each file makes its world on first use and leaves it to the process's end, as the pages it
// photographed may still use it; its folders go when the process exits.
struct World {
    // urlsOpen: what the opener answers; it never hands an address to the system.
    World(const nlohmann::ordered_json& seed, Clock& clock, bool urlsOpen = false);

    TempStore dir;
    FakeConnectivity connectivity;
    TestDataService service;
    DatabaseHelper db;
    UrlOpener urlOpener;
    MemoryCredentialStore credentials;
    ImageCacheService imageCache;
    std::unique_ptr<AppContext> context;
};

// Removes `folder` and what it holds when the process exits: the folders of what is left to the process's end.
void removeAtExit(const QString& folder);

// Runs the event loop until done() holds (ten seconds at the most), then once more for what that posted.
void settle(const std::function<bool()>& done);

} // namespace Gallery
