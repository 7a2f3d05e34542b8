/*
 * Turns the bytes at the front of a connection's buffer into one request head, or into a status
 * and message that refuse it. take() applies the size limits and searches for the empty line that
 * ends the head, then parse() splits the finished head and checks it with the small helpers before
 * them. The helpers work on views into the buffer, so what the request keeps is copied out before
 * take() removes those bytes. Between calls only the search position _scanned survives, so an
 * incomplete head must stay in the buffer and only be appended to.
 */
#include "http_head_parser.h"

#include <cctype>

namespace {

// Which bytes may stand in a token (a method, a field's name) and in a Host value, looked up rather than searched.
struct CharClasses {
    bool token[256] = {};
    bool host[256] = {};
};

constexpr CharClasses makeCharClasses() {
    CharClasses classes;
    for (int c = 0; c < 256; ++c) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        classes.token[c] = alphanumeric;
        classes.host[c] = alphanumeric;
    }
    for (const char* c = "!#$%&'*+-.^_`|~"; *c; ++c)
        classes.token[static_cast<unsigned char>(*c)] = true;
    for (const char* c = "-._~!$&'()*+,;=%:[]"; *c; ++c)
        classes.host[static_cast<unsigned char>(*c)] = true;
    return classes;
}

constexpr CharClasses kCharClasses = makeCharClasses();

bool isTokenChar(char c) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    return kCharClasses.token[static_cast<unsigned char>(c)];
}

// Whether a field's name is the given one, in lower case; names compare without case.
template <qsizetype N> bool isField(QByteArrayView name, const char (&lowerName)[N]) {
    // N counts the literal's closing zero: "host" gives N = 5, so only names of 4 bytes go on to
    // the comparison.
    if (name.size() != N - 1)
        return false;
    for (qsizetype i = 0; i < N - 1; ++i) {
        const char c = name[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != lowerName[i])
            return false;
    }
    return true;
}

bool isToken(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// Bytes from 0x80 up pass; compared as signed chars they would fall below 0x20 and count as
// controls.
bool hasControl(QByteArrayView text, bool tabAllowed) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(tabAllowed && c == '\t')) || u == 0x7f)
            return true;
    }
    return false;
}

// Strips blanks and tabs only. The result is a view into text and must not outlive it; text of
// nothing but blanks gives an empty view.
QByteArrayView trimmedOws(QByteArrayView text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.sliced(from, to - from);
}

// Looks for a whole element of a comma-separated list, without case: "keep-alive, Close" has the
// token "close", while "closed" would not match it.
bool hasToken(QByteArrayView list, const char* token) {
    for (qsizetype from = 0; from <= list.size();) {
        qsizetype to = list.indexOf(',', from);
        if (to < 0)
            to = list.size();
        if (trimmedOws(list.sliced(from, to - from)).compare(token, Qt::CaseInsensitive) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

// The lines of a head in turn, each without its line end ("\n", or "\r\n": one '\r' before it is dropped).
class Lines {
public:
    explicit Lines(QByteArrayView head) : _head(head) {}
    // After a final '\n' _at equals the size, so next() still yields one empty line there; parse()
    // skips it.
    bool atEnd() const { return _at > _head.size(); }
    QByteArrayView next() {
        qsizetype end = _head.indexOf('\n', _at);
        if (end < 0)
            end = _head.size();
        QByteArrayView line = _head.sliced(_at, end - _at);
        _at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    }

private:
    QByteArrayView _head;
    qsizetype _at = 0;
};

// A Content-Length value: digits only, at most 18 of them.
std::optional<qint64> lengthValue(QByteArrayView text) {
    // Eighteen digits stay below 10^18, which a qint64 holds, so the conversion cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

// A Host value: a host name, an IPv4 address or an IPv6 one in brackets, with an optional port (or empty).
bool isHostValue(QByteArrayView value) {
    for (const char c : value)
        if (!kCharClasses.host[static_cast<unsigned char>(c)])
            return false;
    return true;
}

// The target in origin form (path and query): the absolute form's scheme and authority are dropped, as the
// service serves one host only; empty when it is neither.
std::optional<QByteArray> originForm(const QByteArray& target) {
    // Tested first, so that a "://" inside an origin-form query is not taken for the end of a
    // scheme.
    if (target.startsWith('/'))
        return target;
    const qsizetype scheme = target.indexOf("://");
    if (scheme <= 0)
        return std::nullopt;
    const QByteArray name = target.left(scheme).toLower();
    if (name != "http" && name != "https")
        return std::nullopt;
    const qsizetype from = scheme + 3;
    qsizetype to = from;
    while (to < target.size() && target[to] != '/' && target[to] != '?')
        ++to;
    // The authority must not be empty and may hold only Host bytes, so one with user information
    // ('@') is refused.
    if (to == from || !isHostValue(target.mid(from, to - from)))
        return std::nullopt;
    const QByteArray rest = target.mid(to);
    // The result starts with '/' in both cases: an authority followed directly by "?x=1" gives
    // "/?x=1", one followed by nothing gives "/".
    return rest.startsWith('/') ? rest : '/' + rest;
}

void refuse(HttpHeadParser::Outcome& outcome, int status, const QString& message) {
    outcome.kind = HttpHeadParser::Outcome::Kind::Refused;
    outcome.status = status;
    outcome.message = message;
}

// Works on a copy of the outcome, so what was already set in it, such as begun, reaches the caller
// along with the refusal.
HttpHeadParser::Outcome refused(HttpHeadParser::Outcome outcome, int status, const QString& message) {
    refuse(outcome, status, message);
    return outcome;
}

} // namespace

HttpHeadParser::HttpHeadParser(const HttpLimits& limits) : _limits(limits) {}

qint64 HttpHeadParser::room(const QByteArray& buffer) const {
    // The 4 leaves room for two "\r\n": the one after the request line and the blank line that
    // ends the head.
    return _limits.maxRequestLineBytes + _limits.maxHeaderBytes + 4 - buffer.size();
}

HttpHeadParser::Outcome HttpHeadParser::take(QByteArray& buffer) {
    Outcome outcome;
    qsizetype blank = 0; // empty lines before a request are ignored
    while (blank < buffer.size() && (buffer[blank] == '\r' || buffer[blank] == '\n'))
        ++blank;
    if (blank > 0) {
        buffer.remove(0, blank);
        // Removing bytes shifts every offset, so a remembered search position would no longer fit
        // the buffer.
        _scanned = 0;
    }
    outcome.begun = blank > 0 || !buffer.isEmpty();
    const qsizetype firstLf = buffer.indexOf('\n');
    // Without a '\n' the bytes so far are measured, so an endless line is refused before it ends.
    // With one, its index may be the limit plus one, which leaves room for the '\r' before it.
    if (firstLf < 0 ? buffer.size() > _limits.maxRequestLineBytes : firstLf > _limits.maxRequestLineBytes + 1)
        return refused(outcome, 414, QStringLiteral("The request line is longer than the service accepts"));
    if (firstLf < 0)
        return outcome;
    qsizetype end = -1; // just past the blank line that ends the head
    // Resumes where the last call stopped, so that a head arriving in small pieces is not searched
    // again from its start. In "GET / HTTP/1.1\r\nHost: a\r\n\r\n" the '\n' at 15 is passed over,
    // the one at 24 is followed by "\r\n", and end becomes 27.
    for (qsizetype i = buffer.indexOf('\n', qMax(firstLf, _scanned)); i >= 0; i = buffer.indexOf('\n', i + 1)) {
        if (i + 1 < buffer.size() && buffer[i + 1] == '\n') {
            end = i + 2;
            break;
        }
        if (i + 2 < buffer.size() && buffer[i + 1] == '\r' && buffer[i + 2] == '\n') {
            end = i + 3;
            break;
        }
        // With fewer than two bytes after this '\n', a "\r\n" may still be on its way, so the
        // position stays on it instead of moving past.
        if (i + 2 >= buffer.size()) {
            _scanned = i; // look again from here once more has arrived
            break;
        }
        _scanned = i + 1;
    }
    if (end < 0) {
        if (buffer.size() - firstLf > _limits.maxHeaderBytes)
            return refused(outcome, 431, QStringLiteral("The request header is larger than the service accepts"));
        return outcome;
    }
    // The same limit for a head that arrived complete, perhaps in one read; the 2 allows for the
    // blank line's own "\r\n".
    if (end - firstLf - 1 > _limits.maxHeaderBytes + 2)
        return refused(outcome, 431, QStringLiteral("The request header is larger than the service accepts"));
    parse(QByteArrayView(buffer).first(end), outcome);
    // Only after parse(), whose views point into these bytes. The head leaves the buffer even when
    // parse() refused it; the size refusals above leave it in place.
    buffer.remove(0, end);
    _scanned = 0;
    return outcome;
}

// Returns at the first broken rule, leaving in outcome what was read until then. The kind becomes
// Head only on the last line, so no early return can pass for an accepted head.
void HttpHeadParser::parse(QByteArrayView head, Outcome& outcome) const {
    Lines lines(head);
    HttpRequest& request = outcome.request;
    // The request line: exactly three parts between single blanks.
    const QByteArrayView first = lines.next();
    const qsizetype methodEnd = first.indexOf(' ');
    const qsizetype targetEnd = methodEnd < 0 ? -1 : first.indexOf(' ', methodEnd + 1);
    if (targetEnd < 0 || first.indexOf(' ', targetEnd + 1) >= 0)
        return refuse(outcome, 400, QStringLiteral("Malformed request line"));
    const QByteArrayView method = first.first(methodEnd);
    const QByteArrayView target = first.sliced(methodEnd + 1, targetEnd - methodEnd - 1);
    const QByteArrayView version = first.sliced(targetEnd + 1);
    if (!isToken(method) || target.isEmpty() || hasControl(target, false))
        return refuse(outcome, 400, QStringLiteral("Malformed request line"));
    request.method = method.toByteArray();
    request.target = target.toByteArray();
    const bool wellFormedVersion = version.size() == 8 && version.startsWith("HTTP/") && std::isdigit(version[5]) &&
                                   version[6] == '.' && std::isdigit(version[7]);
    if (!wellFormedVersion)
        return refuse(outcome, 400, QStringLiteral("Malformed request line"));
    // Comes after the check of the form, so "HTTP/2.0" gets 505 while "HTTP/2" gets 400.
    if (version[5] != '1')
        return refuse(outcome, 505, QStringLiteral("Only HTTP/1.x is spoken here"));
    // A later 1.x minor version is served as the 1.1 it must be compatible with.
    const bool http10 = version == "HTTP/1.0";
    outcome.http10 = http10;
    if (const auto origin = originForm(request.target))
        request.target = *origin;
    else
        return refuse(outcome, 400, QStringLiteral("Malformed request target"));
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    const qsizetype hash = request.query.indexOf('#');
    // A fragment is no part of the query: "/p?a=1#f" leaves "a=1" here, while target keeps the
    // whole.
    if (hash >= 0)
        request.query.truncate(hash);

    request.headers.reserve(8); // a client's request has a handful
    std::optional<qint64> length;
    QByteArray transferEncoding;
    QByteArray connection;
    int hosts = 0;
    while (!lines.atEnd()) {
        const QByteArrayView line = lines.next();
        if (line.isEmpty())
            continue;
        // Counted before the line is looked at: with the default limit of 100, the 101st field is
        // refused whatever it holds.
        if (request.headers.size() >= _limits.maxHeaderCount)
            return refuse(outcome, 431, QStringLiteral("The request has more header fields than the service accepts"));
        const qsizetype colon = line.indexOf(':');
        // A line without a colon gets an empty name, which isToken() refuses. It also refuses a
        // blank before the colon and a line that begins with one, so folded fields are not
        // accepted.
        const QByteArrayView name = colon < 0 ? QByteArrayView() : line.first(colon);
        const QByteArrayView value = trimmedOws(line.sliced(colon + 1));
        if (!isToken(name) || hasControl(value, true))
            return refuse(outcome, 400, QStringLiteral("Malformed header field"));
        if (isField(name, "content-length")) {
            const auto parsed = lengthValue(value);
            // A repeated field passes when its number is the same; "5, 5" in a single field fails,
            // as a comma is no digit.
            if (!parsed || (length && *length != *parsed))
                return refuse(outcome, 400, QStringLiteral("Bad or conflicting Content-Length"));
            length = parsed;
        } else if (isField(name, "transfer-encoding")) {
            // Repeated fields are joined as one list, so two "chunked" fields become
            // "chunked,chunked" and are refused with 501 below.
            if (!transferEncoding.isEmpty())
                transferEncoding += ',';
            transferEncoding += value;
        } else if (isField(name, "connection")) {
            if (!connection.isEmpty())
                connection += ',';
            connection += value;
        } else if (isField(name, "expect")) {
            outcome.expect = value.toByteArray();
        } else if (isField(name, "host")) {
            ++hosts;
            if (!isHostValue(value))
                return refuse(outcome, 400, QStringLiteral("Malformed Host field"));
        }
        request.headers.append({name.toByteArray(), value.toByteArray()});
    }
    // HTTP/1.0 may leave Host out, later minor versions may not; more than one is refused for all
    // of them.
    if (hosts > 1 || (hosts == 0 && !http10))
        return refuse(outcome, 400,
                      hosts ? QStringLiteral("More than one Host field") : QStringLiteral("No Host field"));
    // The defaults are opposite: HTTP/1.0 closes unless asked to keep the connection, 1.1 keeps it
    // unless asked to close.
    request.closeAfter = http10 ? !hasToken(connection, "keep-alive") : hasToken(connection, "close");
    if (!transferEncoding.isEmpty()) {
        // With both a length and chunks there would be two statements of where the body ends and
        // the next request begins.
        if (length || http10)
            return refuse(outcome, 400,
                          QStringLiteral("Transfer-Encoding is not accepted with Content-Length or HTTP/1.0"));
        if (trimmedOws(transferEncoding).compare("chunked", Qt::CaseInsensitive) != 0)
            return refuse(outcome, 501, QStringLiteral("Only the chunked transfer coding is accepted"));
        request.chunked = true;
    }
    // No Content-Length counts as 0, so announcesBody() is then false unless the body is chunked.
    request.announcedLength = length.value_or(0);
    outcome.kind = Outcome::Kind::Head;
}

std::optional<qint64> HttpHeadParser::chunkSize(const QByteArray& line) {
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits =
        trimmedOws(QByteArrayView(line).first(semicolon < 0 ? line.size() : semicolon)).toByteArray();
    // Fifteen hex digits stay below 2^60 and fit a qint64; longer numbers are refused even when
    // they are only leading zeros.
    bool ok = digits.size() <= 15 && !digits.isEmpty();
    // Checking each character refuses signs and a "0x" prefix before the conversion. "1A;name=x"
    // passes as "1A" and gives 26.
    for (char c : digits)
        ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
    if (!ok)
        return std::nullopt;
    return size;
}
