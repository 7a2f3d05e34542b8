#pragma once

#include "presentation/app/app_context.h"

// The services of a test's context, each one the fixture's own; the installation settings are the caller's to add.
inline AppContext::Services contextServices(DatabaseHelper& database, ConnectivityService& connectivity,
                                            ThemeProvider& theme, PreferencesStore& preferences, Clock& clock,
                                            UrlOpener& urlOpener, CredentialStore& credentials,
                                            ImageCacheService& imageCache) {
    AppContext::Services services;
    services.database = &database;
    services.connectivity = &connectivity;
    services.theme = &theme;
    services.preferences = &preferences;
    services.clock = &clock;
    services.urlOpener = &urlOpener;
    services.credentials = &credentials;
    services.imageCache = &imageCache;
    return services;
}
