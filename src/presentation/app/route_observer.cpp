/*
 * Keeps the list of pages that want to hear when they are on top again; an entry leaves by
 * unsubscribe() or by the page's destruction, whichever comes first.
 */
#include "presentation/app/route_observer.h"

#include "presentation/app/page.h"

void RouteObserver::subscribe(Page* page) {
    if (!page || isSubscribed(page))
        return;
    _subscribers.append(page);
    // Only the address is compared, never followed. The test for null also clears entries whose
    // pointer has already been reset.
    const QObject* object = page;
    connect(page, &QObject::destroyed, this, [this, object] {
        _subscribers.removeIf([object](const QPointer<QObject>& p) { return p.isNull() || p.data() == object; });
    });
}

void RouteObserver::unsubscribe(Page* page) {
    const QObject* object = page;
    _subscribers.removeIf([object](const QPointer<QObject>& p) { return p.isNull() || p.data() == object; });
}

bool RouteObserver::isSubscribed(const Page* page) const {
    const QObject* object = page;
    for (const auto& p : _subscribers)
        if (p && p.data() == object)
            return true;
    return false;
}

void RouteObserver::notifyUncovered(Page* page) {
    if (!page || !isSubscribed(page))
        return;
    page->uncovered();
    emit page->routeUncovered();
}
