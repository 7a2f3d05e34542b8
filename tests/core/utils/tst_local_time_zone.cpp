/*
 * Runs LocalTimeZone::loadOnce() under three settings of TZ and checks that the variable ends as
 * expected while Qt's conversions and its system zone id stay as they were. Each row first sets or
 * clears TZ, then takes offsets and the id, makes the call and takes them again, so the order of
 * these steps is what the test rests on.
 */
#include "core/utils/local_time_zone.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

// The zone the app pins at start must be the one the system gives it unpinned, and a zone the user chose stays.
class TestLocalTimeZone : public QObject {
    Q_OBJECT

private slots:
    void keepsTheZone_data();
    void keepsTheZone();
};

void TestLocalTimeZone::keepsTheZone_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("unset: the system's file, loaded once") << QByteArray() << QByteArray(":/etc/localtime");
    QTest::newRow("chosen by the user") << QByteArray("Europe/Rome") << QByteArray("Europe/Rome");
    QTest::newRow("chosen as a file") << QByteArray(":/usr/share/zoneinfo/Asia/Tokyo")
                                      << QByteArray(":/usr/share/zoneinfo/Asia/Tokyo");
}

void TestLocalTimeZone::keepsTheZone() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    // A default-built QByteArray is null, not merely empty, and that is how the first row asks for
    // TZ to be removed.
    if (given.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", given);
    // Winter, summer, and half an hour after the European Union's spring change, so a zone that
    // lost its summer time shows: Rome gives 3600, 7200 and 7200 seconds.
    const QList<QDateTime> instants{QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC),
                                    QDateTime(QDate(2026, 7, 15), QTime(12, 0), Qt::UTC),
                                    QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC)};
    QList<int> before;
    for (const QDateTime& instant : instants)
        before << instant.toLocalTime().offsetFromUtc();
    const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();

    LocalTimeZone::loadOnce();

    QCOMPARE(qgetenv("TZ"), expected);
    QList<int> after;
    for (const QDateTime& instant : instants)
        after << instant.toLocalTime().offsetFromUtc();
    QCOMPARE(after, before);
    QCOMPARE(QTimeZone::systemTimeZoneId(), zoneBefore);
}

QTEST_GUILESS_MAIN(TestLocalTimeZone)
#include "tst_local_time_zone.moc"
