#include "presentation/widgets/painting/idle_work.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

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

QEvent::Type turnEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Takes the turns, posted below every other event: a paint that is due, the replies a page waits on and the queued
// calls that carry them go first.
class Turns : public QObject {
public:
    using QObject::QObject;
    // The application goes: the steps it did not get to go with it.
    ~Turns() override { steps().clear(); }

protected:
    void customEvent(QEvent* event) override {
        if (event->type() == turnEvent())
            next();
    }
};

QPointer<Turns>& turns() {
    static QPointer<Turns> receiver;
    return receiver;
}

void schedule() {
    if (!turns()) {
        // An application made anew: a turn asked of the one before never comes.
        turns() = new Turns(QCoreApplication::instance());
        scheduled() = false;
    }
    if (scheduled() || steps().empty())
        return;
    scheduled() = true;
    QCoreApplication::postEvent(turns(), new QEvent(turnEvent()), Qt::LowEventPriority - 1);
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
