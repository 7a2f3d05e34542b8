#pragma once

#include "core/api/read_cancelled.h"
#include "presentation/app/notices.h"
#include "presentation/app/session_guard.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>

class AppContext;
class Navigator;

// The base of every page. A page is a QWidget pushed onto the window's Navigator; it gets the AppContext in its
// constructor and does its asynchronous work through run():
//
//     class CalendarsPage : public Page {
//         Q_OBJECT
//     public:
//         CalendarsPage(AppContext& context, Employee employee);
//     private:
//         void reload() { run(_load(), FailureNotice::withPrefix("Errore caricamento: ")); }
//         QCoro::Task<> _load() {
//             auto alive = guard();                         // before the first co_await
//             auto repos = context().repositories();
//             auto calendars = repos.make<CalendarRepository>();
//             auto task = calendars.getCalendarsByCompany(_employee.companyId);
//             auto list = co_await task;
//             if (!alive)                                   // the page went away meanwhile
//                 co_return;
//             _model->setCalendars(list);
//         }
//         // Opening another page and hearing its result (none for a plain back):
//         QCoro::Task<> _edit(int id) {
//             auto alive = guard();
//             Page* editor = PageFactory::calendarEditPage(context(), _employee, id);
//             auto pushed = navigator().push(editor);
//             QVariant result = co_await pushed;
//             if (!alive) co_return;
//             if (result.toBool()) reload();
//         }
//     };
//
// guard() turns false when the page is destroyed and also when the session the page was made in ends (a logout):
// nothing a page started writes the title, the preferences or a notice for the next user.
//
// run() catches every failure (AppException or any std::exception) of the task at the page's edge and, while the
// page still exists and its session stands, shows it as a notice: the prefix followed by the failure's printed form
// ("Exception: ..."). A cancelled read (ReadCancelled: the app's way out, a logout) is not a failure: it is shown
// nowhere.
// Inside the task follow the coroutine rules: every awaited task and argument in a named local, no co_await in a
// catch block.
//
// The route name of a page is its class name (the menus name their routes with it). A page that wants to hear
// when the user comes back to it (a page or a modal dialog over it closed) calls subscribeToRouteObserver() and
// overrides uncovered().
class Page : public QWidget {
    Q_OBJECT
public:
    // How run() reports a failure.
    struct FailureNotice {
        QString prefix;
        // Drop a leading "Exception: " of the printed failure.
        bool dropExceptionPrefix = false;
        QColor color = Notices::red();
        // Print the failure on the console only.
        bool silent = false;

        // The common case: a prefix of the page's own and a colour.
        static FailureNotice withPrefix(QString prefix, QColor color = Notices::red()) {
            FailureNotice notice;
            notice.prefix = std::move(prefix);
            notice.color = color;
            return notice;
        }
        // Reads whose failure the console has and the page does without.
        static FailureNotice quiet(QString prefix = {}) {
            FailureNotice notice;
            notice.prefix = std::move(prefix);
            notice.silent = true;
            return notice;
        }
    };

    explicit Page(AppContext& context, QWidget* parent = nullptr);
    ~Page() override;

    AppContext& context() const { return *_context; }
    Navigator& navigator() const;
    Notices& notices() const;

    // The page's class name, as menus name routes.
    QString routeName() const;

    // Starts the task as this page's work (it already runs: tasks start at once) and reports its failure.
    void run(QCoro::Task<> task);
    void run(QCoro::Task<> task, FailureNotice failure);
    // Runs the task as this page's work; while the page still exists, hands its value to onValue, or shows its
    // failure as a notice (the prefix, then the failure's printed form) and then calls onFailure:
    //
    //     load(calendars.getCalendarsByCompany(companyId), [this](QList<Calendar> list) { _show(list); },
    //          QStringLiteral("Errore caricamento: "));
    template <class T, class OnValue> void load(QCoro::Task<T> task, OnValue onValue, FailureNotice failure) {
        load(std::move(task), std::move(onValue), std::move(failure), [] {});
    }
    template <class T, class OnValue> void load(QCoro::Task<T> task, OnValue onValue, QString errorPrefix) {
        load(std::move(task), std::move(onValue), FailureNotice::withPrefix(std::move(errorPrefix)), [] {});
    }
    template <class T, class OnValue, class OnFailure>
    void load(QCoro::Task<T> task, OnValue onValue, FailureNotice failure, OnFailure onFailure) {
        run(_delivered(guard(), std::move(task), std::move(onValue), std::move(onFailure)), std::move(failure));
    }

    // While the app is offline, shows the refusal (orange) and answers true: the caller does not start the write.
    bool refuseWhenOffline(const QString& refusal, std::chrono::milliseconds duration = Notices::defaultDuration);
    bool isOffline() const;

    // How many tasks given to run() have not ended yet.
    int runningTasks() const { return _running; }

    // The printed form of a failure, with a leading "Exception: " dropped when asked.
    static QString failureText(const std::exception_ptr& failure, bool dropExceptionPrefix = false);

    // Hear uncovered() from now until the page goes away (a page made before the window subscribes when shown).
    void subscribeToRouteObserver();
    void unsubscribeFromRouteObserver();

    // Called when a page pushed over this one popped, or a modal dialog shown over it closed, while subscribed.
    virtual void uncovered();

    // Whether a user's back (Escape, Alt+Left, the mouse's back button, the frame's back control) may pop this page
    // now. A page whose own back action is hidden for a while (a save runs) says no meanwhile.
    virtual bool acceptsBack() const { return true; }

    // A page whose look comes from a read it starts when made may have the window keep showing what it showed
    // before while that read runs, at most this long: the page is then painted once, whole, instead of empty first
    // and full a moment later. Answered once (the navigator asks when it first shows the page); zero for a page that
    // does not wait (the default) or that has its look already.
    std::chrono::milliseconds takeFirstLookWait();

    // True while the page exists and the session it was made in stands; take it before the first co_await. The
    // sections, sheets and dialogs of a page that await on its behalf take the page's.
    SessionGuard<Page> guard() { return SessionGuard<Page>(this, _session); }

signals:
    // Emitted after uncovered().
    void routeUncovered();
    // The page has its first look: the read it waited for ended, well or not (see takeFirstLookWait()).
    void firstLookReady();
    // A task given to run() ended (also by failure).
    void taskFinished();

protected:
    void showEvent(QShowEvent* event) override;
    // For a page whose first look comes from its first read (see takeFirstLookWait()): called when made, and
    // firstLookDone() once that read ended.
    void waitForFirstLook(std::chrono::milliseconds upTo) { _lookWait = upTo; }
    void firstLookDone();

private:
    template <class T, class OnValue, class OnFailure>
    static QCoro::Task<> _delivered(SessionGuard<Page> page, QCoro::Task<T> task, OnValue onValue,
                                    OnFailure onFailure) {
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await task;
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && page)
                onValue();
        } else {
            std::optional<T> value;
            try {
                T answer = co_await task;
                value.emplace(std::move(answer));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure && page)
                onValue(std::move(*value));
        }
        if (failure) {
            // The page's own hook first (its empty state), then run() shows the notice; a cancelled read is neither.
            if (page && !ReadCancelled::is(failure))
                onFailure();
            std::rethrow_exception(failure);
        }
    }

    static QCoro::Task<> _guarded(SessionGuard<Page> page, QCoro::Task<> task, FailureNotice failure);

    AppContext* _context;
    SessionMark _session;
    int _running = 0;
    // Asked to hear uncovered() before any window existed: subscribe once shown in one.
    bool _subscribeWhenShown = false;
    std::chrono::milliseconds _lookWait{0};
    bool _firstLook = false;
};
