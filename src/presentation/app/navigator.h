#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class Page;
class QStackedWidget;
class RouteObserver;

// The window's stack of pages. The page on top is shown; the others wait below it.
//
//     auto pushed = navigator().push(PageFactory::engagementEditPage(context(), _employee, id));
//     QVariant result = co_await pushed;      // what the page popped with; invalid for a plain back
//     navigator().pop(true);                  // close this page with a result
//     navigator().pop();                      // a plain back
//     navigator().replace(page);              // this page goes, the new one takes its place
//     navigator().replaceAll(page);           // the new page first, then every other page goes
//
// A route may be named (the menus name theirs with the page's class name, Page::routeName()); other routes are
// unnamed. The Navigator owns the pages: a page that leaves the stack is hidden at once and deleted later, once
// the events already posted have run (the next page's layout and first paint among them), so that a page may pop
// itself from its own handler and a heavy page's teardown never stands between a click and the next page. The tasks of
// routes removed by replace or replaceAll, or whose page someone else deleted, complete with no result. Push tasks
// complete from the event loop, once the stack is in its new state; those still pending when the pages are cleared or
// the Navigator goes complete with no result right after every page is deleted, so a caller that resumes then finds its
// own page gone (its guard() is null) and must not touch it.
class Navigator : public QObject {
    Q_OBJECT
public:
    Navigator(QStackedWidget* stack, RouteObserver& observer, QObject* parent = nullptr);
    ~Navigator() override;

    QCoro::Task<QVariant> push(Page* page, QString name = {});
    // Pops the page on top (never the last one) and completes its push task with the result.
    void pop(QVariant result = {});
    // Takes the page's own route out and completes its push task with the result, as pop() does for the page on top,
    // also when other pages were pushed over it meanwhile: those stay as they are. A page that closes itself once its
    // work stood (an editor after its save) calls this, so that it never pops a page it does not know. Nothing
    // happens for the last route or a page not on the stack.
    void close(Page* page, QVariant result = {});
    void replace(Page* page, QString name = {});
    void replaceAll(Page* page, QString name = {});

    bool canPop() const { return _routes.size() > 1; }
    // A user's back: pops the page on top as a plain back when there is a page below and the top one accepts it.
    bool back();
    bool canGoBack() const;
    int depth() const { return int(_routes.size()); }
    Page* currentPage() const;
    // The name the route on screen was pushed with; empty for an unnamed route.
    QString currentRouteName() const;
    QList<Page*> pages() const;

    // Deletes every page now (the window is closing), then completes every pending push task with no result.
    void clear();

signals:
    // The page on screen changed, or one under it went.
    void routeChanged();

protected:
    void customEvent(QEvent* event) override;

private:
    class Completion;
    class LookHold;
    struct Route {
        QPointer<Page> page;
        QString name;
        std::shared_ptr<Completion> completion;
    };

    struct Delivery {
        std::shared_ptr<Completion> completion;
        QVariant result;
    };

    std::shared_ptr<Completion> _add(Page* page, const QString& name);
    void _remove(Route route, const QVariant& result);
    void _showTop();
    // Completes the route's push task from the event loop (or at clear(), whichever comes first).
    void _completeLater(std::shared_ptr<Completion> completion, QVariant result);
    void _completePending();
    // Hands a page that left the stack to deferred deletion behind the events already posted.
    void _leave(Page* page);
    // Posts the deletion of the pages that left, behind the events already posted (a paint among them).
    void _leaveLater();

    QStackedWidget* _stack;
    RouteObserver& _observer;
    QList<Route> _routes;
    QList<Delivery> _pending;
    // Pages that left the stack and wait for their deletion.
    QList<QPointer<Page>> _leaving;
    // The window's paint held for the page on top while it waits for its first look.
    LookHold* _hold = nullptr;
};
