/*
 * Pins down the calendar's decision rules by calling free functions with fixed inputs and
 * comparing the results. Qt Test runs each slot that has a twin ending in _data once per row of
 * that twin, so most expectations live in the tables and the slot body only fetches and compares.
 * The current time is passed in as an argument, which keeps the day limit and month offer rows
 * independent of the real clock. Small builders make the employees and engagements, and spread
 * results are flattened to strings so that one comparison covers dates, ids and order. The slots
 * share no state and can run in any order.
 */
#include "presentation/pages/monthly_calendar/monthly_calendar_rules.h"

#include <QTest>

namespace R = MonthlyCalendarRules;

namespace {
// The admin flag has three states: true, false and absent. Passing the optional through unchanged
// lets a row tell an absent flag from an explicit false.
Employee user(int id, int company, std::optional<bool> admin) {
    Employee e;
    e.id = id;
    e.companyId = company;
    e.isAdmin = admin;
    return e;
}

// No time zone is given, so the value is in the local time of the process. The clock-change rows
// of the day spread rely on this.
QDateTime at(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

Engagement engagement(int id, std::optional<QDateTime> start, std::optional<QDateTime> end) {
    Engagement e;
    e.id = id;
    e.dateIni = start;
    e.dateEnd = end;
    return e;
}

// "yyyy-MM-dd:id" for every place an engagement shows, in day order.
QStringList placesOf(const QMap<QDate, QList<Engagement>>& byDay) {
    QStringList places;
    // QMap iterates its keys in ascending order, so days come out sorted, while the inner loop
    // keeps each day's list order. A day with an empty list adds nothing and would go unnoticed
    // here.
    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it)
        for (const Engagement& e : it.value())
            places << it.key().toString(Qt::ISODate) + QStringLiteral(":%1").arg(e.id);
    return places;
}
} // namespace

// The monthly calendar's rules: who sees how far, the day spread, month steps, holidays and colours.
class TestMonthlyCalendarRules : public QObject {
    Q_OBJECT
private slots:
    void restrictedUsers_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("company");
        QTest::addColumn<std::optional<bool>>("admin");
        QTest::addColumn<bool>("restricted");
        // The stream operator checks the value's type against the column, so the flag is spelled
        // out as an optional; a bare false would be a plain bool and fail the run.
        QTest::newRow("ordinary user of company 1") << 10 << 1 << std::optional<bool>(false) << true;
        // An absent flag counts the same as not being an administrator.
        QTest::newRow("company 2, flag absent") << 10 << 2 << std::optional<bool>() << true;
        QTest::newRow("operator 34 of company 1") << 34 << 1 << std::optional<bool>(false) << false;
        QTest::newRow("ordinary user of company 3") << 10 << 3 << std::optional<bool>(false) << false;
        QTest::newRow("administrator of company 2") << 10 << 2 << std::optional<bool>(true) << false;
    }
    void restrictedUsers() {
        QFETCH(int, id);
        QFETCH(int, company);
        QFETCH(std::optional<bool>, admin);
        QFETCH(bool, restricted);
        const Employee e = user(id, company, admin);
        QCOMPARE(R::isUserRestricted(e), restricted);
        // Far-future days are closed only to a restricted user.
        QCOMPARE(R::isDayRestricted(e, QDate(2026, 12, 30), at(2026, 12, 16, 9)), restricted);
        // A past day stays open to every user in the table, restricted or not.
        QVERIFY(!R::isDayRestricted(e, QDate(2020, 1, 1), at(2026, 12, 16, 9)));
    }

    // 14 December 2026 is a Monday.
    void dayLimit_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("limit");
        // Noon is the switch: up to 11:59 the limit is today, and from 12:00 it is the next
        // working day.
        QTest::newRow("Wednesday 11:59") << at(2026, 12, 16, 11, 59) << QDate(2026, 12, 16);
        QTest::newRow("Wednesday 12:00") << at(2026, 12, 16, 12) << QDate(2026, 12, 17);
        QTest::newRow("Friday 11:59") << at(2026, 12, 18, 11, 59) << QDate(2026, 12, 18);
        // From Friday noon the next day would be Saturday, so the limit jumps to Monday 21.
        // Saturday and Sunday give the same Monday at whatever hour the rows try.
        QTest::newRow("Friday 12:00") << at(2026, 12, 18, 12) << QDate(2026, 12, 21);
        QTest::newRow("Saturday 08:00") << at(2026, 12, 19, 8) << QDate(2026, 12, 21);
        QTest::newRow("Sunday 23:00") << at(2026, 12, 20, 23) << QDate(2026, 12, 21);
        // The limit skips weekends but not holidays: Friday 1 January is accepted as the next day.
        QTest::newRow("Thursday 12:00, month end") << at(2026, 12, 31, 12) << QDate(2027, 1, 1);
    }
    void dayLimit() {
        QFETCH(QDateTime, now);
        QFETCH(QDate, limit);
        QCOMPARE(R::dayLimit(now), limit);
        const Employee restricted = user(10, 1, false);
        // The limit is inclusive: the limit day itself is open and the day after is the first
        // closed one. An administrator passes even that day.
        QVERIFY(!R::isDayRestricted(restricted, limit, now));
        QVERIFY(R::isDayRestricted(restricted, limit.addDays(1), now));
        QVERIFY(!R::isDayRestricted(user(10, 1, true), limit.addDays(1), now));
    }

    void nextMonthOffer_data() {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<bool>("offered");
        QTest::newRow("restricted, this month") << true << QDate(2026, 3, 1) << false;
        QTest::newRow("restricted, last month") << true << QDate(2026, 2, 28) << true;
        // Year and month must be compared together. November 2025 has a higher month number than
        // March 2026 yet lies before it, so a step forward is still offered.
        QTest::newRow("restricted, earlier year, higher month") << true << QDate(2025, 11, 5) << true;
        QTest::newRow("restricted, next month") << true << QDate(2026, 4, 1) << false;
        QTest::newRow("restricted, later year, lower month") << true << QDate(2027, 1, 1) << false;
        QTest::newRow("unrestricted, next month") << false << QDate(2026, 4, 1) << true;
    }
    void nextMonthOffer() {
        QFETCH(bool, restricted);
        QFETCH(QDate, focused);
        QFETCH(bool, offered);
        // Both users are non-administrators and differ only in company: 2 is restricted and 3 is
        // not, as the first table establishes.
        const Employee e = restricted ? user(10, 2, false) : user(10, 3, false);
        QCOMPARE(R::offersNextMonth(e, focused, at(2026, 3, 16, 9)), offered);
    }

    void daySpread_data() {
        QTest::addColumn<std::optional<QDateTime>>("start");
        QTest::addColumn<std::optional<QDateTime>>("end");
        QTest::addColumn<QStringList>("places");
        using O = std::optional<QDateTime>;
        // The rows fit a count of whole 24-hour periods, plus the start day, rather than of dates
        // touched. Here 4 hours make 0 periods, so only 4 May shows although the engagement ends
        // on 5 May.
        QTest::newRow("22:00 to 02:00 next day")
            << O(at(2026, 5, 4, 22)) << O(at(2026, 5, 5, 2)) << QStringList{"2026-05-04:1"};
        QTest::newRow("08:00 to 08:00 two days later") << O(at(2026, 5, 4, 8)) << O(at(2026, 5, 6, 8))
                                                       << QStringList{"2026-05-04:1", "2026-05-05:1", "2026-05-06:1"};
        // 47 hours hold one whole period, giving two days; the row above has exactly 48 hours and
        // gets three.
        QTest::newRow("10:00 to 09:00 two days later")
            << O(at(2026, 5, 4, 10)) << O(at(2026, 5, 6, 9)) << QStringList{"2026-05-04:1", "2026-05-05:1"};
        // Minus 5 hours truncates towards zero, so the start day still shows. In the next row
        // minus 53 hours gives minus 2 periods and no day at all.
        QTest::newRow("end 5 hours before start")
            << O(at(2026, 5, 4, 10)) << O(at(2026, 5, 4, 5)) << QStringList{"2026-05-04:1"};
        QTest::newRow("end two days before start") << O(at(2026, 5, 4, 10)) << O(at(2026, 5, 2, 5)) << QStringList{};
        QTest::newRow("no end") << O(at(2026, 5, 4, 10)) << O() << QStringList{};
        QTest::newRow("no start") << O() << O(at(2026, 5, 4, 10)) << QStringList{};
        // 47 real hours across the spring change: the night of 29 March is an hour short.
        QTest::newRow("spring change") << O(at(2026, 3, 28, 23, 30)) << O(at(2026, 3, 30, 23, 30))
                                       << QStringList{"2026-03-28:1", "2026-03-29:1"};
        // 49 real hours across the autumn change: 25 October has 25 hours.
        QTest::newRow("autumn change") << O(at(2026, 10, 25, 0, 30)) << O(at(2026, 10, 27, 0, 30))
                                       << QStringList{"2026-10-25:1", "2026-10-26:1", "2026-10-27:1"};
    }
    void daySpread() {
        QFETCH(std::optional<QDateTime>, start);
        QFETCH(std::optional<QDateTime>, end);
        QFETCH(QStringList, places);
        QCOMPARE(placesOf(R::spreadByDay({engagement(1, start, end)})), places);
    }

    void spreadKeepsTheRepositoryOrder() {
        const auto byDay = R::spreadByDay({engagement(7, at(2026, 5, 4, 15), at(2026, 5, 4, 16)),
                                           engagement(3, at(2026, 5, 4, 8), at(2026, 5, 4, 9))});
        // The engagement at 15:00 was passed first and stays ahead of the one at 08:00, so the
        // spread must not sort by start time.
        QCOMPARE(placesOf(byDay), (QStringList{"2026-05-04:7", "2026-05-04:3"}));
        // A day handed over in universal time finds the same local date.
        const QDateTime utc = QDateTime(QDate(2026, 5, 4), QTime(0, 0), Qt::UTC);
        // date() reads the calendar date in the value's own time specification without converting
        // it, so it matches the plain QDate key.
        QVERIFY(byDay.contains(utc.date()));
    }

    void monthSteps_data() {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("to");
        // The day is cut to the length of the target month, so 31 January becomes 28 February
        // instead of spilling into March.
        QTest::newRow("31 January, next") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 28);
        QTest::newRow("31 January of a leap year, next") << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 29);
        QTest::newRow("31 March, previous") << QDate(2026, 3, 31) << -1 << QDate(2026, 2, 28);
        QTest::newRow("31 March of a leap year, previous") << QDate(2024, 3, 31) << -1 << QDate(2024, 2, 29);
        QTest::newRow("31 May, next") << QDate(2026, 5, 31) << 1 << QDate(2026, 6, 30);
        QTest::newRow("December, next") << QDate(2026, 12, 15) << 1 << QDate(2027, 1, 15);
        // The range runs from January 2020 to December 2030. A step beyond it returns the date
        // unchanged, day included.
        QTest::newRow("January 2020 stops") << QDate(2020, 1, 20) << -1 << QDate(2020, 1, 20);
        QTest::newRow("December 2030 stops") << QDate(2030, 12, 3) << 1 << QDate(2030, 12, 3);
    }
    void monthSteps() {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, to);
        QCOMPARE(R::stepMonth(from, months), to);
        // An unchanged date means a refused step. This holds because no row steps by zero months.
        QCOMPARE(R::canStepMonth(from, months), from != to);
    }

    void holidays() {
        Holiday christmas;
        christmas.day = 25;
        christmas.month = 12;
        const QList<Holiday> list{christmas};
        R::HolidaySwitches all;
        QVERIFY(R::isHoliday(QDate(2026, 12, 25), list, all));
        // The list entry carries only a day and a month, so it applies in any year.
        QVERIFY(R::isHoliday(QDate(2031, 12, 25), list, all));
        QVERIFY(!R::isHoliday(QDate(2026, 12, 24), list, all)); // a Thursday
        QVERIFY(R::isHoliday(QDate(2026, 12, 19), list, all));  // Saturday
        // Easter Monday is neither a weekend day nor in the list, so only its own rule can make
        // this true.
        QVERIFY(R::isHoliday(QDate(2026, 4, 6), list, all));    // Easter Monday
        R::HolidaySwitches none{false, false, false};
        QVERIFY(!R::isHoliday(QDate(2026, 12, 19), list, none));
        QVERIFY(!R::isHoliday(QDate(2026, 12, 20), list, none));
        QVERIFY(!R::isHoliday(QDate(2026, 4, 6), list, none));
        // With the switches off, the weekend no longer counts and only the list entry can answer.
        QVERIFY(R::isHoliday(QDate(2027, 12, 25), list, none)); // a Saturday, still the company's holiday
    }

    void dayLooksInTheirOrder_data() {
        QTest::addColumn<int>("facts"); // bits: 0 disabled, 1 selected, 2 today, 3 holiday, 4 outside, 5 weekend
        QTest::addColumn<R::DayLook>("look");
        // Each row clears the lowest bit still set, so the next look in priority must win over all
        // those below it.
        QTest::newRow("disabled beats everything") << 0b111111 << R::DayLook::Disabled;
        QTest::newRow("selected beats today") << 0b111110 << R::DayLook::Selected;
        QTest::newRow("today beats holiday") << 0b111100 << R::DayLook::Today;
        QTest::newRow("holiday beats outside") << 0b111000 << R::DayLook::Holiday;
        QTest::newRow("outside beats weekend") << 0b110000 << R::DayLook::Outside;
        QTest::newRow("weekend") << 0b100000 << R::DayLook::Weekend;
        QTest::newRow("normal") << 0 << R::DayLook::Normal;
    }
    void dayLooksInTheirOrder() {
        QFETCH(int, facts);
        QFETCH(R::DayLook, look);
        R::DayFacts f;
        // Bit 0 means disabled while the field means enabled, hence the negation.
        f.enabled = !(facts & 1);
        f.selected = facts & 2;
        f.today = facts & 4;
        f.holiday = facts & 8;
        f.outside = facts & 16;
        f.weekend = facts & 32;
        QCOMPARE(R::dayLook(f), look);
    }

    void colourReader_data() {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<QRgb>("argb");
        using T = std::optional<QString>;
        // The 00 pair after &h is not taken as alpha: the result is opaque red, not transparent.
        QTest::newRow("&h00 and six digits") << T("&h00FF0000") << QRgb(0xFFFF0000);
        QTest::newRow("six bare digits") << T("00FF00") << QRgb(0xFF00FF00);
        QTest::newRow("# and six digits") << T("#0000FF") << QRgb(0xFF0000FF);
        // With # and eight digits the first pair is the alpha, here 0x80.
        QTest::newRow("# and eight digits") << T("#80FF0000") << QRgb(0x80FF0000);
        QTest::newRow("empty") << T("") << QRgb(0xFF9E9E9E);
        QTest::newRow("absent") << T() << QRgb(0xFF9E9E9E);
        // Text that cannot be read falls back to the same opaque grey as absent text.
        QTest::newRow("not hexadecimal") << T("xyz") << QRgb(0xFF9E9E9E);
        QTest::newRow("three digits") << T("#ABC") << QRgb(0xFF9E9E9E);
        QTest::newRow("seven digits") << T("#1234567") << QRgb(0xFF9E9E9E);
        QTest::newRow("six characters, not hexadecimal") << T("#12345G") << QRgb(0xFF9E9E9E);
    }
    void colourReader() {
        QFETCH(std::optional<QString>, text);
        QFETCH(QRgb, argb);
        QCOMPARE(R::hexToColor(text).rgba(), argb);
    }

    void contrastColour() {
        // The threshold is strict: exactly 0.5 still gives white, and only a value above it gives
        // black.
        QCOMPARE(R::contrastColorForLuminance(0.5, false), QColor(Qt::white));
        QCOMPARE(R::contrastColorForLuminance(0.5001, false), QColor(Qt::black));
        // With the second argument true the answer is black even on a dark colour.
        QCOMPARE(R::contrastColorForLuminance(0.1, true), QColor(Qt::black));
        QCOMPARE(R::contrastColor(QColor(Qt::yellow), false), QColor(Qt::black));
        QCOMPARE(R::contrastColor(QColor(Qt::blue), false), QColor(Qt::white));
        QCOMPARE(R::contrastColor(QColor(Qt::blue), true), QColor(Qt::black));
        QVERIFY(qAbs(R::relativeLuminance(QColor(Qt::white)) - 1.0) < 1e-9);
        // Mid grey 0xBC lies just above 0.5, 0xBB just below.
        QCOMPARE(R::contrastColor(QColor(0xBC, 0xBC, 0xBC), false), QColor(Qt::black));
        // 0xBB is 187/255, about 0.733, which would count as light if used directly. Converting it
        // to linear light first gives about 0.497, hence white.
        QCOMPARE(R::contrastColor(QColor(0xBB, 0xBB, 0xBB), false), QColor(Qt::white));
    }

    void offlineFailures_data() {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<bool>("offline");
        QTest::newRow("offline refusal") << "SocketException: App is in Offline Mode" << true;
        // The offline words are enough without a socket error, and the next row shows the reverse.
        QTest::newRow("offline words only") << "Exception: Offline Mode" << true;
        QTest::newRow("socket") << "SocketException: Connection refused" << true;
        QTest::newRow("other") << "Exception: Errore 500" << false;
    }
    void offlineFailures() {
        QFETCH(QString, printed);
        QFETCH(bool, offline);
        QCOMPARE(R::isOfflineFailure(printed), offline);
    }

    void titles() {
        // The expected names are Italian and the test sets no locale itself.
        QCOMPARE(R::monthTitle(QDate(2026, 12, 14)), QStringLiteral("DICEMBRE 2026"));
        QCOMPARE(R::dayTitle(QDate(2026, 12, 14)), QStringLiteral("Lu 14/12/26"));
        QCOMPARE(R::dayTitle(QDate(2026, 12, 20)), QStringLiteral("Do 20/12/26"));
    }
};

// The guiless main creates only a core application, so no display is needed; QColor works as a
// plain value without one. The moc include below is required because the Q_OBJECT class is defined
// in a source file.
QTEST_GUILESS_MAIN(TestMonthlyCalendarRules)
#include "tst_monthly_calendar_rules.moc"
