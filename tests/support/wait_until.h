#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until the condition holds or the time is up; true when it holds. Unlike QTest::qWaitFor it
// never sleeps with the loop stopped: it wakes at each event (and every 10 ms), so that a chain of exchanges with
// the in-process service runs at full speed while the test waits for its end.
template <class Condition> bool waitUntil(Condition condition, int timeoutMs = 30000) {
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer tick;
    tick.start(10);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
