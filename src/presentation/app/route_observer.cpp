#include "presentation/app/route_observer.h"

#include "presentation/app/page.h"

void RouteObserver::subscribe(Page* page) {
    if (!page || isSubscribed(page))
        return;
    _subscribers.append(page);
    connect(page, &QObject::destroyed, this, [this, page] {
        _subscribers.removeIf([page](const QPointer<Page>& p) { return p.isNull() || p.data() == page; });
    });
}

void RouteObserver::unsubscribe(Page* page) {
    _subscribers.removeIf([page](const QPointer<Page>& p) { return p.isNull() || p.data() == page; });
}

bool RouteObserver::isSubscribed(const Page* page) const {
    for (const auto& p : _subscribers)
        if (p && p.data() == page)
            return true;
    return false;
}

void RouteObserver::notifyUncovered(Page* page) {
    if (!page || !isSubscribed(page))
        return;
    page->uncovered();
    emit page->routeUncovered();
}
