// Records read in place from a list answer's bytes against the same answer read the general way (the JSON tree,
// then fromJson): the same records, or no in-place read at all where the general way must read it and say what
// fails.
#include "core/api/app_exception.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/models/vehicle.h"
#include "data/repositories/detail/repository_helper.h"

#include <QTest>

#include <algorithm>

using Json = nlohmann::ordered_json;

// Each answer goes two ways: recordsInPlace() gives records or an empty optional, while
// decodeList() and buildAll() give records or throw. An empty optional is no error, only a sign
// that the general way has to decide. The remaining tests check the byte scans of AnswerRows, one
// for ids and one for opening braces, against known results or a plain count.
class TestAnswerRows : public QObject {
    Q_OBJECT

private slots:
    void sameRecordsOrNone_data();
    void sameRecordsOrNone();
    void seamsInTexts();
    void linksInPlace();
    void registersInPlace_data();
    void registersInPlace();
    void idsAhead_data();
    void idsAhead();
    void openingBraces_data();
    void openingBraces();
};

namespace {

// Writes the records back as JSON text, so two lists can be compared as bytes in one step. Only
// what toJson() writes takes part in the comparison: a field it leaves out could differ unseen.
template <class Record> QByteArray dumped(const QList<Record>& records) {
    Json all = Json::array();
    for (const Record& record : records)
        all.push_back(record.toJson());
    return QByteArray::fromStdString(all.dump());
}

// What the general way makes of the answer: its records, or its failure's message.
template <class Record> QByteArray generalRead(const QByteArray& body) {
    // A failure becomes text that starts with "failure: ", which cannot be mistaken for records,
    // since a dumped list starts with '['. Exceptions of other types are not caught and end the
    // test.
    try {
        return dumped(RepositoryHelper::buildAll<Record>(RepositoryHelper::decodeList(body)));
    } catch (const AppException& error) {
        return "failure: " + error.message().toUtf8();
    }
}

// Tests make a second row by replacing "EN01_ID":1 in a copy of this one. The quote before the
// colon keeps EN01_ID_CM01 out of that match, so keep the id written without a space.
const QByteArray kRow =
    R"({"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"Trasloco","EN01_DATE_INI":"2024-03-05T08:30:00.000",)"
    R"("EN01_DATE_END":"2024-03-05T10:00:00.000Z","EN01_DEST_NAME":null,"EN01_ISDELETED":0})";

// A long list (cut into runs read at once), each row's texts its own; `title` goes into row `at`.
QByteArray longList(int rows, int at = -1, const QByteArray& title = {}) {
    // Rows count from 1, so the default `at` of -1 matches none and every row gets its ordinary
    // title.
    QByteArray body = "[";
    for (int i = 1; i <= rows; ++i) {
        if (i > 1)
            body += ',';
        // The title goes in as raw JSON, its quotes included, so a caller can also pass a number
        // or a text that never closes.
        const QByteArray text = i == at ? title : "\"Intervento " + QByteArray::number(i) + " presso la sede\"";
        // The day is 1 + i % 28, from 01 to 28, so it exists in any month: row 27 gets 28 and row
        // 28 gets 01. In the raw strings the backslashes stay, so each note holds JSON escapes.
        body +=
            R"({"EN01_ID":)" + QByteArray::number(i) + R"(,"EN01_ID_CM01":4,"EN01_TITLE":)" + text +
            R"(,"EN01_DATE_INI":"2024-03-)" + QByteArray::number(1 + i % 28).rightJustified(2, '0') +
            R"(T08:30:00.000","EN01_NOTE":"Nota con \"virgolette\" e ritorni\na capo","EN01_COLOR_ENG":"&h00ff0000",)"
            R"("EN01_ID_DUPLICA":)" +
            QByteArray::number(i % 3) + "}";
    }
    return body + "]";
}

} // namespace

// The second column says whether the read in place must give records. False does not mean that the
// answer is bad: the general way may still read it.
void TestAnswerRows::sameRecordsOrNone_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("inPlace");

    // replace() changes the array it is called on, hence the copy of kRow.
    QTest::newRow("plain rows") << "[" + kRow + "," + QByteArray(kRow).replace("\"EN01_ID\":1", "\"EN01_ID\":2") + "]"
                                << true;
    // An empty list counts as read: the optional holds a list of no records, which differs from an
    // empty optional.
    QTest::newRow("empty list") << QByteArray(" [ ] ") << true;
    QTest::newRow("space everywhere") << QByteArray("\n[ {\"EN01_ID\" : 1 , \"EN01_ID_CM01\" :\t4 } ]\r\n") << true;
    QTest::newRow("escapes and UTF-8")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"a\"b\\c\/d\b\f\n\r\t \u00e9 \ud83d\ude00 è €"}])")
        << true;
    // A column may move or be absent from one row to the next, and a key the record does not know
    // is passed over without giving up the read.
    QTest::newRow("keys in another order, some missing")
        << QByteArray(
               R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_NOTE":"x"},{"EN01_NOTE":"y","EN01_ID_CM01":4,"EN01_ID":2},)"
               R"({"EN01_ID_CM01":4,"EN01_ID":3,"EN01_EXTRA":"kept out"}])")
        << true;
    // Keys read off the row before's: a longer key that starts as the one there, a repeat once the row before's
    // keys have all come again.
    QTest::newRow("a key that starts as the row before's")
        << QByteArray(
               R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_NOTE":"x"},{"EN01_ID":2,"EN01_ID_CM01":4,"EN01_NOTES":"y"},)"
               R"({"EN01_ID":3,"EN01_ID_CM01":4,"EN01_NOTE":"z"}])")
        << true;
    // The second row brings back both keys of the first and then EN01_ID again, so a check that
    // only follows the earlier row's keys would miss the repeat.
    QTest::newRow("a repeat after the row before's keys")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4},{"EN01_ID":2,"EN01_ID_CM01":4,"EN01_ID":3}])") << false;
    // Texts that repeat down a column are made once and shared: never across columns, nor across places that hold
    // another column in a later row.
    QTest::newRow("repeated texts, columns swapped")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"a","EN01_NOTE":"b"},)"
                      R"({"EN01_ID":2,"EN01_ID_CM01":4,"EN01_TITLE":"a","EN01_NOTE":"b"},)"
                      R"({"EN01_ID":3,"EN01_ID_CM01":4,"EN01_NOTE":"a","EN01_TITLE":"b"},)"
                      R"({"EN01_ID":4,"EN01_ID_CM01":4,"EN01_TITLE":"b","EN01_NOTE":"ab"}])")
        << true;
    // Sharing has to compare whole decoded texts: row 7 reads as "ba" and row 8 as "b", which is
    // only its beginning. Empty texts repeat here as well.
    QTest::newRow("repeated texts, changing and coming back")
        << QByteArray(
               R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"a"},{"EN01_ID":2,"EN01_ID_CM01":4,"EN01_TITLE":"a"},)"
               R"({"EN01_ID":3,"EN01_ID_CM01":4,"EN01_TITLE":"b"},{"EN01_ID":4,"EN01_ID_CM01":4,"EN01_TITLE":""},)"
               R"({"EN01_ID":5,"EN01_ID_CM01":4,"EN01_TITLE":""},{"EN01_ID":6,"EN01_ID_CM01":4,"EN01_TITLE":"a"},)"
               R"({"EN01_ID":7,"EN01_ID_CM01":4,"EN01_TITLE":"b\u0061"},{"EN01_ID":8,"EN01_ID_CM01":4,"EN01_TITLE":"b"}])")
        << true;
    // Reals, a negative zero and an exponent stand where whole numbers are usual. They must be
    // read in place and turn into the same values as the general way makes of them.
    QTest::newRow("numbers of other kinds")
        << QByteArray(R"([{"EN01_ID":1.9,"EN01_ID_CM01":-0,"EN01_ISDELETED":1.0,"EN01_ID_DUPLICA":2e1}])") << true;
    // Once unescaped, the last date is 08:30:00.250 followed by a line feed, so the escapes matter
    // to the date and not only to plain texts.
    QTest::newRow("dates of every form, one escaped")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_DATE_INI":"2024-03-31T01:30:00+02:00",)"
                      R"("EN01_DATE_END":"20240331 0330","EN01_CREATION_DATE":"2024-01-01 12:00:00,5z",)"
                      R"("EN01_CHANGE_DATE":"2024-03-05T08:30:00\u002e250\n"}])")
        << true;
    QTest::newRow("an empty row's failure") << QByteArray("[{}]") << false;
    QTest::newRow("a long list") << longList(6000) << true;

    // The general way reads these, or fails on them with its own message.
    QTest::newRow("a nested object") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_NOTE":{"a":1}}])") << false;
    QTest::newRow("a list value") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_NOTE":[1]}])") << false;
    // A JSON true is not taken for 1: the flag's column is read in place only as a number, and the
    // answer goes to the general way.
    QTest::newRow("true") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_ISDELETED":true}])") << false;
    QTest::newRow("false") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_ISDELETED":false}])") << false;
    QTest::newRow("a repeated key") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_ID":2}])") << false;
    // This is 2 to the 63rd, one more than a signed 64-bit integer holds.
    QTest::newRow("past 64 bits") << QByteArray(R"([{"EN01_ID":9223372036854775808,"EN01_ID_CM01":4}])") << false;
    // Unescaped, the key is EN01_ID. Keys with escapes are left to the general way rather than
    // passed over as unknown, which would lose the id.
    QTest::newRow("an escaped key") << QByteArray(R"([{"EN01\u005fID":1,"EN01_ID_CM01":4}])") << false;
    // C3 opens a sequence of two bytes, but the parenthesis after it is no continuation.
    QTest::newRow("bad UTF-8") << QByteArray("[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":\"\xC3(\"}]") << false;
    QTest::newRow("a surrogate in UTF-8")
        << QByteArray("[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":\"\xED\xA0\x80\"}]") << false;
    QTest::newRow("an unknown escape") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"\x"}])") << false;
    QTest::newRow("a lone low surrogate")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"\ude00"}])") << false;
    QTest::newRow("an unpaired high surrogate")
        << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_TITLE":"\ud83d x"}])") << false;
    // This is no raw string, so the compiler puts a real tab into the JSON text, where only the
    // escaped form is allowed.
    QTest::newRow("a control character") << QByteArray("[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":\"a\tb\"}]")
                                         << false;
    // Sixteen letters come before the bad byte, so a check of the text's first bytes alone would
    // miss it. The q ends the C++ escape; a letter from a to f there would be taken as another hex
    // digit.
    QTest::newRow("a control character in a long text")
        << QByteArray(
               "[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":\"abcdefghijklmnop\x1fqrstuvwxyz0123456789\"}]")
        << false;
    QTest::newRow("bad UTF-8 in a long text")
        << QByteArray(
               "[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":\"abcdefghijklmnop\xFFqrstuvwxyz0123456789\"}]")
        << false;
    QTest::newRow("a long text with everything at every offset")
        << QByteArray("[{\"EN01_ID\":1,\"EN01_ID_CM01\":4,\"EN01_TITLE\":"
                      "\"abcdefg\\\"hijklmn\\\\opqrstuèvwxyz01234€56789\\u00e9ABCDEFGH\"}]")
        << true;
    QTest::newRow("a trailing comma") << QByteArray(R"([{"EN01_ID":1,"EN01_ID_CM01":4},])") << false;
    QTest::newRow("text after the list") << "[" + kRow + "] x" << false;
    QTest::newRow("cut short") << "[" + kRow << false;
    // The row alone is an object, and only a list is an answer here.
    QTest::newRow("no list") << kRow << false;
    QTest::newRow("a missing id") << QByteArray(R"([{"EN01_ID_CM01":4}])") << false;
    QTest::newRow("a text for a number") << QByteArray(R"([{"EN01_ID":"1","EN01_ID_CM01":4}])") << false;
    QTest::newRow("a date that is none") << QByteArray(
                                                R"([{"EN01_ID":1,"EN01_ID_CM01":4,"EN01_DATE_INI":"yesterday"}])")
                                         << false;
    // Row 4000 has the number 7 for its title. One row that cannot be read refuses the whole list:
    // no partial result with the other 5999 is accepted.
    QTest::newRow("a long list with a bad row") << longList(6000, 4000, "7") << false;
    // The title of row 5990 never closes, so its text runs on into the next key and the damage
    // shows only from there.
    QTest::newRow("a long list broken near its end") << longList(6000, 5990, "\"unterminated") << false;
    // A seam inside a text: the runs around it do not read, the general way does.
}

// A seam between two rows written inside a text: a run cut there does not read, and then the general way reads it;
// either way the records are the same.
void TestAnswerRows::seamsInTexts() {
    // The pattern has five characters, so 400 of them make a text of 2000 that looks like the end
    // of one row and the start of another all the way through.
    const QByteArray title = "\"" + QByteArray("a},{b").repeated(400) + "\"";
    // The first row, the last one and every 750th between them, so that the long text meets cuts
    // at different places of the list.
    for (const int at : {1, 750, 1500, 2250, 3000, 3750, 4500, 5250, 6000}) {
        const QByteArray body = longList(6000, at, title);
        const QByteArray general = generalRead<Engagement>(body);
        // Without this check, two ways that both failed could pass for agreement.
        QVERIFY(!general.startsWith("failure"));
        if (const std::optional<QList<Engagement>> read = RepositoryHelper::recordsInPlace<Engagement>(body))
            QCOMPARE(dumped(*read), general);
    }
}

void TestAnswerRows::sameRecordsOrNone() {
    QFETCH(QByteArray, body);
    QFETCH(bool, inPlace);
    const std::optional<QList<Engagement>> read = RepositoryHelper::recordsInPlace<Engagement>(body);
    QCOMPARE(read.has_value(), inPlace);
    // The general way runs even when nothing was read in place, so an exception of an unexpected
    // type still shows in those rows.
    const QByteArray general = generalRead<Engagement>(body);
    if (read)
        QCOMPARE(dumped(*read), general);
}

void TestAnswerRows::linksInPlace() {
    const QByteArray body =
        R"([{"LK02_ID":5,"LK02_ID_CM01":4,"LK02_ID_EN01":11,"LK02_ID_VE01":21,)"
        R"("LK02_CREATION_DATE":"2024-03-05 08:00:00","LK02_GUID":"g","LK02_ISDELETED":0},)"
        R"({"LK02_ID":6,"LK02_ID_CM01":4,"LK02_ID_EN01":12,"LK02_ID_VE01":22,"LK02_ISDELETED":null}])";
    // The second row leaves out the date and the GUID and has a null flag, so missing and null
    // columns are covered beside filled ones.
    const std::optional<QList<LinkEngagementVehicle>> read =
        RepositoryHelper::recordsInPlace<LinkEngagementVehicle>(body);
    QVERIFY(read);
    QCOMPARE(read->size(), 2);
    // Checked by value, because a column mapped wrongly by both ways would still give equal dumps.
    QCOMPARE(read->at(1).vehicleId, 22);
    QCOMPARE(dumped(*read), generalRead<LinkEngagementVehicle>(body));
    // A missing booked id fails the general way, with its message.
    const QByteArray unbookable = R"([{"LK02_ID":5,"LK02_ID_CM01":4,"LK02_ID_EN01":11}])";
    QVERIFY(!RepositoryHelper::recordsInPlace<LinkEngagementVehicle>(unbookable));
    QVERIFY(generalRead<LinkEngagementVehicle>(unbookable).startsWith("failure: "));
}

// A data row cannot carry a C++ type, so the flag `vehicles` picks the record that the body is
// read as.
void TestAnswerRows::registersInPlace_data() {
    QTest::addColumn<bool>("vehicles");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("inPlace");
    // The second vehicle has 2 for a flag and 1.5 for a position: unusual numbers must be read in
    // place and come out as in the general way.
    QTest::newRow("vehicles of every column kind")
        << true
        << QByteArray(R"([{"VE01_ID":1,"VE01_ID_CM01":4,"VE01_NAME":"Iveco \"Daily\"","VE01_SERIAL":null,)"
                      R"("VE01_DATE_NEXT_REV":"2025-03-05T00:00:00.000","VE01_ALERT_NEXT_REV":1,)"
                      R"("VE01_ALERT_DAYS_BEF_REV":30,"VE01_ISDELETED":0,"VE01_ISACTIVE":1,"VE01_POSITION":3,)"
                      R"("VE01_DATE_NEXT_BOLLO":"2025-01-01T00:00:00.000Z","VE01_IMG_EXT":"jpg","VE01_ID_CM02":2},)"
                      R"({"VE01_ID":2,"VE01_ID_CM01":4,"VE01_ISACTIVE":2,"VE01_POSITION":1.5}])")
        << true;
    QTest::newRow("a vehicle's flag as true")
        << true << QByteArray(R"([{"VE01_ID":1,"VE01_ID_CM01":4,"VE01_ISACTIVE":true}])") << false;
    // VE01_ID_CM01 is required, so a row without it gives no records in place.
    QTest::newRow("a vehicle without its company") << true << QByteArray(R"([{"VE01_ID":1}])") << false;
    // The second operator has only its two ids, so all its other columns must get the same
    // defaults both ways.
    QTest::newRow("operators of every column kind")
        << false
        << QByteArray(R"([{"EM01_ID":1,"EM01_ID_CM01":4,"EM01_MOBILE_PHONE":"3331112222","EM01_ISACTIVE":1,)"
                      R"("EM01_ISADMIN":0,"EM01_SURNAME":"Rossi","EM01_NAME":"Mario Ünal","EM01_HIDDEN":0,)"
                      R"("EM01_POSITION":2,"EM01_DATE_NEXT_LICENSE":"2026-03-05T00:00:00.000Z",)"
                      R"("EM01_ALERT_DAYS_BEF_MEDICAL":15,"EM01_LAST_LOGIN_DATE":"2024-03-05 08:30:00"},)"
                      R"({"EM01_ID":2,"EM01_ID_CM01":4}])")
        << true;
    QTest::newRow("an operator with a nested value")
        << false << QByteArray(R"([{"EM01_ID":1,"EM01_ID_CM01":4,"EM01_NAME":{"a":1}}])") << false;
}

// The registers' lists read in place give the general way's records, or none where the general way must say why.
void TestAnswerRows::registersInPlace() {
    QFETCH(bool, vehicles);
    QFETCH(QByteArray, body);
    QFETCH(bool, inPlace);
    if (vehicles) {
        const std::optional<QList<Vehicle>> read = RepositoryHelper::recordsInPlace<Vehicle>(body);
        QCOMPARE(read.has_value(), inPlace);
        // An empty optional has no records to compare, and reading through it would be undefined;
        // the check above has already settled whether it may be empty.
        if (read)
            QCOMPARE(dumped(*read), generalRead<Vehicle>(body));
    } else {
        const std::optional<QList<Employee>> read = RepositoryHelper::recordsInPlace<Employee>(body);
        QCOMPARE(read.has_value(), inPlace);
        if (read)
            QCOMPARE(dumped(*read), generalRead<Employee>(body));
    }
}

void TestAnswerRows::idsAhead_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<std::optional<QList<int>>>("ids");
    // The second id is written with a space and a minus sign after the colon, so both must be
    // accepted before the digits.
    QTest::newRow("rows") << "[" + kRow + "," + QByteArray(kRow).replace("\"EN01_ID\":1", "\"EN01_ID\": -2") + "]"
                          << std::optional<QList<int>>(QList<int>{1, -2});
    // A list without rows gives an empty list of ids, unlike the rows at the end, where there is
    // no list at all.
    QTest::newRow("none") << QByteArray("[]") << std::optional<QList<int>>(QList<int>{});
    // The title's text contains the key between escaped quotes. Only the real key counts, so the
    // answer is 6 and not 5.
    QTest::newRow("the key written in a text")
        << QByteArray(R"([{"EN01_TITLE":"\"EN01_ID\":5","EN01_ID":6,"EN01_ID_CM01":4}])")
        << std::optional<QList<int>>(QList<int>{6});
    // Long enough to be scanned by blocks: the key at every place of one and up to the answer's end, and keys of
    // the same length with the same quote and colon.
    QByteArray everyPlace = "[";
    QList<int> places;
    // Row k puts k letters before the key, so its place keeps shifting from row to row, and the id
    // equals k to show which row went wrong.
    for (int k = 0; k < 40; ++k) {
        everyPlace += QByteArray(k ? "," : "") + R"({"EN01_TITLE":")" + QByteArray(k, 'x') + R"(","EN01_ID":)" +
                      QByteArray::number(k) + "}";
        places << k;
    }
    QTest::newRow("the key at every place of a block") << everyPlace + "]" << std::optional<QList<int>>(places);
    // EN02_ID and EN01_IX differ from the key by one character, EN01_IDS goes on after it and
    // XEN01_ID ends with it. Only the exact name gives an id, here 5.
    QTest::newRow("keys alike")
        << QByteArray(R"([{"EN02_ID":1,"EN01_IX":2,"EN01_IDS":3,"XEN01_ID":4,"EN01_ID":5,"EN01_NOTE":"0123456789"}])")
        << std::optional<QList<int>>(QList<int>{5});
    // An id that is no whole number refuses the scan as a whole; it is not skipped, since the ids
    // would then no longer match the rows.
    QTest::newRow("a real") << QByteArray(R"([{"EN01_ID":1.5}])") << std::optional<QList<int>>();
    QTest::newRow("a text") << QByteArray(R"([{"EN01_ID":"1"}])") << std::optional<QList<int>>();
    QTest::newRow("null") << QByteArray(R"([{"EN01_ID":null}])") << std::optional<QList<int>>();
    // 4294967296 is 2 to the 32nd: cut down to 32 bits it would pass for id 0, so the range has to
    // be checked on the full number.
    QTest::newRow("past an int") << QByteArray(R"([{"EN01_ID":4294967296}])") << std::optional<QList<int>>();
}

void TestAnswerRows::idsAhead() {
    QFETCH(QByteArray, body);
    QFETCH(std::optional<QList<int>>, ids);
    // Comparing the optionals checks the presence of a list as well as its ids and their order.
    QCOMPARE(AnswerRows::integers(body, "EN01_ID"), ids);
}

void TestAnswerRows::openingBraces_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("none") << QByteArray();
    // The brace inside the text counts too, which makes three: the scan counts bytes, not objects.
    QTest::newRow("shorter than a block") << QByteArray("[{},{\"a\":\"{\"}]");
    // Eight opening and eight closing braces make sixteen bytes, so the uncut text leaves nothing
    // after the block, while a cut or a later start leaves less than one.
    QTest::newRow("a block exactly") << QByteArray("{{{{{{{{}}}}}}}}");
    // A lane counts up to 255 braces between sums: more than that in every lane.
    QTest::newRow("braces only, past a lane's count") << QByteArray(16 * 255 * 3 + 7, '{');
    QByteArray spread;
    // Neither 7 nor 13 shares a factor with 16, so the braces move through all the places of a
    // block instead of returning to the same few.
    for (int i = 0; i < 5000; ++i)
        spread += i % 7 == 0 || i % 13 == 0 ? '{' : 'x';
    QTest::newRow("spread over blocks and their ends") << spread;
    // Each row holds one opening brace and its texts none, so the whole list counts 300.
    QTest::newRow("a board's rows") << longList(300);
}

void TestAnswerRows::openingBraces() {
    QFETCH(QByteArray, bytes);
    // Every start and end, so that braces fall at each place of a block and in the bytes after the last one.
    for (qsizetype from : {0, 1, 15, 16, 17}) {
        for (qsizetype cut : {0, 1, 9, 16}) {
            // A start and a cut that together pass the end would make the length negative, and as
            // a std::size_t it would become huge. For the empty row only 0 with 0 remains.
            if (from + cut > bytes.size())
                continue;
            // The view points into the same bytes without a copy, so another start also changes
            // the address where the scan begins, and with it the alignment.
            const std::string_view part(bytes.constData() + from, std::size_t(bytes.size() - from - cut));
            // A plain count of one byte after another is the reference, simple enough to judge the
            // scan by blocks.
            QCOMPARE(AnswerRows::openingBraces(part), std::size_t(std::count(part.begin(), part.end(), '{')));
        }
    }
}

QTEST_GUILESS_MAIN(TestAnswerRows)
#include "tst_answer_rows.moc"
