#pragma once

#include "core/services/installation_settings.h"
#include "core/utils/task_registry.h"
#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/repositories/repositories.h"
#include "presentation/app/session_guard.h"
#include "presentation/main_window.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/widgets/controls/network_image_loader.h"

#include <QPointer>

#include <memory>
#include <optional>

class Clock;
class ConnectivityService;
class CredentialStore;
class DatabaseHelper;
class ImageCacheService;
class MainWindow;
class Navigator;
class Notices;
class PreferencesStore;
class RouteObserver;
class ThemeProvider;
class UrlOpener;

// What every page is handed in its constructor: the session and the app's services. A page reaches for nothing
// process-wide; it asks its context. (SettingsService reads the same preferences store, preferences().)
//
//     class VehicleListPage : public Page {
//     public:
//         VehicleListPage(AppContext& context, Employee employee) : Page(context), _employee(std::move(employee)) {}
//     };
//
// main builds one over the process-wide services; tests build one over the in-process data service and fakes
// (tests/support/page_test_context.h). The window parts (navigator, notices, route observer) exist once a
// MainWindow was made over the context.
class AppContext {
public:
    struct Services {
        DatabaseHelper* database = nullptr;
        ConnectivityService* connectivity = nullptr;
        ThemeProvider* theme = nullptr;
        PreferencesStore* preferences = nullptr;
        Clock* clock = nullptr;
        UrlOpener* urlOpener = nullptr;
        CredentialStore* credentials = nullptr;
        ImageCacheService* imageCache = nullptr;
        // The fonts the PDF exports embed: read once for the whole run, so every context shares the one set.
        PdfFontLoader* pdfFonts = &PdfFontLoader::instance();
        // The pictures of the lists, fetched once for the whole run.
        NetworkImageLoader* imageLoader = &NetworkImageLoader::instance();
        InstallationSettings installation;
    };

    explicit AppContext(Services services);
    // Ends the tasks still running first (endTasks).
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The session: the logged-in operator and the company, set by the login and registration.
    const std::optional<Employee>& employee() const { return _employee; }
    const std::optional<Company>& company() const { return _company; }
    void setEmployee(Employee employee) { _employee = std::move(employee); }
    void setCompany(Company company) { _company = std::move(company); }
    // Ends the session (the logout, the account's deletion): every mark taken before turns false.
    void clearSession();
    // The session standing now; see SessionMark. guard() pairs it with the object whose work asks it.
    SessionMark sessionMark() const { return SessionMark(_sessionNumber, *_sessionNumber); }
    template <class T> SessionGuard<T> guard(T* object) const { return SessionGuard<T>(object, sessionMark()); }

    DatabaseHelper& database() const { return *_services.database; }
    ConnectivityService& connectivity() const { return *_services.connectivity; }
    ThemeProvider& theme() const { return *_services.theme; }
    PreferencesStore& preferences() const { return *_services.preferences; }
    Clock& clock() const { return *_services.clock; }
    UrlOpener& urlOpener() const { return *_services.urlOpener; }
    CredentialStore& credentials() const { return *_services.credentials; }
    ImageCacheService& imageCache() const { return *_services.imageCache; }
    PdfFontLoader& pdfFonts() const { return *_services.pdfFonts; }
    NetworkImageLoader& imageLoader() const { return *_services.imageLoader; }
    const InstallationSettings& installation() const { return _services.installation; }
    // Tests point the context at their own outside services.
    void setInstallation(InstallationSettings settings) { _services.installation = std::move(settings); }

    // A fresh ApiClient for one operation and a maker of its repositories.
    Repositories repositories() const { return Repositories(*_services.database); }
    // One repository call over its own repositories: context().call<CalendarRepository>(&CalendarRepository::
    // getCalendarsByCompany, companyId). The task keeps what it needs; it may be handed on.
    template <class Repository, class Method, class... Args> auto call(Method method, Args... args) const {
        return Repositories::call<Repository>(*_services.database, method, std::move(args)...);
    }

    // The work that outlives its caller: pages, sheets and menus start their tasks here (Page::run does), so that
    // they end before the services they use go.
    TaskRegistry& tasks() { return _tasks; }
    // Cancels the reads still under way and refuses new ones (they fail with ReadCancelled: no cache fallback, no
    // notice), then runs the event loop until every task started here has ended and the cache owes no task an
    // answer; writes are waited out. The owner calls it before it destroys the cache or any service a task uses: at
    // quit, at a test's end.
    void endTasks();
    // Cancels the reads under way now (ReadCancelled), leaving later ones alone: the session's reads end with it
    // when the app goes back to the login page (a logout, the account's or the company's deletion), so that the
    // pages that go answer none of them from the cache.
    void cancelReads();

    // The window's parts; the window must exist.
    MainWindow& window() const;
    Navigator& navigator() const;
    Notices& notices() const;
    RouteObserver& routeObserver() const;
    bool hasWindow() const { return !_window.isNull(); }

private:
    friend class MainWindow;
    void attachWindow(MainWindow* window) { _window = window; }

    Services _services;
    std::optional<Employee> _employee;
    std::optional<Company> _company;
    std::shared_ptr<quint64> _sessionNumber = std::make_shared<quint64>(0);
    QPointer<MainWindow> _window;
    TaskRegistry _tasks;
};
