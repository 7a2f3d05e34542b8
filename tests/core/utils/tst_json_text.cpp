/*
 * Holds JsonText::parse to the nlohmann library: the same value for valid text, and a message with
 * the right byte for broken text. Each case goes through both overloads, the QString and its UTF-8
 * bytes. Values are compared with same(), which is stricter than the library's equality, and
 * messages are fetched by the failureOf helpers, which return an empty string when parsing
 * succeeds. longList() makes texts big enough for the reader to split, so joining the pieces and
 * placing a fault within the whole are tried too.
 */
#include "core/api/general_exception.h"
#include "core/utils/json_text.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

// The same value down to the number kinds and the key order (the library's == takes 1 and 1.0 as equal).
bool same(const Json& a, const Json& b) {
    // The library keeps signed, unsigned and floating numbers as separate types, so 1 and 1.0
    // already part here.
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // Equal sizes are required before the walk, because the loop tests only x against its end
        // and y would otherwise run past its own.
        if (a.size() != b.size())
            return false;
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
            if (x.key() != y.key() || !same(x.value(), y.value()))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i]))
                return false;
        return true;
    }
    // Comparing the bytes tells -0.0 from 0.0, which == takes as equal.
    if (a.is_number_float())
        return std::memcmp(&a.get_ref<const double&>(), &b.get_ref<const double&>(), sizeof(double)) == 0;
    return a == b;
}

QString failureOf(const QString& text) {
    try {
        JsonText::parse(text, QStringLiteral("X: "));
    } catch (const GeneralException& error) {
        return error.message();
    }
    return QString();
}

// The message the library's own position gives: "X: testo JSON non valido al byte N[, dopo la chiave ...]".
QString failureOfLibrary(const QString& text) {
    // The text is parsed as UTF-8, so the position counts bytes, not characters. Only the "al byte
    // N" part comes from here; a caller that expects the key as well adds it.
    try {
        [[maybe_unused]] const Json read = Json::parse(text.toStdString());
    } catch (const Json::parse_error& error) {
        return QStringLiteral("X: testo JSON non valido al byte %1").arg(error.byte);
    }
    return QString();
}

QString failureOfBytes(const QByteArray& bytes) {
    try {
        JsonText::parse(bytes, QStringLiteral("X: "));
    } catch (const GeneralException& error) {
        return error.message();
    }
    return QString();
}

// A list long enough to be read in runs at once (half a MiB a run, so at least two runs): the items, %1 standing for
// the item's number.
QString longList(const QString& item, qsizetype bytes = 2300 * 1024) {
    QStringList items;
    qsizetype size = 0;
    for (int i = 0; size < bytes; ++i) {
        items << item.arg(i);
        size += items.last().size() + 1;
    }
    return u'[' + items.join(u',') + u']';
}

} // namespace

class TestJsonText : public QObject {
    Q_OBJECT
private slots:
    void sameValueAsTheLibrary_data();
    void sameValueAsTheLibrary();
    void faultsReportedWhereTheTextBreaks_data();
    void faultsReportedWhereTheTextBreaks();
};

void TestJsonText::sameValueAsTheLibrary_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("rows") << QStringLiteral(
        R"([{"ID":1,"NAME":"Furgone","NOTE":null,"ON":true},{"ID":2,"NAME":"Gru","NOTE":"x","ON":false}])");
    // Keys swapped, missing or added from one row to the next: each object must keep its own keys
    // in its own order, whatever the row before it had.
    QTest::newRow("rows with other keys")
        << QStringLiteral(R"([{"A":1,"B":2},{"B":3,"A":4},{"A":5},{"A":6,"B":7,"C":8}])");
    QTest::newRow("repeated key, last wins") << QStringLiteral(R"([{"A":1,"B":2},{"A":3,"A":4,"B":5}])");
    // The repeated key takes the last value but keeps its first place, so the result is A, then B.
    QTest::newRow("repeated key in a first object") << QStringLiteral(R"({"A":1,"B":2,"A":{"x":[]}})");
    // The edges of the number kinds: 18446744073709551615 is the largest unsigned 64-bit value,
    // and one more becomes a double; -9223372036854775808 is the smallest signed one, and one less
    // becomes a double too. 4.9e-324 is the smallest double above zero, and 1e-400 underflows to
    // zero without being an error.
    QTest::newRow("numbers") << QStringLiteral(
        "[0,-0,7,-7,18446744073709551615,18446744073709551616,9223372036854775807,-9223372036854775808,"
        "-9223372036854775809,1.5,-0.0,1e3,1E-3,2.5e+2,0.1,123456789.123456789,4.9e-324,1e-400]");
    QTest::newRow("escapes") << QStringLiteral(R"(["a\"b\\c\/d\b\f\n\r\t","\u0000\u00e8\u20AC","\ud83d\ude00"])");
    QTest::newRow("text past ASCII") << QStringLiteral("[\"caffè però — 😀\"]");
    QTest::newRow("spaces") << QStringLiteral(" \t\r\n[ { \"a\" : [ 1 , 2 ] } , [ ] , { } ] \n");
    QTest::newRow("scalars") << QStringLiteral("\"just text\"");
    QTest::newRow("nested") << QStringLiteral(R"({"a":{"b":{"c":[[[{"d":null}]]]}}})");
    QTest::newRow("deep") << QString(300, u'[') + QString(300, u']');
    // Long answers are read in runs cut between two objects: the joined list must be the whole, in order, also
    // where the cut's marks stand inside a string or a nested list.
    QTest::newRow("long list") << longList(
        QStringLiteral(R"({"EN01_ID":%1,"EN01_NOTE":"nota è","EN01_ON":true,"EN01_X":1.5})"));
    QTest::newRow("long list, marks in strings") << longList(QStringLiteral(R"({"T":"},{","ID":%1,"U":"},{"})"));
    QTest::newRow("long list, marks in nested lists") << longList(QStringLiteral(R"({"L":[{"x":%1},{"y":2}]})"));
    // The outer items are lists, so the "},{" inside each one is no place to cut.
    QTest::newRow("long list of other kinds") << longList(QStringLiteral(R"([%1,{"a":1},{"b":2}])"));
    // Each item adds two objects whose key order differs, the second with a repeated key, so the
    // keys change all along the list.
    QTest::newRow("long list, keys changing") << longList(QStringLiteral(R"({"A":%1,"B":2},{"B":%1,"A":4,"A":5})"));
}

void TestJsonText::sameValueAsTheLibrary() {
    QFETCH(QString, text);
    const Json expected = Json::parse(text.toStdString());
    const Json read = JsonText::parse(text, QStringLiteral("X: "));
    QVERIFY2(same(read, expected), read.dump().c_str());
    // The socket's bytes read the same.
    const Json fromBytes = JsonText::parse(text.toUtf8(), QStringLiteral("X: "));
    QVERIFY2(same(fromBytes, expected), fromBytes.dump().c_str());
}

void TestJsonText::faultsReportedWhereTheTextBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // The text is 20 bytes long, so its end is reported as byte 21, one past the last. The key
    // named is the last one read before the fault; texts without keys get no such ending.
    QTest::newRow("cut") << QStringLiteral(R"([{"ID":1,"NAME":"Fur)")
                         << QStringLiteral("X: testo JSON non valido al byte 21, dopo la chiave \"NAME\"");
    QTest::newRow("leading zero") << QStringLiteral("[01]") << QStringLiteral("X: testo JSON non valido al byte 3");
    QTest::newRow("trailing comma") << QStringLiteral("[1,]") << QStringLiteral("X: testo JSON non valido al byte 4");
    QTest::newRow("control character") << QStringLiteral("[\"a\tb\"]")
                                       << QStringLiteral("X: testo JSON non valido al byte 4");
    // The fault is placed on the last hex digit of the escape, byte 8, where the low surrogate is
    // known to have no high one before it.
    QTest::newRow("lone surrogate") << QStringLiteral(R"(["\udc00"])")
                                    << QStringLiteral("X: testo JSON non valido al byte 8");
    QTest::newRow("fraction without digits")
        << QStringLiteral("[1.]") << QStringLiteral("X: testo JSON non valido al byte 4");
    QTest::newRow("exponent without digits")
        << QStringLiteral("[2e+]") << QStringLiteral("X: testo JSON non valido al byte 5");
    QTest::newRow("minus alone") << QStringLiteral("[-]") << QStringLiteral("X: testo JSON non valido al byte 3");
    // The number is well formed but too large for a double, so the message carries no byte.
    QTest::newRow("overflow") << QStringLiteral("[1e400]") << QStringLiteral("X: testo JSON non valido");
    QTest::newRow("after the value") << QStringLiteral("[1] x") << QStringLiteral("X: testo JSON non valido al byte 5");
    QTest::newRow("empty") << QString() << QStringLiteral("X: testo JSON non valido al byte 1");
    // A fault in a long list is reported where it stands in the whole text, not in the run that met it.
    const QString longText = longList(QStringLiteral(R"({"ID":%1,"NAME":"Furgone"})"), 1100 * 1024);
    QString brokenLong = longText;
    // Finds the first "Furgone" past the middle and turns its "g" into a raw tab, which JSON
    // forbids inside a string. The length stays the same.
    const qsizetype midway = brokenLong.indexOf(QStringLiteral("Furgone"), brokenLong.size() / 2);
    brokenLong[midway + 3] = u'\t';
    QTest::newRow("long list broken midway")
        << brokenLong << failureOfLibrary(brokenLong) + QStringLiteral(", dopo la chiave \"NAME\"");
}

void TestJsonText::faultsReportedWhereTheTextBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    // All the fault texts are ASCII, so both overloads must give the same byte number.
    QCOMPARE(failureOf(text), message);
    QCOMPARE(failureOfBytes(text.toUtf8()), message);
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_json_text.moc"
