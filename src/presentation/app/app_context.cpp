/*
 * Checks the services a context is built with, ends its tasks before they go, and gives access to
 * the window's parts. The window accessors all pass through window(), which throws while no window
 * is attached.
 */
#include "presentation/app/app_context.h"

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "presentation/main_window.h"

#include <stdexcept>

AppContext::AppContext(Services services) : _services(std::move(services)) {
    // The font and image loaders are not checked here; they have defaults.
    if (!_services.database || !_services.connectivity || !_services.theme || !_services.preferences ||
        !_services.clock || !_services.urlOpener || !_services.credentials || !_services.imageCache)
        throw std::invalid_argument("AppContext: every service must be given");
}

AppContext::~AppContext() {
    endTasks();
}

void AppContext::endTasks() {
    // Held in a local so that it lasts through the wait below.
    const ApiClient::ReadCancellation cancelled;
    DatabaseHelper* database = _services.database;
    _tasks.waitForAll([database] { return database->idle() && ApiClient::exchangesInFlight() == 0; });
}

void AppContext::cancelReads() {
    ApiClient::cancelReadsInFlight();
}

void AppContext::clearSession() {
    _employee.reset();
    _company.reset();
    // Marks share this counter: one taken at 0 no longer matches once it is 1.
    ++*_sessionNumber;
}

MainWindow& AppContext::window() const {
    if (!_window)
        throw std::logic_error("AppContext: no window");
    return *_window;
}

Navigator& AppContext::navigator() const {
    return window().navigator();
}
Notices& AppContext::notices() const {
    return window().notices();
}
RouteObserver& AppContext::routeObserver() const {
    return window().routeObserver();
}
