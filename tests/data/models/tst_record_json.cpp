/*
 * Checks how single JSON values and date texts become typed record fields and are written back as
 * JSON. Most tests are tables: a data slot lists texts with the expected result, or "error" for a
 * FormatException, and the test slot of the same name runs once for each row. Date texts go in by
 * two routes, as a QString and as the bytes of an answer read through AnswerRows, and both must
 * agree even when the same text has been read before or is being read by other threads. The last
 * tests take rows from a QVariantMap and from a real SQLite table through cacheRowToJson, so that
 * the cache gives the readers the kinds of value they expect.
 */
#include "data/models/cache_row.h"
#include "data/models/employee.h"
#include "data/models/format_exception.h"
#include "data/models/record_json.h"
#include "support/temp_store.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <thread>
#include <vector>

using RecordJson::Json;

// Qt Test finds the private slots by name: it calls a slot ending in _data first, then runs the
// slot without that ending once for each row added. A renamed pair must keep the two names in
// step. The rows for 2024-03-31 also need the process's local zone to be one whose clocks go from
// 02:00 to 03:00 on that day.
class TestRecordJson : public QObject {
    Q_OBJECT
private slots:
    void fieldKinds_data();
    void fieldKinds();
    void dateTimeRoundTrip_data();
    void dateTimeRoundTrip();
    void badDateTimeText_data();
    void badDateTimeText();
    void textsNearTheWrittenFormReadAsAlways_data();
    void textsNearTheWrittenFormReadAsAlways();
    void threadsReadTheSameTextsAlike();
    void nonLocalValuesAreWrittenAsUtc();
    void cacheRowKeepsKinds();
    void sqliteRowReadsLikeServiceRow();
};

// Reads the value under one key with the named reader and writes it back with the matching writer.
static QString readAndWrite(const QString& reader, const Json& row) {
    // The key must be the one fieldKinds fills in. When the row has no such key, the readers meet
    // a missing value rather than a null.
    const char* k = "K";
    Json out;
    // The two plain integer readers return a value that goes into JSON as it is; the other readers
    // are paired with their writer. A reader that rejects the value throws from here, before
    // anything is written, and the caller sees the exception. An unknown reader name ends the
    // process through qFatal, so a misspelt name in a data row cannot pass for an expected
    // "error".
    if (reader == "int")
        out = RecordJson::readInt(row, k);
    else if (reader == "strictInt")
        out = RecordJson::readStrictInt(row, k);
    else if (reader == "optionalInt")
        out = RecordJson::writeOptionalInt(RecordJson::readOptionalInt(row, k));
    else if (reader == "optionalReal")
        out = RecordJson::writeOptionalReal(RecordJson::readOptionalReal(row, k));
    else if (reader == "text")
        out = RecordJson::writeText(RecordJson::readText(row, k));
    else if (reader == "optionalText")
        out = RecordJson::writeOptionalText(RecordJson::readOptionalText(row, k));
    else if (reader == "flag")
        out = RecordJson::writeFlag(RecordJson::readFlag(row, k));
    else if (reader == "dateTime")
        out = RecordJson::writeOptionalDateTime(RecordJson::readOptionalDateTime(row, k));
    else
        qFatal("unknown reader");
    // dump() keeps the number kind visible in the text: an integer gives 10 and a real gives 10.0,
    // which is how the rows tell the two apart.
    return QString::fromStdString(out.dump());
}

// The same odd values are put to several readers because their rules differ. A required reader
// fails on a missing key or a null where an optional one gives null. A flag never fails in these
// rows, whatever kind it is given.
void TestRecordJson::fieldKinds_data() {
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("value");   // JSON text, or empty for a missing key
    QTest::addColumn<QString>("written"); // what the writer gives back, or "error"

    QTest::newRow("int integer") << "int"
                                 << "7"
                                 << "7";
    // A real is cut toward zero, not rounded and not floored: 7.9 gives 7 here, and -7.9 gives -7
    // in the next row, where flooring would give -8.
    QTest::newRow("int real truncates") << "int"
                                        << "7.9"
                                        << "7";
    QTest::newRow("int negative real toward zero") << "int"
                                                   << "-7.9"
                                                   << "-7";
    QTest::newRow("int text") << "int"
                              << "\"7\""
                              << "error";
    QTest::newRow("int boolean") << "int"
                                 << "true"
                                 << "error";
    QTest::newRow("int null") << "int"
                              << "null"
                              << "error";
    QTest::newRow("int missing") << "int"
                                 << ""
                                 << "error";
    // 4294967296 is 2 to the 32nd, so keeping just its low 32 bits would give 0, a believable id.
    // The reader must fail instead.
    QTest::newRow("int out of range") << "int"
                                      << "4294967296"
                                      << "error";
    QTest::newRow("strictInt integer") << "strictInt"
                                       << "4"
                                       << "4";
    // The strict reader looks at the kind of number and not at its value: 4.0 is whole, yet it is
    // refused because it was written as a real. readInt would accept it.
    QTest::newRow("strictInt real") << "strictInt"
                                    << "4.0"
                                    << "error";
    QTest::newRow("optionalInt real") << "optionalInt"
                                      << "1.0"
                                      << "1";
    QTest::newRow("optionalInt zero") << "optionalInt"
                                      << "0"
                                      << "0";
    QTest::newRow("optionalInt missing") << "optionalInt"
                                         << ""
                                         << "null";
    QTest::newRow("optionalInt null") << "optionalInt"
                                      << "null"
                                      << "null";
    QTest::newRow("optionalInt text") << "optionalInt"
                                      << "\"1\""
                                      << "error";
    // The field is a double, so an integer comes back as a real: 10 is read and 10.0 written. A
    // comparison of JSON texts has to allow for that change.
    QTest::newRow("optionalReal integer becomes real") << "optionalReal"
                                                       << "10"
                                                       << "10.0";
    QTest::newRow("optionalReal fraction") << "optionalReal"
                                           << "2.5"
                                           << "2.5";
    QTest::newRow("optionalReal missing") << "optionalReal"
                                          << ""
                                          << "null";
    QTest::newRow("optionalReal text") << "optionalReal"
                                       << "\"2.5\""
                                       << "error";
    QTest::newRow("text") << "text"
                          << "\"Rossi\""
                          << "\"Rossi\"";
    QTest::newRow("text empty") << "text"
                                << "\"\""
                                << "\"\"";
    QTest::newRow("text number") << "text"
                                 << "5"
                                 << "error";
    QTest::newRow("text null") << "text"
                               << "null"
                               << "error";
    // The doubled backslash hands the JSON parser the escape itself, which it turns into the
    // letter. The writer gives the letter back unescaped, so equal values need not have equal JSON
    // texts.
    QTest::newRow("optionalText unicode") << "optionalText"
                                          << "\"Citt\\u00e0\""
                                          << "\"Città\"";
    QTest::newRow("optionalText null") << "optionalText"
                                       << "null"
                                       << "null";
    QTest::newRow("optionalText number") << "optionalText"
                                         << "5"
                                         << "error";
    QTest::newRow("optionalText boolean") << "optionalText"
                                          << "false"
                                          << "error";
    QTest::newRow("flag 1") << "flag"
                            << "1"
                            << "1";
    QTest::newRow("flag 0") << "flag"
                            << "0"
                            << "0";
    QTest::newRow("flag 1.0") << "flag"
                              << "1.0"
                              << "1";
    // Only the number 1, as an integer or as 1.0, sets a flag. Other numbers, the boolean true and
    // the text "1" read as a present 0 and not as null, so no value, or a wrong one, can be told
    // apart from each other.
    QTest::newRow("flag 2") << "flag"
                            << "2"
                            << "0";
    QTest::newRow("flag -1") << "flag"
                             << "-1"
                             << "0";
    QTest::newRow("flag true is false") << "flag"
                                        << "true"
                                        << "0";
    QTest::newRow("flag text 1 is false") << "flag"
                                          << "\"1\""
                                          << "0";
    QTest::newRow("flag null") << "flag"
                               << "null"
                               << "null";
    QTest::newRow("flag missing") << "flag"
                                  << ""
                                  << "null";
    QTest::newRow("dateTime local") << "dateTime"
                                    << "\"2024-03-05T08:30:00\""
                                    << "\"2024-03-05T08:30:00.000\"";
    QTest::newRow("dateTime null") << "dateTime"
                                   << "null"
                                   << "null";
    // The digits spell a date, but the value is a JSON number. The kind is checked, so it fails
    // instead of being turned into text and then read.
    QTest::newRow("dateTime number") << "dateTime"
                                     << "20240305"
                                     << "error";
    QTest::newRow("dateTime bad text") << "dateTime"
                                       << "\"05/03/2024\""
                                       << "error";
}

// Builds a row with the value under "K" and compares what comes back from the reader and its
// writer, or expects the failure.
void TestRecordJson::fieldKinds() {
    QFETCH(QString, reader);
    QFETCH(QString, value);
    QFETCH(QString, written);
    Json row = Json::object();
    // A second key keeps the row from being empty, so the rows for a missing key test a lookup
    // that fails in an object that has other content.
    row["OTHER"] = "ignored";
    // An empty column leaves the key out altogether, while the text null is parsed and stored as a
    // JSON null. Parsing also fixes the number kind: "4" becomes an integer and "4.0" a real.
    if (!value.isEmpty())
        row["K"] = Json::parse(value.toStdString());
    if (written == "error") {
        // The exception must be a FormatException; a JSON library error escaping from a reader
        // would fail the row.
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(reader, row));
        return;
    }
    QCOMPARE(readAndWrite(reader, row), written);
}

// The third column says which kind of time must come out. A text with no zone is local time; a
// text with a z or an offset becomes UTC, its offset already taken off.
void TestRecordJson::dateTimeRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("utc");

    QTest::newRow("local") << "2024-03-05T08:30:00"
                           << "2024-03-05T08:30:00.000" << false;
    QTest::newRow("local written form") << "2024-03-05T08:30:00.000"
                                        << "2024-03-05T08:30:00.000" << false;
    QTest::newRow("utc with blank") << "2024-03-05 08:30:00Z"
                                    << "2024-03-05T08:30:00.000Z" << true;
    QTest::newRow("utc lower z") << "2024-03-05T08:30:00.250z"
                                 << "2024-03-05T08:30:00.250Z" << true;
    QTest::newRow("date only is local midnight") << "2024-03-05"
                                                 << "2024-03-05T00:00:00.000" << false;
    QTest::newRow("no dashes") << "20240305T0830"
                               << "2024-03-05T08:30:00.000" << false;
    QTest::newRow("hours only") << "2024-03-05T08"
                                << "2024-03-05T08:00:00.000" << false;
    // The fraction is a part of a second and not a count of milliseconds, so ",5" is 500 ms.
    QTest::newRow("comma fraction") << "2024-03-05T08:30:00,5"
                                    << "2024-03-05T08:30:00.500" << false;
    QTest::newRow("long fraction") << "2024-03-05T08:30:00.123456789"
                                   << "2024-03-05T08:30:00.123" << false;
    QTest::newRow("positive offset") << "2024-03-05T08:30+01:00"
                                     << "2024-03-05T07:30:00.000Z" << true;
    // The offset is subtracted to reach UTC, so a negative one moves the time forward: 08:30 with
    // -0230 is 08:30 + 2:30 = 11:00Z.
    QTest::newRow("negative offset no colon") << "2024-03-05T08:30:00-0230"
                                              << "2024-03-05T11:00:00.000Z" << true;
    QTest::newRow("offset hours only") << "2024-03-05T08:30:00+02"
                                       << "2024-03-05T06:30:00.000Z" << true;
    // Taking off the offset must carry into the date: 00:30 less one hour is 23:30 on the day
    // before.
    QTest::newRow("offset crosses midnight") << "2024-03-05T00:30:00+01:00"
                                             << "2024-03-04T23:30:00.000Z" << true;
    QTest::newRow("leap day") << "2024-02-29T12:00:00"
                              << "2024-02-29T12:00:00.000" << false;
    // Europe/Rome skips 02:00-03:00 on this day; the wall time reads as the instant it names.
    QTest::newRow("skipped local hour") << "2024-03-31T02:30:00"
                                        << "2024-03-31T03:30:00.000" << false;
}

// Reads the text, writes it, then reads the written form again, which must give the same instant
// and the same kind of time.
void TestRecordJson::dateTimeRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, written);
    QFETCH(bool, utc);
    const QDateTime value = RecordJson::dateTimeFromText(text);
    QVERIFY(value.isValid());
    // QDateTime equality compares instants, so a local time and a UTC time for the same moment
    // count as equal. The kind therefore needs its own comparison, here and after the second read.
    QCOMPARE(value.timeSpec(), utc ? Qt::UTC : Qt::LocalTime);
    QCOMPARE(RecordJson::dateTimeToText(value), written);
    const QDateTime again = RecordJson::dateTimeFromText(written);
    QCOMPARE(again, value);
    QCOMPARE(again.timeSpec(), value.timeSpec());
}

// Each text must fail as a whole: no part of it may be read with the rest dropped, and no field
// may roll over into the next. For instance 2024-02-30 must not become 1 March, and a valid date
// and time followed by " CET" must not be read without its last word.
void TestRecordJson::badDateTimeText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("day first") << "05/03/2024";
    QTest::newRow("empty") << "";
    QTest::newRow("one-digit month") << "2024-3-05";
    QTest::newRow("no such day") << "2024-02-30";
    QTest::newRow("month 13") << "2024-13-01";
    QTest::newRow("hour 25") << "2024-03-05T25:00";
    // The date alone would be accepted as local midnight, but once a T follows, at least the hours
    // are required.
    QTest::newRow("dangling T") << "2024-03-05T";
    QTest::newRow("one-digit offset") << "2024-03-05T08:30+1";
    QTest::newRow("trailing text") << "2024-03-05T08:30:00 CET";
    QTest::newRow("words") << "yesterday";
}

void TestRecordJson::badDateTimeText() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(FormatException, RecordJson::dateTimeFromText(text));
}

// The written form is read at fixed places and its values kept by their digits. A text that is not quite that form
// must still read as the scanner reads it (or fail as it fails), even after a value of the same digits was read.
void TestRecordJson::textsNearTheWrittenFormReadAsAlways_data() {
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("written"); // what is read written back, or "error"

    const QString error = "error";
    QTest::newRow("the written form") << "2024-03-05T08:30:00.000"
                                      << "2024-03-05T08:30:00.000";
    QTest::newRow("no fraction") << "2024-03-05T08:30:00"
                                 << "2024-03-05T08:30:00.000";
    QTest::newRow("a fraction") << "2024-03-05T08:30:00.250"
                                << "2024-03-05T08:30:00.250";
    QTest::newRow("blank for T") << "2024-03-05 08:30:00.000"
                                 << "2024-03-05T08:30:00.000";
    QTest::newRow("comma fraction") << "2024-03-05T08:30:00,000"
                                    << "2024-03-05T08:30:00.000";
    QTest::newRow("zone after the fraction") << "2024-03-05T08:30:00.000Z"
                                             << "2024-03-05T08:30:00.000Z";
    QTest::newRow("offset of the same length") << "2024-03-05T08:30+0100"
                                               << "2024-03-05T07:30:00.000Z";
    // This text is 23 characters long, just like the written form, and differs in kind only at the
    // place of the dot. A check of length and digits alone would take it for a fraction of 000.
    QTest::newRow("offset at the fraction's place") << "2024-03-05T08:30:00-000" << error;
    QTest::newRow("offset after one fraction digit") << "2024-03-05T08:30:00.0+1" << error;
    // Digits must be checked before they are combined: taking '0' from 'a' gives 49, so "0a" would
    // otherwise pass for a valid 49 seconds.
    QTest::newRow("letter for a digit") << "2024-03-05T08:30:0a.000" << error;
    QTest::newRow("letter for T") << "2024-03-05X08:30:00.000" << error;
    QTest::newRow("slash for a dash") << "2024/03-05T08:30:00.000" << error;
    QTest::newRow("month 13") << "2024-13-05T08:30:00.000" << error;
    QTest::newRow("no such day") << "2024-02-30T08:30:00.000" << error;
    // Hour 24 is refused even with zero minutes and seconds; it is not read as midnight of the
    // next day.
    QTest::newRow("hour 24") << "2024-03-05T24:00:00.000" << error;
    QTest::newRow("minute 60") << "2024-03-05T08:60:00.000" << error;
    QTest::newRow("second 60") << "2024-03-05T08:30:60" << error;
    QTest::newRow("skipped local hour") << "2024-03-31T02:30:00.000"
                                        << "2024-03-31T03:30:00.000";
}

void TestRecordJson::textsNearTheWrittenFormReadAsAlways() {
    QFETCH(QString, read);
    QFETCH(QString, written);
    // Values of every digit the rows use, read in the written form first.
    for (const char* before : {"2024-03-05T08:30:00.000", "2024-03-05T08:30:00.250", "2024-03-31T02:30:00.000",
                               "2024-03-05T08:30:05.000", "2024-03-05T08:30:00.001"})
        RecordJson::dateTimeFromText(QString::fromLatin1(before));
    // Turns either outcome into a text that can be compared with the row's expected column, so
    // both routes share one check. It takes a callable because the read itself must happen inside
    // the try. Other exceptions are let through and fail the test.
    const auto asWritten = [](const auto& readIt) {
        try {
            return RecordJson::dateTimeToText(readIt());
        } catch (const FormatException&) {
            return QStringLiteral("error");
        }
    };
    for (int pass = 0; pass < 2; ++pass) { // the second after the text itself was read
        QCOMPARE(asWritten([&] { return RecordJson::dateTimeFromText(read); }), written);
        // As a service answer's bytes, which are read without a QString.
        const QByteArray answer = "[{\"K\":\"" + read.toUtf8() + "\"}]";
        // Stays empty unless the row callback runs. No row expects an empty text, so an answer
        // that yields no rows cannot pass.
        QString fromBytes;
        QVERIFY(AnswerRows::read(std::string_view(answer.constData(), std::size_t(answer.size())),
                                 [&](const AnswerRow& row) {
                                     // The failure for a bad date is caught inside the callback,
                                     // so it never passes through AnswerRows::read, which must
                                     // return true for those rows too. The dereference relies on
                                     // "K" always being present and not null in the answer.
                                     fromBytes = asWritten([&] { return *RecordJson::readOptionalDateTime(row, "K"); });
                                 }));
        QCOMPARE(fromBytes, written);
    }
}

// The values one thread made are found by the others: every thread, reading the same texts in its own order and at
// once, reads what the texts give read one by one here. More texts than a thread keeps, so that each starts again.
void TestRecordJson::threadsReadTheSameTextsAlike() {
    QStringList texts;
    // Dates repeat every 400 texts, but by then the time has moved on 400 * 7 = 2800 seconds, so
    // the 12000 texts made here all differ. The division drops the seconds: i = 100 gives 10 April
    // and 700 s, cut to 660 s, so "2024-04-10T00:11:00.000".
    for (int i = 0; i < 12000; ++i)
        texts << QDate(2024, 1, 1).addDays(i % 400).toString(QStringLiteral("yyyy-MM-dd")) + u'T' +
                     QTime(0, 0).addSecs((i * 7) % 86400 / 60 * 60).toString(QStringLiteral("hh:mm:ss.zzz"));
    texts << QStringLiteral("2024-03-31T02:30:00.000"); // a wall time the clocks skip
    // Filled in full by this thread before the others start and only read afterwards, so the
    // threads can share it without a lock.
    std::vector<QString> expected;
    for (const QString& text : texts)
        expected.push_back(RecordJson::dateTimeToText(RecordJson::dateTimeFromText(text)));
    constexpr int kThreads = 8;
    // One counter for each thread. A thread adds only to its own element, so the counts need no
    // lock, and the vector must not change size while the threads run.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while the threads are running; the rest
    // is captured by reference and must outlive them, which the joins below ensure. An exception
    // leaving a thread's function would end the process, so the texts used here must all be
    // readable.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (qsizetype step = 0; step < texts.size(); ++step) {
                // The step is 2t + 1 and the start t * 997, wrapped at the number of texts. Thread
                // 0 takes 0, 1, 2 and thread 1 takes 997, 1000, 1003, so the threads meet the same
                // text at different moments.
                const qsizetype i = (step * (2 * t + 1) + t * 997) % texts.size(); // a different order each
                const QByteArray bytes = texts[i].toUtf8();
                const QByteArray answer = "[{\"K\":\"" + bytes + "\"}]";
                AnswerRows::read(std::string_view(answer.constData(), std::size_t(answer.size())),
                                 [&](const AnswerRow& row) {
                                     // Mismatches are counted instead of being compared with
                                     // QCOMPARE here, since that macro's return would leave only
                                     // this callback and not the test.
                                     if (RecordJson::dateTimeToText(*RecordJson::readOptionalDateTime(row, "K")) !=
                                         expected[std::size_t(i)])
                                         ++wrong[std::size_t(t)];
                                 });
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Compared only after every join, when no thread can still be writing a count. A failure shows
    // the index of the first thread that differed.
    QCOMPARE(wrong, std::vector<int>(kThreads, 0));
}

void TestRecordJson::nonLocalValuesAreWrittenAsUtc() {
    // A time with a fixed offset is neither local nor UTC, so it must be converted before the Z is
    // added: 09:30:00.007 at 3600 seconds ahead is 08:30:00.007Z.
    const QDateTime plusOne(QDate(2024, 3, 5), QTime(9, 30, 0, 7), Qt::OffsetFromUTC, 3600);
    QCOMPARE(RecordJson::dateTimeToText(plusOne), QString("2024-03-05T08:30:00.007Z"));
    // A default QDateTime is a value, but an invalid one. It must be written as null and not as an
    // empty text, which the reader would refuse.
    QCOMPARE(RecordJson::writeOptionalDateTime(QDateTime()).dump(), std::string("null"));
}

void TestRecordJson::cacheRowKeepsKinds() {
    // QVariantMap sorts by key, and the letters at the front of the names keep the expected JSON
    // in the order listed. The last two entries are different nulls: an invalid QVariant and one
    // that has the type int but no value. The second must not turn into 0.
    const QVariantMap row{{"A_INT", QVariant(qlonglong(4))},
                          {"B_REAL", QVariant(4.0)},
                          {"C_TEXT", QVariant(QString("4"))},
                          {"D_EMPTY", QVariant(QString(""))},
                          {"E_NULL", QVariant()},
                          {"F_SQLNULL", QVariant(QMetaType::fromType<int>())}};
    QCOMPARE(QString::fromStdString(cacheRowToJson(row).dump()),
             QString(R"({"A_INT":4,"B_REAL":4.0,"C_TEXT":"4","D_EMPTY":"","E_NULL":null,"F_SQLNULL":null})"));
}

void TestRecordJson::sqliteRowReadsLikeServiceRow() {
    TempStore dir;
    {
        // The block ends the lives of db and q before removeDatabase is called below, since Qt
        // requires that no handle or query still uses a connection when it is removed. The
        // directory is declared outside, so it outlasts the connection.
        auto db = QSqlDatabase::addDatabase("QSQLITE", "records");
        db.setDatabaseName(dir.filePath("cache.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE EM01_EMPLOYEES (EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, "
                       "EM01_SURNAME TEXT, EM01_EMAIL TEXT, EM01_ISADMIN INTEGER, EM01_POSITION REAL, "
                       "EM01_CREATION_DATE TEXT, EM01_ID_CM02 INTEGER)"));
        QVERIFY(q.prepare("INSERT INTO EM01_EMPLOYEES VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // Values are bound by position and must follow the column order of the table. The 20 for
        // EM01_POSITION is bound as an integer, but SQLite stores it as a real because of the
        // column's REAL type, hence 20.0 below. The last value is a typed null and is stored as
        // NULL.
        for (const QVariant& v :
             {QVariant(5), QVariant(2), QVariant(QString("Rossi")), QVariant(QString("")), QVariant(1), QVariant(20),
              QVariant(QString("2024-03-05T08:30:00.000Z")), QVariant(QMetaType::fromType<int>())})
            q.addBindValue(v);
        QVERIFY(q.exec());
        QVERIFY(q.exec("SELECT * FROM EM01_EMPLOYEES"));
        // The query starts before its first row, so it must be moved onto the row before record()
        // can give that row's values.
        QVERIFY(q.next());
        const Json row = cacheRowToJson(q.record());
        // The keys come out in the order of the table's columns and not sorted: EM01_SURNAME
        // stands before EM01_EMAIL.
        QCOMPARE(
            QString::fromStdString(row.dump()),
            QString(R"({"EM01_ID":5,"EM01_ID_CM01":2,"EM01_SURNAME":"Rossi","EM01_EMAIL":"","EM01_ISADMIN":1,)"
                    R"("EM01_POSITION":20.0,"EM01_CREATION_DATE":"2024-03-05T08:30:00.000Z","EM01_ID_CM02":null})"));
        const Employee e = Employee::fromJson(row);
        QCOMPARE(e.id, 5);
        // An empty text in the cache stays a present, empty value; it must not merge with NULL.
        QCOMPARE(e.email, std::optional<QString>(""));
        QCOMPARE(e.isAdmin, std::optional<bool>(true));
        QCOMPARE(e.position, std::optional<double>(20.0));
        QVERIFY(!e.calendarId);
        QCOMPARE(e.creationDate->timeSpec(), Qt::UTC);
        // The table has no column for this date, so the key is missing from the row, and a missing
        // optional field reads as no value.
        QVERIFY(!e.dateNextLicense);
        db.close();
    }
    QSqlDatabase::removeDatabase("records");
}

// Runs the slots with a QCoreApplication, so no display is needed. The .moc file is included
// afterwards because the Q_OBJECT class is defined in a source file and its generated code needs
// to see that definition.
QTEST_GUILESS_MAIN(TestRecordJson)
#include "tst_record_json.moc"
