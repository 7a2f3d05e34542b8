#include "presentation/app/navigator.h"

#include "presentation/app/page.h"
#include "presentation/app/route_observer.h"

#include <QCoro/QCoroSignal>
#include <QStackedWidget>
#include <QTimer>

// Carries a route's result to the task that pushed it.
class Navigator::Completion : public QObject {
    Q_OBJECT
public:
signals:
    void finished(QVariant result);
};

Navigator::Navigator(QStackedWidget* stack, RouteObserver& observer, QObject* parent)
    : QObject(parent), _stack(stack), _observer(observer) {}

Navigator::~Navigator() = default;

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
                auto completion = route.completion;
                QTimer::singleShot(0, completion.get(), [completion] { emit completion->finished(QVariant()); });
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
    auto finished = qCoro(completion.get(), &Completion::finished);
    QVariant result = co_await finished;
    co_return result;
}

void Navigator::_remove(Route route, const QVariant& result) {
    if (route.page) {
        disconnect(route.page, &QObject::destroyed, this, nullptr);
        _stack->removeWidget(route.page);
        route.page->hide();
        route.page->deleteLater();
    }
    // Delivered from the event loop, once the stack is in its new state.
    auto completion = route.completion;
    QTimer::singleShot(0, completion.get(), [completion, result] { emit completion->finished(result); });
}

void Navigator::pop(QVariant result) {
    if (!canPop())
        return;
    Route top = _routes.takeLast();
    _remove(top, result);
    _showTop();
    _observer.notifyUncovered(currentPage());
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
    QList<Route> old = _routes;
    _routes.clear();
    for (Route& r : old) {
        if (r.page) {
            disconnect(r.page, &QObject::destroyed, this, nullptr);
            delete r.page.data();
        }
    }
}

void Navigator::_showTop() {
    if (Page* top = currentPage()) {
        _stack->setCurrentWidget(top);
        top->show();
    }
    emit routeChanged();
}

#include "navigator.moc"
