#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class Page;

// The window's one observer of routes: a subscribed page hears Page::uncovered() when a page pushed over it pops
// or a modal dialog (NeumorphicDialogBase) shown over it closes. Drawers and notices do not count. A page is
// unsubscribed when it goes away.
class RouteObserver : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void subscribe(Page* page);
    void unsubscribe(Page* page);
    bool isSubscribed(const Page* page) const;

    // The Navigator and the window call this for the page that came back on top.
    void notifyUncovered(Page* page);

private:
    // Held as QObjects: QWidget's destructor signals destroyed() when the object is no longer a Page, and a
    // QPointer<Page> would cast it back to one.
    QList<QPointer<QObject>> _subscribers;
};
