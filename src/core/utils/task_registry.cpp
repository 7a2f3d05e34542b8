#include "core/utils/task_registry.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

struct TaskRegistry::State {
    int running = 0;
    QPointer<QEventLoop> waiting;
};

TaskRegistry::TaskRegistry() : _state(std::make_shared<State>()) {}

TaskRegistry::~TaskRegistry() {
    waitForAll();
}

void TaskRegistry::start(QCoro::Task<> task) {
    ++_state->running;
    // Dropping the tracker's task is fine: it finishes and frees itself.
    auto tracked = _tracked(_state, std::move(task));
}

int TaskRegistry::running() const {
    return _state->running;
}

QCoro::Task<> TaskRegistry::_tracked(std::shared_ptr<State> state, QCoro::Task<> task) {
    try {
        co_await task;
    } catch (...) {
    }
    --state->running;
    if (state->running == 0 && state->waiting)
        state->waiting->quit();
}

void TaskRegistry::waitForAll(const std::function<bool()>& idle) {
    const auto settled = [&] { return _state->running == 0 && (!idle || idle()); };
    while (!settled()) {
        QEventLoop loop;
        _state->waiting = &loop;
        // The last task's end quits at once; a look at idle() every few milliseconds covers what it does not say.
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        _state->waiting = nullptr;
        // Pages and replies deleted later may hold the last references to what a task waits for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
