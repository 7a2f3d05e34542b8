/*
 * Checks the Easter dates that HolidayUtils computes and its test for whether a moment falls on
 * Easter Sunday or Monday. Results are local date-times, so the time zone matters: the summer time
 * case holds only under the zone its comment names.
 */
#include "core/utils/holiday_utils.h"

#include <QTest>

class TestHolidayUtils : public QObject {
    Q_OBJECT
private slots:
    void easterSunday_data();
    void easterSunday();
    void easterOrMonday_data();
    void easterOrMonday();
    void mondayAfterSummerTimeChange();
};

void TestHolidayUtils::easterSunday_data() {
    QTest::addColumn<int>("year");
    QTest::addColumn<QDate>("sunday");
    QTest::newRow("2000") << 2000 << QDate(2000, 4, 23);
    QTest::newRow("2008") << 2008 << QDate(2008, 3, 23);
    QTest::newRow("2019") << 2019 << QDate(2019, 4, 21);
    QTest::newRow("2024") << 2024 << QDate(2024, 3, 31);
    QTest::newRow("2025") << 2025 << QDate(2025, 4, 20);
    // 25 April is the latest date Easter can fall on; 22 March, in the 1818 and 2285 rows, is the
    // earliest.
    QTest::newRow("2038") << 2038 << QDate(2038, 4, 25);
    QTest::newRow("1818") << 1818 << QDate(1818, 3, 22);
    QTest::newRow("2285") << 2285 << QDate(2285, 3, 22);
}

void TestHolidayUtils::easterSunday() {
    QFETCH(int, year);
    QFETCH(QDate, sunday);
    const QDateTime easter = HolidayUtils::getEaster(year);
    QCOMPARE(easter.date(), sunday);
    QCOMPARE(easter.time(), QTime(0, 0));
    QCOMPARE(easter.timeSpec(), Qt::LocalTime);
    // Only the date is compared, since the Monday's time can be 01:00 instead of midnight when the
    // clocks change on the Sunday.
    QCOMPARE(HolidayUtils::getEasterMonday(year).date(), sunday.addDays(1));
}

// The time of day must not matter, so both holidays are tried with hours other than midnight, and
// the days on either side at 00:00, right at the edge.
void TestHolidayUtils::easterOrMonday_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<bool>("holiday");
    QTest::newRow("monday evening") << QDateTime(QDate(2024, 4, 1), QTime(18, 30)) << true;
    QTest::newRow("sunday noon") << QDateTime(QDate(2024, 3, 31), QTime(12, 0)) << true;
    QTest::newRow("saturday before") << QDateTime(QDate(2024, 3, 30), QTime(0, 0)) << false;
    QTest::newRow("tuesday after") << QDateTime(QDate(2024, 4, 2), QTime(0, 0)) << false;
    // 31 March was Easter in 2024, but Easter 2025 is 20 April: the moment's own year must be
    // used.
    QTest::newRow("other year's date") << QDateTime(QDate(2025, 3, 31), QTime(0, 0)) << false;
}

void TestHolidayUtils::easterOrMonday() {
    QFETCH(QDateTime, moment);
    QFETCH(bool, holiday);
    QCOMPARE(HolidayUtils::isEasterOrMonday(moment), holiday);
}

void TestHolidayUtils::mondayAfterSummerTimeChange() {
    // Europe/Rome (set by the test run) moves to summer time in the night of Easter Sunday 2024: that Sunday lasts
    // 23 hours, so 24 hours later is 01:00 of the Monday.
    const QDateTime monday = HolidayUtils::getEasterMonday(2024);
    QCOMPARE(monday.date(), QDate(2024, 4, 1));
    // Pins the Monday as Easter's midnight plus 24 hours; adding a calendar day would give 00:00
    // and fail here.
    QCOMPARE(monday.time(), QTime(1, 0));
    QVERIFY(HolidayUtils::isEasterOrMonday(monday));
}

QTEST_GUILESS_MAIN(TestHolidayUtils)
#include "tst_holiday_utils.moc"
