#pragma once

#include <QDate>
#include <QDateTime>

#include <memory>

// The one source of "now" and "today", so that due dates, defaults and today's cell can be tested.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    QDate today() const { return now().date(); }

    static Clock& instance();
    // Replaces the process-wide clock (tests); nullptr restores the system clock.
    static void setInstance(std::shared_ptr<Clock> clock);
};

// A clock that stands still at a given moment until moved.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime moment) : _moment(std::move(moment)) {}
    QDateTime now() const override { return _moment; }
    void set(const QDateTime& moment) { _moment = moment; }
    void advanceSecs(qint64 secs) { _moment = _moment.addSecs(secs); }

private:
    QDateTime _moment;
};
