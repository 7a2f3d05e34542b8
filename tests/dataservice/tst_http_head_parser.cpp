// Request heads read from bytes alone: what is taken, what waits for more and what is refused with which answer.
#include "http_head_parser.h"
#include "http_limits.h"
#include "http_request.h"

#include <QTest>

using Kind = HttpHeadParser::Outcome::Kind;

namespace {

// Small limits, so that a row shows where each one starts.
HttpLimits smallLimits() {
    // The limits not set here keep HttpLimits' defaults; a test that leans on another limit should
    // set it here as well.
    HttpLimits limits;
    // A request line of "GET /" and 36 more bytes is 41 long, one past this; the 414 rows below
    // are built on that sum.
    limits.maxRequestLineBytes = 40;
    limits.maxHeaderBytes = 80;
    // Host, A and B fill it; the 431 row adds C as the fourth.
    limits.maxHeaderCount = 3;
    return limits;
}

// The fields must bring their own line ends, because only the blank line that closes the head is
// added here. With the defaults and "/" the result is "GET / HTTP/1.1", "Host: t" and an empty
// line, each ended by CR LF; with empty fields the blank line follows the request line at once.
QByteArray getRequest(const QByteArray& target, const QByteArray& fields = "Host: t\r\n",
                      const QByteArray& version = "1.1") {
    return "GET " + target + " HTTP/" + version + "\r\n" + fields + "\r\n";
}

// The pieces fed in turn to one parser with the small limits, a take after each.
struct Fed {
    // What the parser left after its last take. The tests unpack this struct by position, so the
    // order of its members matters.
    QByteArray buffer;
    HttpHeadParser::Outcome outcome;
    bool answeredEarly = false; // a take before the last piece gave more than "wait for more"
};

// One parser and one buffer serve all the pieces, as on a connection: bytes that a take leaves
// behind stand in front of the next piece.
Fed fed(const QByteArrayList& pieces) {
    HttpHeadParser parser(smallLimits());
    Fed result;
    for (const QByteArray& piece : pieces) {
        // Looks at the outcome of the piece before, so the last piece's answer is left out. On the
        // first round it sees a default outcome, which therefore has to be More. With three
        // pieces, the answers to the first and the second are judged.
        result.answeredEarly = result.answeredEarly || result.outcome.kind != Kind::More;
        result.buffer += piece;
        result.outcome = parser.take(result.buffer);
    }
    return result;
}

} // namespace

class TestHttpHeadParser : public QObject {
    Q_OBJECT

private slots:
    void heads_data();
    void heads();
    void refusals_data();
    void refusals();
    void blankLinesStartTheHeadClock();
    void chunkSizeLines_data();
    void chunkSizeLines();
};

// An empty target marks a row that must still wait. In such a row only the outcome's kind, its
// begun flag and the bytes left in the buffer are compared.
void TestHttpHeadParser::heads_data() {
    QTest::addColumn<QByteArrayList>("pieces"); // arriving one after another, a take after each
    QTest::addColumn<QByteArray>("target");     // empty: no head yet
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("fields");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("expect");
    QTest::addColumn<QByteArray>("rest"); // what stays in the buffer

    // The typed parameters give each value the exact type of its column, which Qt Test insists on:
    // a bare 0 would arrive as an int where a qint64 is declared. The defaults describe a request
    // with one field, no body and a connection that stays open.
    const auto row = [](const char* name, QByteArrayList pieces, const QByteArray& target, const QByteArray& path,
                        const QByteArray& query, int fields = 1, bool closeAfter = false, bool chunked = false,
                        qint64 length = 0, const QByteArray& expect = {}, const QByteArray& rest = {}) {
        QTest::newRow(name) << pieces << target << path << query << fields << closeAfter << chunked << length << expect
                            << rest;
    };
    // The target keeps its fragment as it was sent, while path and query are cut from it without
    // the fragment.
    row("origin form, a fragment left out of the query", {getRequest("/a/b?x=1#frag")}, "/a/b?x=1#frag", "/a/b", "x=1");
    row("bare line feeds", {"GET / HTTP/1.1\nHost: t\n\n"}, "/", "/", "");
    row("blank lines before the request", {"\r\n\n\r\n" + getRequest("/")}, "/", "/", "");
    row("the next pipelined request stays", {getRequest("/") + "GET /2 HT"}, "/", "/", "", 1, false, false, 0, {},
        "GET /2 HT");
    // The first piece ends between CR and LF and the second between the CR and LF of the blank
    // line, so neither may count as a finished head.
    row("end of the head split over three reads", {"GET / HTTP/1.1\r\nHost: t\r", "\n\r", "\n"}, "/", "/", "");
    row("request line not ended yet", {"GET / HT"}, "", "", "", 0, false, false, 0, {}, "GET / HT");
    // The request line and a field are complete, yet nothing is taken from the buffer until the
    // blank line arrives.
    row("head not ended yet", {"GET / HTTP/1.1\r\nHost: t\r\n"}, "", "", "", 0, false, false, 0, {},
        "GET / HTTP/1.1\r\nHost: t\r\n");
    // Scheme and host are dropped, and the request looks as if "/x?q" had been asked for.
    row("absolute form", {getRequest("http://t:8787/x?q")}, "/x?q", "/x", "q");
    // Without a path a "/" is put before the query, so the target becomes "/?q=1".
    row("absolute form, upper-case scheme, no path", {getRequest("HTTPS://t?q=1")}, "/?q=1", "/", "q=1");
    row("HTTP/1.2 is served as 1.1", {getRequest("/", "Host: t\r\n", "1.2")}, "/", "/", "");
    // Host is optional in HTTP/1.0, and closing is the default there; the next row shows
    // Keep-Alive turning that off.
    row("HTTP/1.0 without Host closes after", {getRequest("/", "", "1.0")}, "/", "/", "", 0, true);
    row("HTTP/1.0 asking to keep alive", {getRequest("/", "Connection: Keep-Alive\r\n", "1.0")}, "/", "/", "", 1,
        false);
    // The tokens of both Connection fields count, split at commas and compared without regard to
    // case: "Close" is the second token of the second field.
    row("close among the Connection tokens", {getRequest("/", "Host: t\r\nConnection: x\r\nConnection: y, Close\r\n")},
        "/", "/", "", 3, true);
    // A Host field with nothing in it passes, while a missing one is refused in the other table.
    row("empty Host", {getRequest("/", "Host:\r\n")}, "/", "/", "");
    row("field values lose their spaces and tabs", {getRequest("/", "Host: \t t \t\r\nContent-Length:  12 \r\n")}, "/",
        "/", "", 2, false, false, 12);
    // Equal lengths agree and give 5, but both fields stay among the headers, hence three. Two
    // different lengths are refused.
    row("the same Content-Length twice", {getRequest("/", "Host: t\r\nContent-Length: 5\r\ncontent-length: 5\r\n")},
        "/", "/", "", 3, false, false, 5);
    row("chunked", {getRequest("/", "Host: t\r\nTransfer-Encoding: Chunked\r\n")}, "/", "/", "", 2, false, true);
    row("Expect", {getRequest("/", "Host: t\r\nExpect: 100-continue\r\n")}, "/", "/", "", 2, false, false, 0,
        "100-continue");
    row("as many fields as allowed", {getRequest("/", "Host: t\r\nA: 1\r\nB: 2\r\n")}, "/", "/", "", 3);
    row("field names in any case", {getRequest("/", "hOsT: t\r\ncOnTeNt-LeNgTh: 7\r\nCONNECTION: close\r\n")}, "/", "/",
        "", 3, true, false, 7);
    row("chunked in capitals", {getRequest("/", "HOST: t\r\nTRANSFER-ENCODING: CHUNKED\r\n")}, "/", "/", "", 2, false,
        true);
}

void TestHttpHeadParser::heads() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, target);
    // Bound in the order in which Fed declares its members.
    const auto [buffer, outcome, answeredEarly] = fed(pieces);
    QVERIFY(!answeredEarly);
    QVERIFY(outcome.begun);
    // The outcome's kind follows from the row's target, so a waiting row needs no column of its
    // own for it.
    QCOMPARE(outcome.kind, target.isEmpty() ? Kind::More : Kind::Head);
    // Compared before the early return, because the waiting rows must also show that their bytes
    // are untouched.
    QTEST(buffer, "rest");
    if (target.isEmpty())
        return;
    const HttpRequest& request = outcome.request;
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, target);
    QTEST(request.path, "path");
    QTEST(request.query, "query");
    // QTEST wants the very type of the column, so the size is narrowed to int.
    QTEST(int(request.headers.size()), "fields");
    QTEST(request.closeAfter, "closeAfter");
    QTEST(request.chunked, "chunked");
    QTEST(request.announcedLength, "length");
    QTEST(outcome.expect, "expect");
}

void TestHttpHeadParser::refusals_data() {
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    // Texts used by several rows; the wording is compared in full, so a change in the parser's
    // messages has to be made here too.
    const QString line = "Malformed request line";
    const QString field = "Malformed header field";
    const QString length = "Bad or conflicting Content-Length";
    const QString tooLong = "The request line is longer than the service accepts";
    const QString tooLarge = "The request header is larger than the service accepts";
    const auto row = [](const char* name, QByteArrayList pieces, int status, const QString& message) {
        QTest::newRow(name) << pieces << status << message;
    };
    row("two parts", {"GET /\r\nHost: t\r\n\r\n"}, 400, line);
    row("a method that is no token", {getRequest("/").replace("GET", "G(T")}, 400, line);
    row("a control character in the target", {getRequest("/\x01")}, 400, line);
    row("garbage", {"\x16\x03\x01 hello\r\n\r\n"}, 400, line);
    // The minor version is a single digit, so this is a malformed line and not a version that is
    // unsupported; 505 is kept for a well-formed 2.0 in the next row.
    row("HTTP/1.10", {getRequest("/", "Host: t\r\n", "1.10")}, 400, line);
    row("HTTP/2.0", {getRequest("/", "Host: t\r\n", "2.0")}, 505, "Only HTTP/1.x is spoken here");
    row("a target in neither form", {getRequest("x")}, 400, "Malformed request target");
    row("absolute form of another scheme", {getRequest("ftp://t/")}, 400, "Malformed request target");
    row("absolute form without a host", {getRequest("http:///x")}, 400, "Malformed request target");
    row("absolute form with a bad host", {getRequest("http://t\"/x")}, 400, "Malformed request target");
    row("no Host", {getRequest("/", "")}, 400, "No Host field");
    row("two Host fields", {getRequest("/", "Host: t\r\nHost: u\r\n")}, 400, "More than one Host field");
    // The two values are equal and HTTP/1.0 needs no Host at all, yet the repetition alone is
    // refused, unlike a repeated Content-Length.
    row("two Host fields in HTTP/1.0", {getRequest("/", "Host: t\r\nHost: t\r\n", "1.0")}, 400,
        "More than one Host field");
    row("Host with a path", {getRequest("/", "Host: t/x\r\n")}, 400, "Malformed Host field");
    row("Host with a byte past ASCII", {getRequest("/", "Host: t\xc3\xa9\r\n")}, 400, "Malformed Host field");
    row("two Host fields in other cases", {getRequest("/", "host: t\r\nHOST: t\r\n")}, 400, "More than one Host field");
    row("two blanks in the request line", {"GET  / HTTP/1.1\r\nHost: t\r\n\r\n"}, 400, line);
    row("a blank after the version", {"GET / HTTP/1.1 \r\nHost: t\r\n\r\n"}, 400, line);
    row("a field name with a byte past ASCII", {getRequest("/", "Host: t\r\nX\xc3\xa9: a\r\n")}, 400, field);
    row("a field without a name", {getRequest("/", "Host: t\r\n: a\r\n")}, 400, field);
    row("a carriage return inside a value", {getRequest("/", "Host: t\r\nX: a\rb\r\n")}, 400, field);
    // A line that starts with a blank is not joined to the field before it.
    row("a folded line", {getRequest("/", "Host: t\r\n  folded\r\n")}, 400, field);
    row("a space in a field name", {getRequest("/", "Host: t\r\nX One: a\r\n")}, 400, field);
    row("a control character in a value", {getRequest("/", QByteArray("Host: t\r\nX: a\x7f\r\n"))}, 400, field);
    row("two different Content-Lengths", {getRequest("/", "Host: t\r\nContent-Length: 5\r\nContent-Length: 6\r\n")},
        400, length);
    row("a negative Content-Length", {getRequest("/", "Host: t\r\nContent-Length: -1\r\n")}, 400, length);
    // The number would fit a qint64, so it is the count of digits that refuses it and not an
    // overflow.
    row("a Content-Length of 19 digits", {getRequest("/", "Host: t\r\nContent-Length: 1000000000000000000\r\n")}, 400,
        length);
    row("chunked with Content-Length",
        {getRequest("/", "Host: t\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n")}, 400,
        "Transfer-Encoding is not accepted with Content-Length or HTTP/1.0");
    row("chunked in HTTP/1.0", {getRequest("/", "Transfer-Encoding: chunked\r\n", "1.0")}, 400,
        "Transfer-Encoding is not accepted with Content-Length or HTTP/1.0");
    // The field is well formed and names a coding that is not offered, hence 501 and not 400.
    row("another coding", {getRequest("/", "Host: t\r\nTransfer-Encoding: gzip, chunked\r\n")}, 501,
        "Only the chunked transfer coding is accepted");
    // The four fields take 27 bytes, far below the 80 allowed, so only their count can be the
    // cause.
    row("one field too many", {getRequest("/", "Host: t\r\nA: 1\r\nB: 2\r\nC: 3\r\n")}, 431,
        "The request has more header fields than the service accepts");
    // 41 bytes with no line end yet: the refusal may not wait for an end that might never come.
    row("a request line past the limit before its end", {"GET /" + QByteArray(36, 'a')}, 414, tooLong);
    // This line also lacks a version, so 414 instead of 400 shows that the length is judged before
    // the form.
    row("a request line past the limit", {"GET /" + QByteArray(36, 'a') + " \r\n"}, 414, tooLong);
    // The first piece is within the limits and must be answered with More; the second brings 83
    // bytes of one unfinished field and passes the 80.
    row("a head past the limit before its end", {"GET / HTTP/1.1\r\nHost: t\r\n", "X: " + QByteArray(80, 'a')}, 431,
        tooLarge);
    row("a head past the limit in one read", {getRequest("/", "Host: t\r\nX: " + QByteArray(80, 'a') + "\r\n")}, 431,
        tooLarge);
}

void TestHttpHeadParser::refusals() {
    QFETCH(QByteArrayList, pieces);
    const auto [buffer, outcome, answeredEarly] = fed(pieces);
    // Matters for the row of two pieces: the refusal has to come with the second and not before.
    QVERIFY(!answeredEarly);
    QCOMPARE(outcome.kind, Kind::Refused);
    QTEST(outcome.status, "status");
    QTEST(outcome.message, "message");
}

// The head's clock runs from its first byte, blank lines included, and a taken head leaves nothing begun.
void TestHttpHeadParser::blankLinesStartTheHeadClock() {
    HttpHeadParser parser(smallLimits());
    QByteArray buffer;
    QVERIFY(!parser.take(buffer).begun);
    buffer = "\r\n\r\n";
    // The blank lines are taken out of the buffer while the outcome still says that a head has
    // begun.
    HttpHeadParser::Outcome outcome = parser.take(buffer);
    QCOMPARE(outcome.kind, Kind::More);
    QVERIFY(outcome.begun);
    QVERIFY(buffer.isEmpty());
    QVERIFY(!parser.take(buffer).begun); // the dropped blank lines were counted once; the connection keeps its clock
    buffer = getRequest("/");
    QCOMPARE(parser.take(buffer).kind, Kind::Head);
    // The head was taken whole and left the buffer empty, so this take sees no new bytes.
    QVERIFY(!parser.take(buffer).begun);
    // With an empty buffer the room is both small limits and 4 bytes more, 124 in all.
    QCOMPARE(parser.room(buffer), qint64(40 + 80 + 4));
}

void TestHttpHeadParser::chunkSizeLines_data() {
    QTest::addColumn<QByteArray>("line");
    // No size is below zero, so -1 cannot be mistaken for a parsed one.
    QTest::addColumn<qint64>("size"); // -1: malformed
    QTest::newRow("hex digits") << QByteArray("1a") << qint64(26);
    QTest::newRow("upper case with an extension") << QByteArray("1A;name=value") << qint64(26);
    // Blanks before the digits and between them and the semicolon are skipped.
    QTest::newRow("spaces around the digits") << QByteArray(" \t5 ;x") << qint64(5);
    QTest::newRow("the last chunk") << QByteArray("0") << qint64(0);
    // Fifteen digits of f are 2^60 - 1, which a qint64 still holds.
    QTest::newRow("15 digits") << QByteArray("fffffffffffffff") << qint64(0xfffffffffffffffLL);
    // The value is only 1: the number of digits is what is limited, leading zeros included.
    QTest::newRow("16 digits") << QByteArray("0000000000000001") << qint64(-1);
    QTest::newRow("empty") << QByteArray("") << qint64(-1);
    QTest::newRow("only an extension") << QByteArray(";x") << qint64(-1);
    QTest::newRow("not hex") << QByteArray("g") << qint64(-1);
    QTest::newRow("a sign") << QByteArray("-1") << qint64(-1);
    QTest::newRow("a 0x prefix") << QByteArray("0x1") << qint64(-1);
}

void TestHttpHeadParser::chunkSizeLines() {
    QFETCH(QByteArray, line);
    QFETCH(qint64, size);
    // Called on the class, without a parser: a size line is read from its own text and depends on
    // no earlier take.
    const std::optional<qint64> parsed = HttpHeadParser::chunkSize(line);
    QCOMPARE(parsed.value_or(-1), size);
}

QTEST_GUILESS_MAIN(TestHttpHeadParser)
#include "tst_http_head_parser.moc"
