#include "presentation/widgets/painting/idle_work.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

struct Step {
    QPointer<QObject> context;
    std::function<void()> run;
};

std::deque<Step>& steps() {
    static std::deque<Step> queued;
    return queued;
}

// Whether a turn is asked for: a step that adds another one must not start a second chain beside this one.
bool& scheduled() {
    static bool asked = false;
    return asked;
}

void next();

void schedule() {
    if (scheduled() || steps().empty())
        return;
    scheduled() = true;
    QTimer::singleShot(0, QCoreApplication::instance(), next);
}

void next() {
    scheduled() = false;
    auto& queued = steps();
    if (queued.empty())
        return;
    Step step = std::move(queued.front());
    queued.pop_front();
    if (step.context)
        step.run();
    schedule();
}

} // namespace

void IdleWork::add(QObject* context, std::function<void()> step) {
    if (!QCoreApplication::instance() || !context)
        return;
    steps().push_back({context, std::move(step)});
    schedule();
}

int IdleWork::pending() {
    return int(steps().size());
}
