#include "presentation/app/navigator.h"

#include "presentation/app/page.h"
#include "presentation/app/route_observer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

#include <coroutine>
#include <utility>

// Carries a route's result to the push task waiting for it; completed once.
class Navigator::Completion {
public:
    // What push() awaits. A handle on the shared completion: the compiler may copy an awaiter into the frame.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Completion> completion) : _completion(std::move(completion)) {}
        bool await_ready() const noexcept { return _completion->_completed; }
        void await_suspend(std::coroutine_handle<> waiting) noexcept { _completion->_waiting = waiting; }
        QVariant await_resume() const { return _completion->_result; }

    private:
        std::shared_ptr<Completion> _completion;
    };

    void complete(const QVariant& result) {
        if (_completed)
            return;
        _completed = true;
        _result = result;
        if (std::coroutine_handle<> waiting = std::exchange(_waiting, {}))
            waiting.resume();
    }

private:
    bool _completed = false;
    QVariant _result;
    std::coroutine_handle<> _waiting;
};

// Keeps the window from painting while a page waits for its first look, and lets it paint, whole, once the look is
// there, the wait is over or the page left the stack, whichever comes first. What the window system asks to be
// painted meanwhile (a popup closed over it) is painted still.
class Navigator::LookHold : public QObject {
public:
    LookHold(QWidget* window, Page* page, std::chrono::milliseconds upTo, Navigator* navigator)
        : QObject(navigator), _window(window), _page(page), _navigator(navigator) {
        window->setUpdatesEnabled(false);
        connect(page, &Page::firstLookReady, this, &LookHold::release);
        QTimer::singleShot(upTo, this, &LookHold::release);
    }

    bool holds(const Page* page) const { return _page == page; }

    void release() {
        if (_navigator->_hold == this)
            _navigator->_hold = nullptr;
        if (QWidget* window = std::exchange(_window, nullptr)) {
            window->setUpdatesEnabled(true);
            // The window's own paint request may have come while it was held and left its region waiting; a new one
            // paints it, with the page whole.
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        }
        // The pages that left meanwhile go after that paint.
        _navigator->_leaveLater();
        deleteLater();
    }

private:
    QPointer<QWidget> _window;
    QPointer<Page> _page;
    Navigator* _navigator;
};

namespace {

// Posted below the widgets' update requests (Qt::LowEventPriority): a page that leaves goes after the paint that
// shows the next one.
const QEvent::Type kLeavingEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
constexpr int kLeavingPriority = Qt::LowEventPriority - 1;

} // namespace

Navigator::Navigator(QStackedWidget* stack, RouteObserver& observer, QObject* parent)
    : QObject(parent), _stack(stack), _observer(observer) {}

// A push task left waiting would keep its frame, and the frame of the page coroutine awaiting it, forever.
Navigator::~Navigator() {
    clear();
}

Page* Navigator::currentPage() const {
    return _routes.isEmpty() ? nullptr : _routes.last().page.data();
}

QString Navigator::currentRouteName() const {
    return _routes.isEmpty() ? QString() : _routes.last().name;
}

QList<Page*> Navigator::pages() const {
    QList<Page*> list;
    for (const Route& r : _routes)
        list << r.page.data();
    return list;
}

std::shared_ptr<Navigator::Completion> Navigator::_add(Page* page, const QString& name) {
    auto completion = std::make_shared<Completion>();
    _stack->addWidget(page);
    _routes.append(Route{page, name, completion});
    // A page deleted by someone else leaves the stack as a plain back. Its route is found by its completion: while
    // QWidget's destructor signals, the page is no Page any more and its pointer must not be cast back to one.
    const Completion* key = completion.get();
    connect(page, &QObject::destroyed, this, [this, key] {
        for (qsizetype i = 0; i < _routes.size(); ++i) {
            if (_routes[i].page.isNull() || _routes[i].completion.get() == key) {
                Route route = _routes.takeAt(i);
                _completeLater(route.completion, QVariant());
                _showTop();
                return;
            }
        }
    });
    _showTop();
    return completion;
}

QCoro::Task<QVariant> Navigator::push(Page* page, QString name) {
    std::shared_ptr<Completion> completion = _add(page, name);
    Completion::Awaiter completed(completion);
    QVariant result = co_await completed;
    co_return result;
}

void Navigator::_remove(Route route, const QVariant& result) {
    if (_hold && _hold->holds(route.page))
        _hold->release();
    if (route.page) {
        disconnect(route.page, &QObject::destroyed, this, nullptr);
        _stack->removeWidget(route.page);
        route.page->hide();
        _leave(route.page);
    }
    _completeLater(route.completion, result);
}

void Navigator::_leave(Page* page) {
    _leaving.append(page);
    // While a page waits for its first look the window paints nothing, and the page left would be torn down at
    // once, on the UI thread, while the next one's reads are answered: it goes once the hold is over.
    if (_leaving.size() == 1 && !_hold)
        _leaveLater();
}

void Navigator::_leaveLater() {
    if (!_leaving.isEmpty())
        QCoreApplication::postEvent(this, new QEvent(kLeavingEvent), kLeavingPriority);
}

void Navigator::customEvent(QEvent* event) {
    if (event->type() != kLeavingEvent)
        return QObject::customEvent(event);
    // deleteLater, not delete: a nested event loop may run this while the page's own handler is still on the stack.
    for (const QPointer<Page>& page : std::exchange(_leaving, {}))
        if (page)
            page->deleteLater();
}

void Navigator::_completeLater(std::shared_ptr<Completion> completion, QVariant result) {
    _pending.append(Delivery{std::move(completion), std::move(result)});
    if (_pending.size() == 1)
        QMetaObject::invokeMethod(this, &Navigator::_completePending, Qt::QueuedConnection);
}

void Navigator::_completePending() {
    // A resumed caller may push or pop again (a new round is scheduled) or even end the navigator: nothing here
    // touches the navigator once the list is taken.
    const QList<Delivery> pending = std::exchange(_pending, {});
    for (const Delivery& delivery : pending)
        delivery.completion->complete(delivery.result);
}

void Navigator::pop(QVariant result) {
    if (!canPop())
        return;
    Route top = _routes.takeLast();
    // The page below is made current while the old one is still there: the stack then hands the focus back to the
    // field that had it, instead of the focus chain's next one (a line edit would select all its text).
    _showTop();
    _remove(top, result);
    _observer.notifyUncovered(currentPage());
}

void Navigator::close(Page* page, QVariant result) {
    if (!page || !canPop())
        return;
    if (currentPage() == page) {
        pop(std::move(result));
        return;
    }
    for (qsizetype i = 0; i < _routes.size(); ++i) {
        if (_routes[i].page != page)
            continue;
        Route route = _routes.takeAt(i);
        _remove(route, result);
        emit routeChanged();
        return;
    }
}

bool Navigator::canGoBack() const {
    const Page* top = currentPage();
    return canPop() && top && top->acceptsBack();
}

bool Navigator::back() {
    if (!canGoBack())
        return false;
    pop();
    return true;
}

void Navigator::replace(Page* page, QString name) {
    if (_routes.isEmpty()) {
        auto completion = _add(page, name);
        return;
    }
    Route top = _routes.takeLast();
    auto completion = _add(page, name);
    _remove(top, QVariant());
}

void Navigator::replaceAll(Page* page, QString name) {
    QList<Route> old = _routes;
    _routes.clear();
    auto completion = _add(page, name);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        _remove(*it, QVariant());
}

void Navigator::clear() {
    // Every page goes before any push task completes: a caller resumed here finds its own page gone.
    while (!_routes.isEmpty()) {
        const QList<Route> old = std::exchange(_routes, {});
        for (const Route& r : old) {
            if (r.page) {
                disconnect(r.page, &QObject::destroyed, this, nullptr);
                delete r.page.data();
            }
            _pending.append(Delivery{r.completion, QVariant()});
        }
    }
    _completePending();
    // The pages that had already left go last, as their deferred deletion would have: a caller resumed above may
    // still find its own.
    for (const QPointer<Page>& page : std::exchange(_leaving, {}))
        delete page.data();
}

void Navigator::_showTop() {
    if (Page* top = currentPage()) {
        // A page that waits for its first look keeps the page before on screen until it has it; one hold at a time,
        // and none in a window not on screen.
        QWidget* window = _stack->window();
        const std::chrono::milliseconds wait = top->takeFirstLookWait();
        if (wait > std::chrono::milliseconds(0) && !_hold && window->isVisible() && window->updatesEnabled())
            _hold = new LookHold(window, top, wait, this);
        _stack->setCurrentWidget(top);
        top->show();
    }
    emit routeChanged();
}
