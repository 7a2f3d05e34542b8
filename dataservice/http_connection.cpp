#include "http_connection.h"

#include <QTcpSocket>

#include <sys/socket.h>

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr qint64 kMaxChunkLine = 1024;
constexpr qsizetype kSeparateBodyBytes = 16 * 1024; // smaller bodies go out in one write with their head
constexpr int kLingerMs = 2000; // after a closing answer, how long unread input is drained before the close

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 417:
        return "Expectation Failed";
    case 422:
        return "Unprocessable Content";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

qint64 monotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

bool isTokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c != 0 && QByteArrayView("!#$%&'*+-.^_`|~").contains(c));
}

bool isToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

bool hasControl(const QByteArray& text, bool tabAllowed) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && !(tabAllowed && c == '\t')) || u == 0x7f)
            return true;
    }
    return false;
}

QByteArray trimmedOws(const QByteArray& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t'))
        --to;
    return text.mid(from, to - from);
}

bool hasToken(const QByteArray& list, const char* token) {
    for (const QByteArray& item : list.split(','))
        if (trimmedOws(item).compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A Content-Length value: digits only, at most 18 of them.
std::optional<qint64> lengthValue(const QByteArray& text) {
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return text.toLongLong();
}

// A Host value: a host name, an IPv4 address or an IPv6 one in brackets, with an optional port (or empty).
bool isHostValue(const QByteArray& value) {
    for (const char c : value)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !QByteArrayView("-._~!$&'()*+,;=%:[]").contains(c))
            return false;
    return true;
}

// The target in origin form (path and query): the absolute form's scheme and authority are dropped, as the
// service serves one host only; empty when it is neither.
std::optional<QByteArray> originForm(const QByteArray& target) {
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
    if (to == from || !isHostValue(target.mid(from, to - from)))
        return std::nullopt;
    const QByteArray rest = target.mid(to);
    return rest.startsWith('/') ? rest : '/' + rest;
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer* server)
    : QObject(server), _socket(socket), _server(server), _limits(server->limits()) {
    _socket->setParent(this);
    // Qt reads no more than this ahead of us: a connection that is not being read stays in the kernel's buffers.
    _socket->setReadBufferSize(kReadChunk);
    _socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &HttpConnection::timedOut);
    connect(_socket, &QTcpSocket::readyRead, this, [this] {
        if (_state == State::Closing)
            _socket->readAll(); // unread input would turn the close into a reset that loses the answer
        else
            process();
        updateTimer(true);
    });
    connect(_socket, &QTcpSocket::bytesWritten, this, [this] {
        account();
        if (_state == State::Closing && _socket->bytesToWrite() == 0) {
            lingerThenClose();
            return;
        }
        if (_state == State::Head)
            process();
        updateTimer(true);
    });
    connect(_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    updateTimer(true);
    if (_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { process(); }, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

bool HttpConnection::awaits(quint64 serial) const {
    return !_finished && _state == State::Handling && serial == _serial &&
           _socket->state() == QAbstractSocket::ConnectedState;
}

void HttpConnection::answer(quint64 serial, const HttpAnswer& answer) {
    if (!awaits(serial))
        return;
    releaseBody();
    send(answer, _headOnly, _requestWantsClose || _closeAfterAnswer);
    if (!_processing)
        process();
    updateTimer(true);
}

void HttpConnection::abort() {
    if (_finished)
        return;
    _state = State::Closing;
    _socket->abort();
    finish();
}

void HttpConnection::closeWhenIdle() {
    _closeAfterAnswer = true;
    if (_state == State::Head && _socket->bytesToWrite() == 0)
        abort(); // idle, or part of a head: nothing is owed to the client
    else if (_state == State::Head)
        beginClose();
}

void HttpConnection::finish() {
    if (_finished)
        return;
    _finished = true;
    _state = State::Closing;
    _deadline = -1;
    _timer.stop();
    releaseBody(); // its accounting gives back what this connection still counted
    emit finished(this);
}

void HttpConnection::process() {
    if (_processing || _finished)
        return;
    _processing = true;
    for (;;) {
        if (_finished || _state == State::Handling || _state == State::Closing)
            break;
        if (_state == State::Head) {
            // Back-pressure: the next request waits until the answers before it are mostly sent, or all of them
            // while the server holds more than its budget.
            const qint64 pending = _socket->bytesToWrite();
            if (pending > _limits.maxPendingAnswerBytes ||
                (pending > 0 && _server->_buffered > _limits.maxBufferedBytes))
                break;
            if (!readHead())
                break;
        } else if (!(_request.chunked ? readChunked() : readBody())) {
            break;
        }
    }
    _processing = false;
}

bool HttpConnection::pull(qint64 upTo) {
    if (upTo <= 0 || _finished)
        return false;
    const QByteArray data = _socket->read(upTo);
    _buffer += data;
    return !data.isEmpty();
}

bool HttpConnection::readHead() {
    const qint64 cap = _limits.maxRequestLineBytes + _limits.maxHeaderBytes + 4;
    qsizetype end = -1; // just past the blank line that ends the head
    qsizetype firstLf = -1;
    for (;;) {
        qsizetype blank = 0; // empty lines before a request are ignored
        while (blank < _buffer.size() && (_buffer[blank] == '\r' || _buffer[blank] == '\n'))
            ++blank;
        if (blank > 0) {
            _buffer.remove(0, blank);
            _scanned = 0;
        }
        // Blank lines count as the head's first bytes: else a client could hold the connection with them forever.
        if ((blank > 0 || !_buffer.isEmpty()) && !_headClock.isValid())
            _headClock.start();
        firstLf = _buffer.indexOf('\n');
        if (firstLf < 0 ? _buffer.size() > _limits.maxRequestLineBytes : firstLf > _limits.maxRequestLineBytes + 1) {
            refuse(414, QStringLiteral("The request line is longer than the service accepts"));
            return false;
        }
        if (firstLf >= 0) {
            for (qsizetype i = _buffer.indexOf('\n', qMax(firstLf, _scanned)); i >= 0;
                 i = _buffer.indexOf('\n', i + 1)) {
                if (i + 1 < _buffer.size() && _buffer[i + 1] == '\n') {
                    end = i + 2;
                    break;
                }
                if (i + 2 < _buffer.size() && _buffer[i + 1] == '\r' && _buffer[i + 2] == '\n') {
                    end = i + 3;
                    break;
                }
                if (i + 2 >= _buffer.size()) {
                    _scanned = i; // look again from here once more has arrived
                    break;
                }
                _scanned = i + 1;
            }
            if (end < 0 && _buffer.size() - firstLf > _limits.maxHeaderBytes) {
                refuse(431, QStringLiteral("The request header is larger than the service accepts"));
                return false;
            }
        }
        if (end >= 0)
            break;
        if (!pull(cap - _buffer.size()))
            return false;
    }
    if (end - firstLf - 1 > _limits.maxHeaderBytes + 2) {
        refuse(431, QStringLiteral("The request header is larger than the service accepts"));
        return false;
    }

    QList<QByteArray> lines = _buffer.left(end).split('\n');
    _buffer.remove(0, end);
    _scanned = 0;
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);

    HttpRequest request;
    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !isToken(parts[0]) || parts[1].isEmpty() || hasControl(parts[1], false)) {
        refuse(400, QStringLiteral("Malformed request line"));
        return false;
    }
    request.method = parts[0];
    request.target = parts[1];
    const QByteArray& version = parts[2];
    const bool wellFormedVersion = version.size() == 8 && version.startsWith("HTTP/") && std::isdigit(version[5]) &&
                                   version[6] == '.' && std::isdigit(version[7]);
    if (!wellFormedVersion) {
        refuse(400, QStringLiteral("Malformed request line"));
        return false;
    }
    if (version[5] != '1') {
        refuse(505, QStringLiteral("Only HTTP/1.x is spoken here"));
        return false;
    }
    // A later 1.x minor version is served as the 1.1 it must be compatible with.
    const bool http10 = version == "HTTP/1.0";
    if (const auto origin = originForm(request.target)) {
        request.target = *origin;
    } else {
        refuse(400, QStringLiteral("Malformed request target"));
        return false;
    }
    const qsizetype question = request.target.indexOf('?');
    request.path = question < 0 ? request.target : request.target.left(question);
    request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
    const qsizetype hash = request.query.indexOf('#');
    if (hash >= 0)
        request.query.truncate(hash);

    std::optional<qint64> length;
    QByteArray transferEncoding;
    QByteArray connection;
    QByteArray expect;
    int hosts = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        if (line.isEmpty())
            continue;
        if (request.headers.size() >= _limits.maxHeaderCount) {
            refuse(431, QStringLiteral("The request has more header fields than the service accepts"));
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon < 0 ? QByteArray() : line.left(colon);
        const QByteArray value = trimmedOws(line.mid(colon + 1));
        if (!isToken(name) || hasControl(value, true)) {
            refuse(400, QStringLiteral("Malformed header field"));
            return false;
        }
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const auto parsed = lengthValue(value);
            if (!parsed || (length && *length != *parsed)) {
                refuse(400, QStringLiteral("Bad or conflicting Content-Length"));
                return false;
            }
            length = parsed;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            transferEncoding += (transferEncoding.isEmpty() ? "" : ",") + value;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            connection += (connection.isEmpty() ? "" : ",") + value;
        } else if (name.compare("Expect", Qt::CaseInsensitive) == 0) {
            expect = value;
        } else if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            ++hosts;
            if (!isHostValue(value)) {
                refuse(400, QStringLiteral("Malformed Host field"));
                return false;
            }
        }
        request.headers.append({name, value});
    }
    if (hosts > 1 || (hosts == 0 && !http10)) {
        refuse(400, hosts ? QStringLiteral("More than one Host field") : QStringLiteral("No Host field"));
        return false;
    }
    request.closeAfter = http10 ? !hasToken(connection, "keep-alive") : hasToken(connection, "close");
    if (!transferEncoding.isEmpty()) {
        if (length || http10) {
            refuse(400, QStringLiteral("Transfer-Encoding is not accepted with Content-Length or HTTP/1.0"));
            return false;
        }
        if (trimmedOws(transferEncoding).compare("chunked", Qt::CaseInsensitive) != 0) {
            refuse(501, QStringLiteral("Only the chunked transfer coding is accepted"));
            return false;
        }
        request.chunked = true;
    }
    request.announcedLength = length.value_or(0);
    _headClock.invalidate();

    _headOnly = request.method == "HEAD";
    _requestWantsClose = request.closeAfter;
    HttpServer::HeadVerdict verdict = _server->_headCheck(request);
    if (verdict.refusal) {
        // Without reading the body there is no telling where the next request starts.
        send(*verdict.refusal, _headOnly, request.announcesBody() || request.closeAfter || _closeAfterAnswer);
        return _state == State::Head;
    }
    if (request.announcedLength > verdict.bodyLimit) {
        refuse(413, QStringLiteral("The body is larger than the service accepts"));
        return false;
    }
    if (request.announcesBody()) {
        const bool large = request.announcedLength > _limits.largeBodyBytes ||
                           (request.chunked && verdict.bodyLimit > _limits.largeBodyBytes);
        if (large && _server->_largeBodies >= _limits.maxLargeBodies) {
            refuseBusy(QStringLiteral("The service is reading as many large uploads as it takes at once"));
            return false;
        }
        if (_server->_buffered + request.announcedLength > _limits.maxBufferedBytes) {
            refuseBusy(QStringLiteral("The service holds as much as it takes; try again shortly"));
            return false;
        }
        _largeBody = large;
        _server->_largeBodies += large ? 1 : 0;
        _bodyReserved = request.announcedLength;
        account();
    }
    if (!expect.isEmpty()) {
        if (expect.compare("100-continue", Qt::CaseInsensitive) != 0) {
            refuse(417, QStringLiteral("Only Expect: 100-continue is understood"));
            return false;
        }
        if (request.announcesBody() && !http10)
            _socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    _bodyLimit = verdict.bodyLimit;
    _request = std::move(request);
    if (!_request.announcesBody()) {
        dispatch();
        return true;
    }
    _state = State::Body;
    _chunkLeft = -1;
    _inTrailer = false;
    _trailerBytes = 0;
    return true;
}

bool HttpConnection::readBody() {
    qint64 missing = _request.announcedLength - _request.body.size();
    if (missing > 0 && !_buffer.isEmpty()) {
        const qint64 take = qMin(missing, qint64(_buffer.size()));
        _request.body += _buffer.left(take);
        _buffer.remove(0, take);
        missing -= take;
    }
    while (missing > 0) {
        const QByteArray data = _socket->read(qMin(missing, 4 * kReadChunk));
        if (data.isEmpty())
            return false;
        _request.body += data;
        missing -= data.size();
    }
    dispatch();
    return true;
}

bool HttpConnection::readChunked() {
    for (;;) {
        if (_chunkLeft < 0) { // a size line, or a trailer line
            const qsizetype lf = _buffer.indexOf('\n');
            if (lf < 0) {
                if (_buffer.size() > kMaxChunkLine) {
                    refuse(400, QStringLiteral("Malformed chunked body"));
                    return false;
                }
                if (!pull(kMaxChunkLine + 1 - _buffer.size()))
                    return false;
                continue;
            }
            if (!_inTrailer && lf > kMaxChunkLine) {
                refuse(400, QStringLiteral("Malformed chunked body"));
                return false;
            }
            QByteArray line = _buffer.left(lf);
            _buffer.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (_inTrailer) {
                if (line.isEmpty()) {
                    dispatch();
                    return true;
                }
                _trailerBytes += line.size();
                if (_trailerBytes > _limits.maxHeaderBytes) {
                    refuse(431, QStringLiteral("The request trailer is larger than the service accepts"));
                    return false;
                }
                continue;
            }
            const QByteArray digits = trimmedOws(line.left(line.indexOf(';') < 0 ? line.size() : line.indexOf(';')));
            bool ok = digits.size() <= 15 && !digits.isEmpty();
            for (char c : digits)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            const qint64 size = ok ? digits.toLongLong(&ok, 16) : 0;
            if (!ok) {
                refuse(400, QStringLiteral("Malformed chunked body"));
                return false;
            }
            if (size == 0) {
                _inTrailer = true;
                continue;
            }
            if (_request.body.size() + size > _bodyLimit) {
                refuse(413, QStringLiteral("The body is larger than the service accepts"));
                return false;
            }
            if (_server->_buffered + size > _limits.maxBufferedBytes) {
                refuseBusy(QStringLiteral("The service holds as much as it takes; try again shortly"));
                return false;
            }
            _bodyReserved += size;
            account();
            _chunkLeft = size;
            continue;
        }
        if (_chunkLeft > 0) {
            if (_buffer.isEmpty() && !pull(qMin(_chunkLeft, 4 * kReadChunk)))
                return false;
            const qint64 take = qMin(_chunkLeft, qint64(_buffer.size()));
            _request.body += _buffer.left(take);
            _buffer.remove(0, take);
            _chunkLeft -= take;
            continue;
        }
        // The line end after a chunk's data.
        if (_buffer.size() < 2 && !_buffer.startsWith('\n') && !pull(2 - _buffer.size()))
            return false;
        if (_buffer.startsWith("\r\n")) {
            _buffer.remove(0, 2);
        } else if (_buffer.startsWith('\n')) {
            _buffer.remove(0, 1);
        } else if (_buffer.size() >= 2) {
            refuse(400, QStringLiteral("Malformed chunked body"));
            return false;
        } else {
            continue;
        }
        _chunkLeft = -1;
    }
}

void HttpConnection::dispatch() {
    _state = State::Handling;
    ++_serial;
    disarm();
    HttpRequest request = std::move(_request);
    _request = HttpRequest();
    _server->_handler(std::move(request), HttpResponder(this, _serial));
}

void HttpConnection::refuse(int status, const QString& message) {
    releaseBody();
    _headOnly = false;
    send(_server->_errorAnswer(status, message), false, true);
}

void HttpConnection::refuseBusy(const QString& message) {
    releaseBody();
    _headOnly = false;
    HttpAnswer answer = _server->_errorAnswer(503, message);
    answer.headers.append({QByteArrayLiteral("Retry-After"), QByteArray::number(_limits.retryAfterSeconds)});
    send(answer, false, true);
}

void HttpConnection::account() {
    const qint64 now = _finished ? 0 : _socket->bytesToWrite() + _bodyReserved;
    _server->_buffered += now - _accounted;
    _accounted = now;
}

void HttpConnection::releaseBody() {
    _server->_largeBodies -= std::exchange(_largeBody, false) ? 1 : 0;
    _bodyReserved = 0;
    account();
}

void HttpConnection::send(const HttpAnswer& answer, bool headOnly, bool close) {
    if (_finished)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    // A large body goes to the socket as it is: the socket keeps a shared reference to it rather than a copy.
    const bool withBody = !headOnly && !answer.body.isEmpty();
    if (withBody && answer.body.size() < kSeparateBodyBytes) {
        out += answer.body;
        _socket->write(out);
    } else {
        _socket->write(out);
        if (withBody)
            _socket->write(answer.body);
    }
    account();
    if (close)
        beginClose();
    else
        _state = State::Head;
}

void HttpConnection::beginClose() {
    _state = State::Closing;
    _buffer.clear();
    if (_socket->bytesToWrite() == 0)
        lingerThenClose();
    else
        arm(_limits.idleTimeoutMs); // a client that reads nothing is not waited for
}

void HttpConnection::lingerThenClose() {
    if (_lingering || _finished)
        return;
    _lingering = true;
    // Half-close: the client sees the end of the answer, and what it still sends is read and dropped until it
    // closes too or the linger ends.
    ::shutdown(int(_socket->socketDescriptor()), SHUT_WR);
    _socket->readAll();
    arm(qMin(kLingerMs, _limits.idleTimeoutMs));
}

void HttpConnection::updateTimer(bool progress) {
    if (_finished)
        return;
    switch (_state) {
    case State::Handling:
        disarm();
        break;
    case State::Closing:
        if (!_lingering && progress)
            arm(_limits.idleTimeoutMs);
        break;
    case State::Head:
        if (_socket->bytesToWrite() > 0) {
            if (progress || _deadline < 0)
                arm(_limits.idleTimeoutMs);
        } else if (_headClock.isValid()) {
            arm(qMax<qint64>(0, _limits.headerTimeoutMs - _headClock.elapsed()));
        } else if (progress || _deadline < 0) {
            arm(_limits.idleTimeoutMs);
        }
        break;
    case State::Body:
        if (progress || _deadline < 0)
            arm(_limits.idleTimeoutMs);
        break;
    }
}

// The timer is re-armed only when a deadline comes nearer; a later one is noticed when it fires, so that busy
// connections do not re-register a timer for every read and write.
void HttpConnection::arm(qint64 ms) {
    _deadline = monotonicMs() + ms;
    if (!_timer.isActive() || _deadline < _timerDue) {
        _timerDue = _deadline;
        _timer.start(int(qMax<qint64>(0, ms)));
    }
}

void HttpConnection::disarm() {
    _deadline = -1;
}

void HttpConnection::timedOut() {
    if (_deadline < 0)
        return;
    const qint64 left = _deadline - monotonicMs();
    if (left > 0) {
        _timerDue = _deadline;
        _timer.start(int(left));
        return;
    }
    abort();
}
