/*
 * Checks the boards' rules as plain values, without a page, a service or a database: which cells
 * an engagement fills, which days a window holds, how rows are coloured, how large cells are and
 * what lies under a point. The pieces build on one another: DayWindow gives the list of days and
 * month separators, CellMap places engagements by resource and day, and BoardLayout turns both
 * into extents and hit areas, measuring notes through TextLayoutCache. Expected days depend on the
 * local time zone, so initTestCase fixes it before the first test runs.
 */
#include "core/services/preferences_store.h"
#include "presentation/pages/boards/board_colors.h"
#include "presentation/pages/boards/board_layout.h"
#include "presentation/pages/boards/cell_map.h"
#include "presentation/pages/boards/day_window.h"
#include "presentation/pages/boards/holiday_rule.h"
#include "presentation/pages/boards/text_layout_cache.h"
#include "support/temp_store.h"

#include <QTest>

namespace {

// The result is in local time, so the same arguments give another instant under another TZ. The
// clock-change cases rely on the zone set in initTestCase.
QDateTime at(int y, int m, int d, int h, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Fills just the fields these rules read. Start and end are optional because a record can lack
// either, and some tests below depend on that.
Engagement engagement(int id, std::optional<QDateTime> start, std::optional<QDateTime> end,
                      std::optional<QString> note = std::nullopt) {
    Engagement e;
    e.id = id;
    e.dateIni = start;
    e.dateEnd = end;
    e.note = note;
    return e;
}

// Flattens a window into one string so that order, days and separators are compared at once, as in
// "02-28 |3/2025 03-01". Months in separators are not padded, which sets them apart from days.
QString dayList(const QList<CalendarEntry>& entries) {
    QStringList parts;
    for (const CalendarEntry& entry : entries)
        parts << (entry.isSeparator ? QStringLiteral("|%1/%2").arg(entry.month).arg(entry.year)
                                    : entry.day.toString(QStringLiteral("MM-dd")));
    return parts.join(u' ');
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase ahead of them;
// a slot ending in _data supplies the rows of the test it is named after.
class TestBoardRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cellKeys();
    void cellMapSpans_data();
    void cellMapSpans();
    void cellMapAcrossClockChanges_data();
    void cellMapAcrossClockChanges();
    void spanAgreesWithTheZoneEverywhereAroundAChange_data();
    void spanAgreesWithTheZoneEverywhereAroundAChange();
    void cellMapKeepsOneEngagementPerCell();
    void cellMapSortsNoStartLast();
    void cellMapTakesRecordsWhole_data();
    void cellMapTakesRecordsWhole();
    void windowStartsInCalendarDays_data();
    void windowStartsInCalendarDays();
    void dayListAndSeparators();
    void pagingRanges();
    void colorReader_data();
    void colorReader();
    void colorsFromPreferences();
    void darken();
    void cardTextColor();
    void rowBackgrounds();
    void holidays();
    void extents();
    void hitTest_data();
    void hitTest();
    void noteNeedsFold();
    void badgeText();
};

void TestBoardRules::initTestCase() {
    // The clock-change cases below are Rome's: 30 March 2025 02:00 -> 03:00, 26 October 2025 03:00 -> 02:00.
    qputenv("TZ", "Europe/Rome");
    // Makes the C library read TZ again, since it may already have taken the machine's own zone.
    tzset();
}

// A key is the resource id as it is, then the date with month and day padded to two digits. Other
// tests write keys out as literals, so a change of this form breaks them too.
void TestBoardRules::cellKeys() {
    QCOMPARE(CellMap::key(12, QDate(2025, 3, 7)), QStringLiteral("12-2025-03-07"));
    QCOMPARE(CellMap::key(7, QDate(2024, 12, 25)), QStringLiteral("7-2024-12-25"));
}

// The rule behind these rows: the real time from start to end is divided by 24 hours and cut
// towards zero, and the engagement fills its start day plus that many days after it.
void TestBoardRules::cellMapSpans_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("overnight stays on its start day")
        << at(2025, 3, 3, 22) << at(2025, 3, 4, 6) << QStringList{"5-2025-03-03"};
    // 25 hours hold one whole period, so one day follows the start day.
    QTest::newRow("Monday 08 to Tuesday 09 takes both days")
        << at(2025, 3, 3, 8) << at(2025, 3, 4, 9) << QStringList{"5-2025-03-03", "5-2025-03-04"};
    // 23 hours hold none, although the engagement runs through most of Tuesday.
    QTest::newRow("Monday 18 to Tuesday 17 is Monday only")
        << at(2025, 3, 3, 18) << at(2025, 3, 4, 17) << QStringList{"5-2025-03-03"};
    // Minus 10 hours is cut to 0, which still gives the start day.
    QTest::newRow("end under a day before the start: start day")
        << at(2025, 3, 3, 18) << at(2025, 3, 3, 8) << QStringList{"5-2025-03-03"};
    // Minus 24 hours gives -1, so there is no cell at all. This is the border to the row above.
    QTest::newRow("end a day or more before the start: nowhere")
        << at(2025, 3, 4, 18) << at(2025, 3, 3, 18) << QStringList{};
    // 49 hours of real time over the autumn change: the last cell is the Monday.
    QTest::newRow("autumn change keeps the last day")
        << at(2024, 10, 26, 0) << at(2024, 10, 28, 0) << QStringList{"5-2024-10-26", "5-2024-10-27", "5-2024-10-28"};
    // 23 hours over the spring change are not a whole day.
    QTest::newRow("spring change short day")
        << at(2025, 3, 29, 12) << at(2025, 3, 30, 12) << QStringList{"5-2025-03-29"};
}

// The link pairs engagement 1 with resource 5, hence the "5-" in the expected keys. The lists are
// compared in order, so keys() must give the days in sequence.
void TestBoardRules::cellMapSpans() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, keys);
    CellMap map;
    map.merge({engagement(1, start, end)}, {BoardLink{1, 5}});
    QCOMPARE(map.keys(), keys);
}

void TestBoardRules::cellMapAcrossClockChanges_data() {
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QStringList>("keys");
    // The clock shows two hours but one has passed.
    QTest::newRow("spring: across the skipped 02:00")
        << at(2025, 3, 30, 1, 30) << at(2025, 3, 30, 3, 30) << QStringList{"5-2025-03-30"};
    QTest::newRow("spring: 03:00 to 03:00 is 23 hours")
        << at(2025, 3, 29, 3) << at(2025, 3, 30, 3) << QStringList{"5-2025-03-29"};
    // The change comes at 02:00 on the 30th, after this end, so these are a full 24 hours and
    // reach the second day.
    QTest::newRow("spring: midnight to midnight before the change")
        << at(2025, 3, 29, 0) << at(2025, 3, 30, 0) << QStringList{"5-2025-03-29", "5-2025-03-30"};
    // This day has 23 hours, so midnight to midnight falls short of a period, unlike the row
    // above.
    QTest::newRow("spring: the short day ending at midnight")
        << at(2025, 3, 30, 0) << at(2025, 3, 31, 0) << QStringList{"5-2025-03-30"};
    // The clock shows 95.5 hours, less the skipped one makes 94.5: three whole periods, so four
    // days and none on 1 April.
    QTest::newRow("spring: four days over the change")
        << at(2025, 3, 28, 10) << at(2025, 4, 1, 9, 30)
        << QStringList{"5-2025-03-28", "5-2025-03-29", "5-2025-03-30", "5-2025-03-31"};
    QTest::newRow("autumn: across the repeated hour")
        << at(2025, 10, 26, 1) << at(2025, 10, 26, 4) << QStringList{"5-2025-10-26"};
    // The clock shows 23 hours and the repeated one makes 24, just enough for the second day.
    QTest::newRow("autumn: 12:00 to 11:00 is 24 hours")
        << at(2025, 10, 25, 12) << at(2025, 10, 26, 11) << QStringList{"5-2025-10-25", "5-2025-10-26"};
    // 25 hours, so the next day gets a card although the engagement ends as that day begins.
    QTest::newRow("autumn: the long day ending at midnight")
        << at(2025, 10, 26, 0) << at(2025, 10, 27, 0) << QStringList{"5-2025-10-26", "5-2025-10-27"};
    QTest::newRow("autumn: ending at midnight after 16 hours")
        << at(2025, 10, 26, 8) << at(2025, 10, 27, 0) << QStringList{"5-2025-10-26"};
    // The clock shows 95.5 hours, plus the repeated one makes 96.5: four whole periods, so five
    // days. The spring row with the same clock times gets four.
    QTest::newRow("autumn: four days over the change")
        << at(2025, 10, 24, 10) << at(2025, 10, 28, 9, 30)
        << QStringList{"5-2025-10-24", "5-2025-10-25", "5-2025-10-26", "5-2025-10-27", "5-2025-10-28"};
    // 00:30 UTC is 01:30 in Rome before the change; 24 hours later it is the next day.
    QTest::newRow("a UTC end against a local start")
        << at(2025, 3, 30, 1, 30) << QDateTime(QDate(2025, 3, 31), QTime(0, 30), Qt::UTC)
        << QStringList{"5-2025-03-30", "5-2025-03-31"};
}

void TestBoardRules::cellMapAcrossClockChanges() {
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QStringList, keys);
    CellMap map;
    // Another engagement first, so that the days' offsets are already known when this one is placed.
    map.merge({engagement(2, at(2025, 3, 29, 8), at(2025, 10, 27, 9)), engagement(1, start, end)},
              {BoardLink{2, 6}, BoardLink{1, 5}});
    // The map also holds the keys of engagement 2 on resource 6, so those of resource 5 are picked
    // out before comparing.
    QStringList placed;
    for (const QString& key : map.keys())
        if (key.startsWith(u"5-"))
            placed << key;
    QCOMPARE(placed, keys);
}

void TestBoardRules::spanAgreesWithTheZoneEverywhereAroundAChange_data() {
    QTest::addColumn<QDate>("change");
    QTest::newRow("spring") << QDate(2025, 3, 30);
    QTest::newRow("autumn") << QDate(2025, 10, 26);
}

// Compares CellMap::lastDayIndex with a plain msecsTo division. In autumn the times from 02:00 to
// 03:00 occur twice, so both ways must also settle on the same one of the two.
void TestBoardRules::spanAgreesWithTheZoneEverywhereAroundAChange() {
    // Every half-hour start in the four days around the change and every end from a day before it to three days
    // after: the spans worked out with one lookup per day are those of Qt's own conversion of each value.
    QFETCH(QDate, change);
    // Starting two days early keeps the index from going negative: the first start is 48, and its
    // earliest end is 0. The division and remainder in wallTime need that.
    const QDate first = change.addDays(-2);
    const auto wallTime = [&](int halfHours) {
        return QDateTime(first.addDays(halfHours / 48), QTime(0, 0).addSecs(halfHours % 48 * 1800));
    };
    // One instance serves the whole loop, so what it has learnt about a day for one pair is reused
    // for later pairs and must hold for them as well.
    LocalInstants instants;
    int checked = 0;
    for (int s = 48; s < 5 * 48; ++s) {
        const QDateTime start = wallTime(s);
        for (int e = s - 48; e < s + 3 * 48; ++e) {
            const QDateTime end = wallTime(e);
            if (!start.isValid() || !end.isValid())
                continue; // inside the skipped hour
            // Integer division cuts towards zero: an end 10 hours before the start gives 0 and one
            // 24 hours before gives -1, the value lastDayIndex uses for no cell.
            const qint64 periods = start.msecsTo(end) / (24LL * 3600 * 1000);
            QCOMPARE(CellMap::lastDayIndex(engagement(1, start, end), instants), periods < 0 ? -1 : int(periods));
            ++checked;
        }
    }
    // 192 starts with 192 ends each make 36,864 pairs. The bound leaves room for the skipped hour
    // and fails the test if the loop passes over most of them.
    QVERIFY(checked > 30000);
}

void TestBoardRules::cellMapKeepsOneEngagementPerCell() {
    CellMap map;
    const QList<Engagement> read{engagement(1, at(2025, 3, 3, 8), at(2025, 3, 4, 9)),
                                 engagement(2, at(2025, 3, 3, 10), std::nullopt),
                                 engagement(3, std::nullopt, at(2025, 3, 3, 10))};
    // Linked twice to vehicle 5, once to 6; links without a read engagement or without dates place nothing.
    map.merge(read,
              {BoardLink{1, 5}, BoardLink{1, 5}, BoardLink{1, 6}, BoardLink{2, 5}, BoardLink{3, 5}, BoardLink{99, 5}});
    // Engagement 1 lasts 25 hours and so fills two days, on vehicles 5 and 6: four cells.
    // Engagement 2 has no end and 3 no start, so neither adds a cell or a second card.
    QCOMPARE(map.size(), 4);
    QCOMPARE(map.engagements("5-2025-03-03").size(), 1);
    QCOMPARE(map.engagements("5-2025-03-04").size(), 1);
    QCOMPARE(map.engagements("6-2025-03-04").size(), 1);
    // A paging read that returns the same engagement again adds nothing.
    map.merge({engagement(1, at(2025, 3, 3, 8), at(2025, 3, 4, 9))}, {BoardLink{1, 5}});
    QCOMPARE(map.engagements("5-2025-03-04").size(), 1);
    QVERIFY(!map.contains("5-2025-03-05"));
    // Only the exact spelling of a key names a cell.
    QVERIFY(map.find(5, QDate(2025, 3, 4)));
    // An invalid date finds no cell, even for a resource that has some.
    QVERIFY(!map.find(5, QDate()));
    // Variants a lenient parser might accept: a leading zero, a plus sign, trailing characters, a
    // one-digit day, another divider, a missing id, 30 February and an empty key.
    for (const char* other : {"05-2025-03-04", "+5-2025-03-04", "5-2025-3-04x", "5-2025-03-4", "5_2025-03-04",
                              "-2025-03-04", "5-2025-02-30", ""})
        QVERIFY2(!map.contains(QString::fromLatin1(other)), other);
}

// The 14:00 engagement is merged ahead of the 08:00 one, and sortCells brings them into order of
// start. It is a separate step after merge.
void TestBoardRules::cellMapSortsNoStartLast() {
    CellMap map;
    map.merge(
        {engagement(1, at(2025, 3, 3, 14), at(2025, 3, 3, 15)), engagement(2, at(2025, 3, 3, 8), at(2025, 3, 3, 9))},
        {BoardLink{1, 5}, BoardLink{2, 5}});
    map.sortCells();
    const QList<Engagement> cell = map.engagements("5-2025-03-03");
    QCOMPARE(cell[0].id, 2);
    QCOMPARE(cell[1].id, 1);
}

// Records handed over to be moved into their cells arrive whole in every cell, however many they fill; a list that
// is shared, or given to be copied, keeps its records.
void TestBoardRules::cellMapTakesRecordsWhole_data() {
    QTest::addColumn<QString>("handed");
    QTest::newRow("copied") << "copied";
    QTest::newRow("moved") << "moved";
    QTest::newRow("moved while shared") << "shared";
}

// An engagement can be moved into one cell at most, so with several cells to fill the others need
// copies. The note shows whether a record arrived whole, since a moved-from string would be empty.
void TestBoardRules::cellMapTakesRecordsWhole() {
    QFETCH(QString, handed);
    QList<Engagement> read{engagement(1, at(2025, 3, 3, 8), at(2025, 3, 4, 9), QStringLiteral("due giorni")),
                           engagement(2, at(2025, 3, 3, 10), at(2025, 3, 3, 11), QStringLiteral("uno"))};
    // For "shared" this second list refers to the same data as read, so moving the records out of
    // read would also empty them here.
    const QList<Engagement> kept = handed == "shared" ? read : QList<Engagement>{};
    // Engagement 1 fills two days on two vehicles, and vehicle 5 twice; engagement 2 one cell.
    const QList<BoardLink> links{BoardLink{1, 5}, BoardLink{2, 6}, BoardLink{1, 6}, BoardLink{1, 5}};
    CellMap map;
    if (handed == "copied")
        map.merge(read, links);
    else
        map.merge(std::move(read), links);
    // Engagement 1 fills both days on vehicles 5 and 6, four cells in all; engagement 2 joins one
    // of those, and the repeated link adds nothing.
    QCOMPARE(map.size(), 4);
    for (const char* key : {"5-2025-03-03", "5-2025-03-04", "6-2025-03-04"}) {
        const QList<Engagement> cell = map.engagements(QString::fromLatin1(key));
        QCOMPARE(cell.size(), 1);
        QCOMPARE(cell[0].note, QStringLiteral("due giorni"));
    }
    // Without sortCells the cell follows the order of the links: {2, 6} stands before {1, 6}, so
    // engagement 2 comes first although it starts later.
    const QList<Engagement> both = map.engagements(QStringLiteral("6-2025-03-03"));
    QCOMPARE(both.size(), 2);
    QCOMPARE(both[0].note, QStringLiteral("uno"));
    QCOMPARE(both[1].note, QStringLiteral("due giorni"));
    // In the moved case read is not looked at again, because its contents after the move are not
    // part of the rule.
    if (handed == "copied")
        QCOMPARE(read[0].note, QStringLiteral("due giorni"));
    if (handed == "shared") {
        QCOMPARE(kept[0].note, QStringLiteral("due giorni"));
        QCOMPARE(kept[1].note, QStringLiteral("uno"));
    }
}

// A window starts two calendar days before today, and daysBack moves that start further into the
// past.
void TestBoardRules::windowStartsInCalendarDays_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("daysBack");
    QTest::addColumn<QDate>("start");
    QTest::newRow("ordinary") << at(2025, 3, 5, 10) << 0 << QDate(2025, 3, 3);
    // Just after midnight after the spring change: 48 hours back would land on the Friday.
    QTest::newRow("after spring change") << at(2025, 3, 31, 0, 30) << 0 << QDate(2025, 3, 29);
    // Here too hours would mislead: 48 hours before 23:30 on the 28th is 00:30 on the 27th, a day
    // late.
    QTest::newRow("after autumn change") << at(2024, 10, 28, 23, 30) << 0 << QDate(2024, 10, 26);
    // 60 and the usual 2 make 62 days before 5 March, which is 2 January.
    QTest::newRow("one step back") << at(2025, 3, 5, 10) << 60 << QDate(2025, 1, 2);
}

void TestBoardRules::windowStartsInCalendarDays() {
    QFETCH(QDateTime, now);
    QFETCH(int, daysBack);
    QFETCH(QDate, start);
    QCOMPARE(DayWindow::start(now.date(), daysBack), start.startOfDay());
}

void TestBoardRules::dayListAndSeparators() {
    // A window on the first of a month has no separator in front.
    QCOMPARE(dayList(DayWindow::entries(QDate(2025, 3, 3), 0, 4)), QStringLiteral("03-01 03-02 03-03 03-04"));
    // The window starts on 27 February. The separator stands before the first day of the new month
    // and is not counted, so five days give six entries.
    QCOMPARE(dayList(DayWindow::entries(QDate(2025, 3, 1), 0, 5)),
             QStringLiteral("02-27 02-28 |3/2025 03-01 03-02 03-03"));
    // Over the turn of the year the separator carries the month and year that begin, not those
    // that end.
    QCOMPARE(dayList(DayWindow::entries(QDate(2025, 1, 2), 0, 3)), QStringLiteral("12-31 |1/2025 01-01 01-02"));
    QVERIFY(DayWindow::entries(QDate(2025, 3, 3), 0, 0).isEmpty());
    // 60 days over the autumn change: every day once, none shifted.
    const QList<CalendarEntry> autumn = DayWindow::entries(QDate(2024, 10, 20), 0, 60);
    int days = 0;
    QDate previous;
    for (const CalendarEntry& entry : autumn) {
        // Separators are no days, so they neither count towards the 60 nor break the run of
        // consecutive dates.
        if (entry.isSeparator)
            continue;
        if (previous.isValid())
            QCOMPARE(previous.daysTo(entry.day), 1);
        previous = entry.day;
        ++days;
    }
    QCOMPARE(days, 60);
    // The second argument chooses between the month's short name and its two-digit number.
    QCOMPARE(DayWindow::separatorLabel(CalendarEntry::separator(3, 2025), false), QStringLiteral("Mar/2025"));
    QCOMPARE(DayWindow::separatorLabel(CalendarEntry::separator(3, 2025), true), QStringLiteral("03/2025"));
    QCOMPARE(DayWindow::dayLabel(QDate(2025, 3, 3)), QStringLiteral("lun 03/03"));
}

void TestBoardRules::pagingRanges() {
    const QDate today(2025, 3, 5);
    // After one step back (window from 62 days before today, 120 days) a step forward reads from 58 days on.
    const auto next = DayWindow::nextRange(today, 60, 120);
    // The window starts at -62 and holds 120 days, so it ends at 58; the next 60 days end at 118.
    // The end of a 180-day window, checked below, has to be that same moment.
    QCOMPARE(next.first, today.addDays(58).startOfDay());
    QCOMPARE(next.second, today.addDays(118).startOfDay());
    QCOMPARE(DayWindow::end(today, 60, 180), today.addDays(118).startOfDay());
    // With no step back the window starts at -2. The range before it ends exactly there, so pages
    // meet without a gap or an overlap.
    const auto previous = DayWindow::previousRange(today, 0);
    QCOMPARE(previous.first, today.addDays(-62).startOfDay());
    QCOMPARE(previous.second, today.addDays(-2).startOfDay());
    // Over the autumn change the range is still whole days.
    const auto autumn = DayWindow::nextRange(QDate(2024, 10, 1), 0, 60);
    // Counted in hours from the window's start in summer time, the end would fall at 23:00 instead
    // of midnight.
    QCOMPARE(autumn.second.time(), QTime(0, 0));
}

// Six or eight hexadecimal digits are read, here after "#" or "&h"; six give an opaque colour. The
// other texts give the same grey instead of an error.
void TestBoardRules::colorReader_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("absent");
    QTest::addColumn<QRgb>("argb");
    QTest::newRow("hash six") << "#1E88E5" << false << QRgb(0xFF1E88E5);
    // The leading 00 does not make the colour transparent: it comes back as FF, whereas the 80 in
    // the next row is kept.
    QTest::newRow("stored form") << "&h001E88E5" << false << QRgb(0xFF1E88E5);
    QTest::newRow("eight digits keep alpha") << "#801E88E5" << false << QRgb(0x801E88E5);
    QTest::newRow("three digits grey") << "#ABC" << false << QRgb(0xFF9E9E9E);
    QTest::newRow("seven digits grey") << "#1234567" << false << QRgb(0xFF9E9E9E);
    QTest::newRow("not hexadecimal") << "#12345G" << false << QRgb(0xFF9E9E9E);
    // Six characters long, and a number parser that accepts signs would take it, so the digits
    // have to be checked one by one.
    QTest::newRow("signed") << "+12345" << false << QRgb(0xFF9E9E9E);
    QTest::newRow("empty") << "" << false << QRgb(0xFF9E9E9E);
    QTest::newRow("absent") << "" << true << QRgb(0xFF9E9E9E);
}

void TestBoardRules::colorReader() {
    QFETCH(QString, text);
    QFETCH(bool, absent);
    QFETCH(QRgb, argb);
    // A QString column cannot hold a missing value, so the flag turns the row into nullopt. An
    // absent colour and an empty one are separate inputs with the same result.
    const std::optional<QString> value = absent ? std::nullopt : std::optional<QString>(text);
    QCOMPARE(BoardColors::hexToColor(value).rgba(), argb);
}

void TestBoardRules::colorsFromPreferences() {
    TempStore dir;
    PreferencesStore store(dir.filePath("prefs.json"));
    // Most keys set here end in the mode they belong to. This one is for the dark mode, so the
    // light read below still gets its default holiday colour.
    store.setString("defaultHolidayColor_dark", "#102030");
    store.setString("defaultTodayColor_light", "#ABC");
    store.setDouble("engagementBackgroundOpacity", 0.25);
    store.setString("defaultHeaderColor_light", "#FF0000");
    const BoardColors light = BoardColors::read(store, false, BoardKind::employee);
    QCOMPARE(light.holiday.rgba(), QRgb(0xFFFFEBEE));
    // The stored "#ABC" cannot be read, and the result is the reader's grey, not the default for
    // today. A default applies when nothing is stored.
    QCOMPARE(light.today.rgba(), QRgb(0xFF9E9E9E));
    QCOMPARE(light.header.rgba(), QRgb(0xFFE0E5EC)); // fixed in the light mode
    QCOMPARE(light.engagementBackgroundOpacity, 0.25);
    QCOMPARE(light.confirmButtonText->rgba(), QRgb(0xFF495AB9));
    // The same store read for the dark mode: the holiday colour is now the stored one, while the
    // row and line colours, never set here, are the dark defaults.
    const BoardColors dark = BoardColors::read(store, true, BoardKind::vehicle);
    QCOMPARE(dark.holiday.rgba(), QRgb(0xFF102030));
    QCOMPARE(dark.normalRow.rgba(), QRgb(0xFF1E1E1E));
    QCOMPARE(dark.gridLine.rgba(), QRgb(0xFF424242));
}

// The amount is taken off the lightness and stops at black: grey at about 0.5 less 0.6 gives 0,
// and pure red at 0.5 less 0.2 gives 0.3. Hue and alpha stay as they were.
void TestBoardRules::darken() {
    const QColor grey = QColor::fromRgba(0xFF808080);
    QCOMPARE(BoardColors::darken(grey, 0.6).rgba(), QRgb(0xFF000000));
    QCOMPARE(BoardColors::darken(QColor::fromRgba(0x80FFFFFF), 0.2).alpha(), 0x80);
    const QColor red = BoardColors::darken(QColor::fromRgba(0xFFFF0000), 0.2);
    QCOMPARE(red.hslHue(), 0);
    QVERIFY(qAbs(red.lightnessF() - 0.3) < 0.01);
}

void TestBoardRules::cardTextColor() {
    // Exactly 0.5 still gets white text; black begins just above it.
    QCOMPARE(BoardColors::textColorForLuminance(0.5), QColor(Qt::white));
    QCOMPARE(BoardColors::textColorForLuminance(0.5001), QColor(Qt::black));
    // With the flag true this almost black card gets black text, which its own brightness would
    // not give. With false, the yellow and the blue below are judged by their brightness.
    QCOMPARE(BoardColors::cardTextColor(QColor::fromRgba(0xFF1E1E1E), true), QColor(Qt::black));
    QCOMPARE(BoardColors::cardTextColor(QColor::fromRgba(0xFFFFFF00), false), QColor(Qt::black));
    QCOMPARE(BoardColors::cardTextColor(QColor::fromRgba(0xFF1E88E5), false), QColor(Qt::white));
}

void TestBoardRules::rowBackgrounds() {
    // Opened on Wednesday 5 March 2025: the window starts on Monday 3.
    const QDate today(2025, 3, 5);
    HolidayRule rule;
    const BoardColors c = BoardColors::defaults(false);
    // The two plain colours take turns over ordinary days only. Today and the weekend use up no
    // turn, so Thursday is normal after Tuesday's alternate, and the next Monday is normal after
    // Friday's.
    const QList<QColor> rows = rule.calculateRowBackgrounds(DayWindow::entries(today, 0, 8), today, c);
    const QList<QColor> expected{c.normalRow,    c.alternateRow, c.today,   c.normalRow,
                                 c.alternateRow, c.holiday,      c.holiday, c.normalRow};
    QCOMPARE(rows, expected);
}

void TestBoardRules::holidays() {
    HolidayRule rule;
    Holiday christmas;
    christmas.day = 25;
    christmas.month = 12;
    rule.setHolidays({christmas});
    // 25 December is a Thursday in 2025 and a Friday in 2026, so the weekend rule cannot be what
    // answers. A holiday given by day and month returns each year.
    QVERIFY(rule.isHoliday(QDate(2025, 12, 25)));
    QVERIFY(rule.isHoliday(QDate(2026, 12, 25)));
    QVERIFY(rule.isHoliday(QDate(2025, 4, 21))); // Easter Monday
    rule.showEaster = false;
    QVERIFY(!rule.isHoliday(QDate(2025, 4, 21)));
    rule.showSaturday = false;
    QVERIFY(!rule.isHoliday(QDate(2025, 3, 8)));
    // Saturday and Sunday have separate switches, and turning off the first leaves the second in
    // force.
    QVERIFY(rule.isHoliday(QDate(2025, 3, 9)));

    // Separator between ordinary days: Friday 28 Feb, |3, Saturday... use weekends off to see the pairing.
    rule.showSunday = false;
    const BoardColors c = BoardColors::defaults(false);
    const QDate today(2025, 3, 10);
    // Today, 10 March, lies outside these entries, so it takes no row. The separator has its own
    // colour and uses up no turn: 28 February is normal and 1 March alternate.
    const QList<QColor> rows = rule.calculateRowBackgrounds(DayWindow::entries(QDate(2025, 3, 2), 0, 3), today, c);
    // 28 Feb, separator, 1 Mar, 2 Mar
    QCOMPARE(rows, (QList<QColor>{c.normalRow, c.monthSeparator, c.alternateRow, c.normalRow}));
    Holiday todayHoliday;
    todayHoliday.day = 10;
    todayHoliday.month = 3;
    rule.setHolidays({todayHoliday});
    // When today is also a holiday, the colour for today wins.
    QCOMPARE(rule.calculateRowBackgrounds({CalendarEntry::forDay(today)}, today, c).first(), c.today);
}

// Resource 10 has two cards on 2 March and resource 11 one card with a long note on 3 March. Row 0
// and column 0 are headers, so four days and two vehicles make five rows and three columns.
void TestBoardRules::extents() {
    TextLayoutCache texts;
    const QList<CalendarEntry> entries = DayWindow::entries(QDate(2025, 3, 3), 0, 4); // 1..4 March
    const QList<BoardResource> resources{{10, "A", false}, {11, "B", true}};
    const QList<double> widths{150, 200};
    CellMap cells;
    const QString longNote = QStringLiteral("Una nota lunga che va a capo su più righe nella cella del veicolo, "
                                            "con molte parole per riempire almeno tre righe di testo");
    cells.merge({engagement(1, at(2025, 3, 2, 8), at(2025, 3, 2, 9)),
                 engagement(2, at(2025, 3, 2, 10), at(2025, 3, 2, 11)),
                 engagement(3, at(2025, 3, 3, 8), at(2025, 3, 3, 9), longNote)},
                {BoardLink{1, 10}, BoardLink{2, 10}, BoardLink{3, 11}});
    QSet<int> expanded;
    BoardLayout layout;
    layout.build({BoardKind::vehicle, &entries, &resources, &widths, &cells, &expanded, &texts});
    QCOMPARE(layout.rowCount(), 5);
    QCOMPARE(layout.columnCount(), 3);
    QCOMPARE(layout.rowExtent(0), 55.0);
    QCOMPARE(layout.rowExtent(1), 36.0);                  // empty day
    QCOMPARE(layout.rowExtent(2), 8 + 56 + 4 + 56 + 1.0); // two cards: 125
    QCOMPARE(layout.rowExtent(3), 8 + 56 + 1.0);
    QCOMPARE(layout.columnExtent(0), 80.0);
    QCOMPARE(layout.columnExtent(2), 200.0);
    // Unfolding the note makes its row taller, by the note's height.
    expanded.insert(3);
    layout.build({BoardKind::vehicle, &entries, &resources, &widths, &cells, &expanded, &texts});
    // The note is measured at the column's 200 less 16. If it came to 45.2 high, the row would be
    // 8 + 45.2 + 58 = 111.2, rounded up to 112, plus 1: 113 instead of the 65 when folded. The
    // check that follows makes sure the note really wraps.
    const double h = texts.wrappedHeight(longNote, TextLayoutCache::Style::cardNote, 200 - 16);
    QVERIFY(h > 16);
    QCOMPARE(layout.rowExtent(3), std::ceil(8 + h + 58) + 1);

    // The operator board: 61 for an operator without engagements, 60n + 5 with n cards.
    const QList<double> dayWidths(entries.size(), 150);
    // On this board resources are rows and days are columns, so the widths are one per calendar
    // entry. Two cards give 60 x 2 + 5 = 125 and one gives 65, although engagement 3 is still in
    // the expanded set.
    BoardLayout transposed;
    transposed.build({BoardKind::employee, &entries, &resources, &dayWidths, &cells, &expanded, &texts});
    QCOMPARE(transposed.rowExtent(0), 40.0);
    QCOMPARE(transposed.rowExtent(1), 125.0);
    QCOMPARE(transposed.rowExtent(2), 65.0); // never unfolded
    QCOMPARE(transposed.columnExtent(0), 100.0);
}

// Points are in viewport coordinates, before scrolling is added. Row, column and card are what the
// hit must report, with -1 for what does not apply.
void TestBoardRules::hitTest_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("scroll");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("card");
    // Columns: 0..80 date, 80..230 vehicle 10, 230..430 vehicle 11. Rows: 0..55 header, 55..91 day 1, 91..216 day 2.
    QTest::newRow("filter button") << QPointF(30, 27) << QPointF() << int(BoardHit::filterButton) << 0 << 0 << -1;
    QTest::newRow("today button") << QPointF(50, 27) << QPointF() << int(BoardHit::todayButton) << 0 << 0 << -1;
    QTest::newRow("vehicle header") << QPointF(150, 20) << QPointF() << int(BoardHit::resourceHeader) << 0 << 1 << -1;
    // 5 short of the column's right edge at 230, where the header resizes the column instead of
    // answering as a header.
    QTest::newRow("resize handle") << QPointF(225, 20) << QPointF() << int(BoardHit::resizeHandle) << 0 << 1 << -1;
    QTest::newRow("date cell") << QPointF(40, 70) << QPointF() << int(BoardHit::dateCell) << 1 << 0 << -1;
    QTest::newRow("empty cell") << QPointF(150, 70) << QPointF() << int(BoardHit::cell) << 1 << 1 << -1;
    QTest::newRow("first card") << QPointF(150, 100) << QPointF() << int(BoardHit::card) << 2 << 1 << 0;
    // Day 2 starts at 91 and its first card 4 below, so the cards cover 95 to 151 and 155 to 211.
    // 152 falls between them and belongs to the cell.
    QTest::newRow("gap between cards") << QPointF(150, 152) << QPointF() << int(BoardHit::cell) << 2 << 1 << -1;
    QTest::newRow("second card") << QPointF(150, 160) << QPointF() << int(BoardHit::card) << 2 << 1 << 1;
    // The card of row 3 spans 234 to 426 across and 220 to 276 down. The point, (414, 266), lies
    // in its lower right corner.
    QTest::newRow("fold button") << QPointF(230 + 200 - 4 - 4 - 8, 216 + 4 + 56 - 2 - 8) << QPointF()
                                 << int(BoardHit::foldButton) << 3 << 2 << 0;
    // Scrolled by 36: the pinned header still answers; the first card moved up.
    QTest::newRow("header stays pinned") << QPointF(150, 20) << QPointF(0, 36) << int(BoardHit::resourceHeader) << 0
                                         << 1 << -1;
    // 64 plus the scroll of 36 is 100, the same place as in the unscrolled first card row.
    QTest::newRow("scrolled card") << QPointF(150, 64) << QPointF(0, 36) << int(BoardHit::card) << 2 << 1 << 0;
    // The column ignores the horizontal scroll: 40 + 100 would otherwise fall in vehicle 10's
    // column.
    QTest::newRow("date column pinned") << QPointF(40, 100) << QPointF(100, 0) << int(BoardHit::dateCell) << 2 << 0
                                        << -1;
    // 100 + 150 is 250, past the border at 230, so the hit is in the second vehicle's column.
    QTest::newRow("scrolled to second vehicle")
        << QPointF(100, 70) << QPointF(150, 0) << int(BoardHit::cell) << 1 << 2 << -1;
    QTest::newRow("outside") << QPointF(1000, 70) << QPointF() << int(BoardHit::none) << -1 << -1 << -1;
}

void TestBoardRules::hitTest() {
    QFETCH(QPointF, point);
    QFETCH(QPointF, scroll);
    QFETCH(int, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, card);
    TextLayoutCache texts;
    const QList<CalendarEntry> entries = DayWindow::entries(QDate(2025, 3, 3), 0, 4);
    const QList<BoardResource> resources{{10, "A", false}, {11, "B", false}};
    const QList<double> widths{150, 200};
    CellMap cells;
    // The note of engagement 3 has a line break, so it needs a fold button whatever the font's
    // width. Nothing is expanded, so the row keeps the folded height on which the points are
    // based.
    cells.merge({engagement(1, at(2025, 3, 2, 8), at(2025, 3, 2, 9)),
                 engagement(2, at(2025, 3, 2, 10), at(2025, 3, 2, 11)),
                 engagement(3, at(2025, 3, 3, 8), at(2025, 3, 3, 9), QStringLiteral("riga uno\nriga due"))},
                {BoardLink{1, 10}, BoardLink{2, 10}, BoardLink{3, 11}});
    const QSet<int> expanded;
    BoardLayout layout;
    layout.build({BoardKind::vehicle, &entries, &resources, &widths, &cells, &expanded, &texts});
    const BoardHit hit = layout.hitTest(point, scroll);
    QCOMPARE(int(hit.kind), kind);
    QCOMPARE(hit.row, row);
    QCOMPARE(hit.column, column);
    QCOMPARE(hit.cardIndex, card);
}

// A note needs folding when it has more than one line, either by its own line break or by wrapping
// at the given width. A missing note and a null string need none.
void TestBoardRules::noteNeedsFold() {
    TextLayoutCache texts;
    QVERIFY(!BoardLayout::doesNoteNeedExpansion(engagement(1, {}, {}), 150, texts));
    QVERIFY(!BoardLayout::doesNoteNeedExpansion(engagement(1, {}, {}, QString()), 150, texts));
    QVERIFY(BoardLayout::doesNoteNeedExpansion(engagement(1, {}, {}, QStringLiteral("a\nb")), 150, texts));
    QVERIFY(!BoardLayout::doesNoteNeedExpansion(engagement(1, {}, {}, QStringLiteral("breve")), 150, texts));
    QVERIFY(BoardLayout::doesNoteNeedExpansion(
        engagement(1, {}, {}, QStringLiteral("una nota davvero troppo lunga per una riga sola")), 150, texts));
    // Measured once per text and width.
    const qint64 made = texts.layoutsMade();
    // This is a new engagement with a text already measured at this width, so the count of layouts
    // must stay the same: the cache goes by text and width, not by record.
    BoardLayout::doesNoteNeedExpansion(engagement(1, {}, {}, QStringLiteral("breve")), 150, texts);
    QCOMPARE(texts.layoutsMade(), made);
}

// A missing end leaves the dash with nothing after it, while a record without start and end has no
// text at all.
void TestBoardRules::badgeText() {
    QCOMPARE(BoardLayout::timeText(engagement(1, at(2025, 3, 3, 8), at(2025, 3, 3, 10, 30))),
             QStringLiteral("08:00 - 10:30"));
    QCOMPARE(BoardLayout::timeText(engagement(1, at(2025, 3, 3, 8), std::nullopt)), QStringLiteral("08:00 - "));
    QCOMPARE(BoardLayout::timeText(engagement(1, std::nullopt, std::nullopt)), QString());
}

// The include below brings in the moc output for the class declared in this source file.
QTEST_MAIN(TestBoardRules)
#include "tst_board_rules.moc"
