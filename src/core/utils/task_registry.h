#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// The tasks started on one set of services, so that the owner of the services can end them before the services go.
// Whoever owns the cache, the clients and the repositories (the app's context, a test's context) starts the work that
// outlives its caller here, and before it destroys the services calls waitForAll():
//
//     context.tasks().start(_load());            // goes on after the caller returns; counted until it ends
//     ...
//     context.tasks().waitForAll(idle);          // before the cache and the services go
//
// waitForAll() has no deadline: a task that never ended would leave its frame to resume on freed services, which is
// worse than a wait. The owner makes the wait short by cancelling what can be cancelled first (ApiClient::
// ReadCancellation aborts the reads in flight; writes are waited out, so that no half-made change stays behind).
// The app's way out bounds the process's end on top of it (ExitDeadline), by ending the process, never by
// destroying the services under a task.
class TaskRegistry {
public:
    TaskRegistry();
    // Waits out whatever still runs (see waitForAll).
    ~TaskRegistry();
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;

    // Counts the task (which already runs: tasks start when made) as running until it ends, by success or failure.
    // Its failure is dropped: the task handles its own (Page::run reports it at the page's edge).
    void start(QCoro::Task<> task);

    // The started tasks that have not ended.
    int running() const;

    // Runs the event loop until every started task ended and, when given, idle() holds (the cache hands its answers
    // back through the event loop, so a task may still be owed one). Tasks started meanwhile are waited for too.
    void waitForAll(const std::function<bool()>& idle = {});

private:
    struct State;
    static QCoro::Task<> _tracked(std::shared_ptr<State> state, QCoro::Task<> task);

    std::shared_ptr<State> _state;
};
