/*
 * Runs a page's asynchronous work and ties it to the page's life and session. run() counts the
 * task and hands it to the context wrapped in _guarded(), which awaits it, takes the count back,
 * reports a failure and emits taskFinished(). Around the window, a subscription to the route
 * observer waits for a show when no window exists yet, and the wait for the first look is given
 * out once.
 */
#include "presentation/app/page.h"

#include "core/api/app_exception.h"
#include "core/services/connectivity_service.h"
#include "presentation/app/app_context.h"
#include "presentation/app/route_observer.h"

#include <QDebug>

#include <utility>

Page::Page(AppContext& context, QWidget* parent)
    : QWidget(parent), _context(&context), _session(context.sessionMark()) {
    setAutoFillBackground(true);
}

Page::~Page() {
    if (_context->hasWindow())
        _context->routeObserver().unsubscribe(this);
}

Navigator& Page::navigator() const {
    return _context->navigator();
}
Notices& Page::notices() const {
    return _context->notices();
}

QString Page::routeName() const {
    return QString::fromLatin1(metaObject()->className());
}

void Page::run(QCoro::Task<> task) {
    run(std::move(task), FailureNotice());
}

void Page::run(QCoro::Task<> task, FailureNotice failure) {
    // Counted before _guarded() is called: tasks start at once, so one that ends without
    // suspending takes the count down inside the next statement.
    ++_running;
    // The context's tasks end before its services go, whether or not this page is still there.
    _context->tasks().start(_guarded(guard(), std::move(task), std::move(failure)));
}

bool Page::isOffline() const {
    return _context->connectivity().isOffline();
}

bool Page::refuseWhenOffline(const QString& refusal, std::chrono::milliseconds duration) {
    if (!isOffline())
        return false;
    qInfo().noquote() << routeName() + QStringLiteral(": ") + refusal.trimmed();
    if (_context->hasWindow())
        notices().show(refusal, Notices::orange(), duration);
    return true;
}

QString Page::failureText(const std::exception_ptr& failure, bool dropExceptionPrefix) {
    QString text = AppException::describe(failure);
    static const QString prefix = QStringLiteral("Exception: ");
    if (dropExceptionPrefix && text.startsWith(prefix))
        text = text.mid(prefix.size());
    return text;
}

QCoro::Task<> Page::_guarded(SessionGuard<Page> page, QCoro::Task<> task, FailureNotice failure) {
    std::exception_ptr error;
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    // Only the page's existence counts here: after a logout the guard is false, yet a page that
    // still lives must have its count taken down.
    if (!page.objectExists())
        co_return;
    --page->_running;
    // A cancelled read is the owner's own doing (the way out, a logout): nothing went wrong, so nothing is said.
    if (error && !ReadCancelled::is(error)) {
        const QString text = failure.prefix + failureText(error, failure.dropExceptionPrefix);
        qInfo().noquote() << page->routeName() + QStringLiteral(": ") + text;
        // A failure that outlived its user's session is the console's only.
        if (!failure.silent && page && page->_context->hasWindow())
            page->notices().show(text, failure.color);
    }
    // Last, as a slot may delete the page; runningTasks() no longer counts this task by then.
    emit page->taskFinished();
}

void Page::subscribeToRouteObserver() {
    _subscribeWhenShown = !_context->hasWindow();
    if (!_subscribeWhenShown)
        _context->routeObserver().subscribe(this);
}

void Page::unsubscribeFromRouteObserver() {
    _subscribeWhenShown = false;
    if (_context->hasWindow())
        _context->routeObserver().unsubscribe(this);
}

void Page::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // subscribeToRouteObserver() clears the flag, so later shows do not subscribe again.
    if (_subscribeWhenShown && _context->hasWindow())
        subscribeToRouteObserver();
}

void Page::uncovered() {}

std::chrono::milliseconds Page::takeFirstLookWait() {
    // With a wait of 300 ms the first call gives 300 and the next 0; once firstLookDone() has run,
    // even the first gives 0.
    const std::chrono::milliseconds wait = _firstLook ? std::chrono::milliseconds(0) : _lookWait;
    _lookWait = std::chrono::milliseconds(0);
    return wait;
}

void Page::firstLookDone() {
    // exchange() sets the flag and returns its old value, so the signal goes out once however
    // often this is called.
    if (std::exchange(_firstLook, true))
        return;
    emit firstLookReady();
}
