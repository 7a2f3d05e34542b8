#pragma once

#include <QCoro/QCoroTask>

// Which of Saturdays, Sundays and Easter Sunday and Monday the calendars mark as holidays, beside the company's
// own days.
struct HolidaySwitches {
    bool saturday = true;
    bool sunday = true;
    bool easter = true;

    // The three settings, read one after the other.
    static QCoro::Task<HolidaySwitches> read();
};
