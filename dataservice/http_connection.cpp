#include "http_connection.h"

#include "http_responder.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <charconv>
#include <cstring>

#include <sys/socket.h>

namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr qsizetype kSeparateBodyBytes = 16 * 1024; // smaller bodies go out in one write with their head
constexpr qsizetype kHeadRoom = 160;                // an answer's head but its content type and extra fields
// An array written to the socket from this size on is kept by it as it is (shared, not copied), whole until its last
// byte is out: QIODevice's chunk size.
constexpr qsizetype kKeptWholeBytes = 4096;
constexpr int kLingerMs = 2000; // after a closing answer, how long unread input is drained before the close

const char* reasonPhrase(int status) {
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

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, const QHostAddress& address, HttpServer* server)
    : QObject(server), _socket(socket), _tls(qobject_cast<QSslSocket*>(socket)), _openedAt(monotonicMs()),
      _address(address), _server(server), _limits(server->limits()), _parser(_limits) {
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
    connect(_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    if (_tls) {
        _handshaking = true;
        connect(_tls, &QSslSocket::encrypted, this, [this] {
            _handshaking = false;
            updateTimer(true);
        });
        // A handshake that fails (a plain request, an old protocol, a client that gives up) or a record that does
        // not decrypt leaves nothing to serve. Closed from the event loop: the socket is still in its own code.
        connect(_tls, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (_handshaking || error == QAbstractSocket::SslInternalError ||
                error == QAbstractSocket::SslHandshakeFailedError)
                QMetaObject::invokeMethod(
                    this, [this] { abort(); }, Qt::QueuedConnection);
        });
        connect(_tls, &QSslSocket::encryptedBytesWritten, this, [this] { written(true); });
        // Said as the records are made, before they reach the socket's buffer: looked at once they are there.
        connect(_tls, &QSslSocket::bytesWritten, this, [this] {
            if (std::exchange(_encryptedQueued, true))
                return;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    _encryptedQueued = false;
                    written(false);
                },
                Qt::QueuedConnection);
        });
        _tls->startServerEncryption();
    } else {
        connect(_socket, &QTcpSocket::bytesWritten, this, [this] { written(true); });
    }
    updateTimer(true);
    if (_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [this] { process(); }, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection() = default;

void HttpConnection::written(bool taken) {
    if (_finished)
        return;
    if (taken)
        _answerMovedAt = monotonicMs();
    if (_bodyFile)
        pumpFile();
    account();
    if (_state == State::Closing && unsent() == 0 && !_bodyFile) {
        lingerThenClose();
        return;
    }
    if (_state == State::Head)
        process();
    updateTimer(taken);
}

qint64 HttpConnection::unsent() const {
    return _socket->bytesToWrite() + (_tls ? _tls->encryptedBytesToWrite() : 0);
}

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

void HttpConnection::resume() {
    if (_finished || _state != State::Parked)
        return;
    if (!_server->admits(this)) {
        _server->park(this);
        return;
    }
    dispatch();
}

void HttpConnection::closeWhenIdle() {
    _closeAfterAnswer = true;
    if (_state == State::Head && (_handshaking || (unsent() == 0 && !_bodyFile)))
        abort(); // idle, in its handshake or part of a head: nothing is owed to the client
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
    holdBack(false);
    emit finished(this);
}

void HttpConnection::holdBack(bool held) {
    if (held == _heldBack)
        return;
    _heldBack = held;
    _server->_heldBack += held ? 1 : -1;
}

void HttpConnection::process() {
    if (_processing || _finished)
        return;
    _processing = true;
    for (;;) {
        if (_finished || _state == State::Handling || _state == State::Parked || _state == State::Closing)
            break;
        if (_state == State::Head) {
            // Back-pressure: the next request waits until the answers before it are mostly sent (a body sent from
            // its file, wholly), or all of them while the server lets no answer of this connection be built; then a
            // connection with nothing unsent reads its next head but waits for its room (see readHead).
            const qint64 pending = answerBytesHeld();
            const bool held =
                _bodyFile || pending > _limits.maxPendingAnswerBytes || (pending > 0 && !_server->admits(this));
            holdBack(held);
            if (held)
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
    // Only what has arrived: a read of the most a head may take would keep that much room in the buffer of every
    // connection, many of them waiting with a few hundred bytes of pipelined requests.
    upTo = qMin(upTo, _socket->bytesAvailable());
    if (upTo <= 0 || _finished)
        return false;
    const qsizetype had = _buffer.size();
    _buffer.resize(had + upTo);
    const qint64 got = _socket->read(_buffer.data() + had, upTo);
    _buffer.resize(had + qMax<qint64>(got, 0));
    return got > 0;
}

bool HttpConnection::readHead() {
    HttpHeadParser::Outcome head;
    for (;;) {
        head = _parser.take(_buffer);
        if (head.begun && !_headClock.isValid())
            _headClock.start();
        if (head.kind == HttpHeadParser::Outcome::Kind::Refused) {
            refuse(head.status, head.message);
            return false;
        }
        if (head.kind == HttpHeadParser::Outcome::Kind::Head)
            break;
        if (!pull(_parser.room(_buffer)))
            return false;
    }
    _headClock.invalidate();
    HttpRequest& request = head.request;
    const bool http10 = head.http10;
    const QByteArray& expect = head.expect;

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
            handOver(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
    }
    _bodyLimit = verdict.bodyLimit;
    _request = std::move(request);
    if (!_request.announcesBody()) {
        // Without room no answer that may be large is built, a connection's first one included: the request
        // waits, its head read, until its address's share and the budget have room for it again; and while others
        // wait it takes its address's turn after them. A write's answer is its row, and its body was already held
        // to the budget.
        if (!verdict.smallAnswer && !_server->mayDispatch(this)) {
            _state = State::Parked;
            _server->park(this);
            updateTimer(false);
            return false;
        }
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
                if (_buffer.size() > HttpHeadParser::maxChunkLine) {
                    refuse(400, QStringLiteral("Malformed chunked body"));
                    return false;
                }
                if (!pull(HttpHeadParser::maxChunkLine + 1 - _buffer.size()))
                    return false;
                continue;
            }
            if (!_inTrailer && lf > HttpHeadParser::maxChunkLine) {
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
            const std::optional<qint64> parsed = HttpHeadParser::chunkSize(line);
            if (!parsed) {
                refuse(400, QStringLiteral("Malformed chunked body"));
                return false;
            }
            const qint64 size = *parsed;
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
    updateTimer(false); // no time limit on the handler, but on what the connection still owes its client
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

void HttpConnection::handOver(const QByteArray& bytes) {
    // The stall limit runs from the first byte owed until the client takes one, for an interim 100 Continue as for
    // an answer: from the last answer taken, it would close a connection that was idle longer than the limit.
    if (!owesAnswer())
        _answerMovedAt = monotonicMs();
    qsizetype sent = 0;
    if (!_tls && bytes.size() < kSeparateBodyBytes && _socket->bytesToWrite() == 0) {
        // A small answer (or head) while nothing waits in the socket goes straight into the kernel's buffer, now
        // rather than at the loop's next pass over the socket, without a copy into the socket's buffer and its
        // write notifier turned on and off. What does not fit, or any failure, is left to the socket; a large
        // body always is, which keeps it whole and shared until its last byte is out.
        const ssize_t put = ::send(int(_socket->socketDescriptor()), bytes.constData(), size_t(bytes.size()),
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
        sent = put > 0 ? qsizetype(put) : 0;
    }
    _handedBytes += bytes.size();
    if (sent == bytes.size())
        return;
    const QByteArray rest = sent == 0 ? bytes : bytes.sliced(sent);
    _socket->write(rest);
    if (rest.size() >= kKeptWholeBytes)
        _keptWhole.push_back({_handedBytes, rest.size()});
}

qint64 HttpConnection::answerBytesHeld() {
    // Over TLS the socket holds what it has not encrypted yet, then the records it made of it until they are sent.
    const qint64 plain = _socket->bytesToWrite();
    const qint64 out = _handedBytes - plain;
    while (!_keptWhole.empty() && _keptWhole.front().first <= out)
        _keptWhole.pop_front();
    // Only the first array still held can be partly out; what of it is out is still memory.
    const qint64 outOfFirst = _keptWhole.empty() ? 0 : out - (_keptWhole.front().first - _keptWhole.front().second);
    return unsent() + qMax<qint64>(0, outOfFirst);
}

void HttpConnection::account() {
    const qint64 now = _finished ? 0 : answerBytesHeld() + _bodyReserved;
    const qint64 delta = now - std::exchange(_accounted, now);
    _server->addBuffered(this, delta);
}

void HttpConnection::releaseBody() {
    _server->_largeBodies -= std::exchange(_largeBody, false) ? 1 : 0;
    _bodyReserved = 0;
    account();
}

void HttpConnection::send(const HttpAnswer& answer, bool headOnly, bool close) {
    if (_finished)
        return;
    // A small body goes out in one write with its head, both written into one array of their size.
    const bool withBody = !headOnly && !answer.body.isEmpty();
    const bool together = withBody && answer.body.size() < kSeparateBodyBytes;
    qsizetype headRoom = kHeadRoom + answer.contentType.size();
    for (const auto& [name, value] : answer.headers)
        headRoom += name.size() + value.size() + 4;
    QByteArray out(headRoom + (together ? answer.body.size() : 0), Qt::Uninitialized);
    char* at = out.data();
    const auto put = [&at](QByteArrayView text) {
        std::memcpy(at, text.data(), size_t(text.size()));
        at += text.size();
    };
    // Literals with the length the compiler knows, not searched for their end at every answer.
    const auto literal = [&put](auto& text) { put(QByteArrayView(text, qsizetype(sizeof text - 1))); };
    const auto number = [&at](qint64 value) { at = std::to_chars(at, at + 20, value).ptr; };
    literal("HTTP/1.1 ");
    number(answer.status);
    literal(" ");
    put(reasonPhrase(answer.status));
    literal("\r\n");
    if (!answer.contentType.isEmpty()) {
        literal("Content-Type: ");
        put(answer.contentType);
        literal("\r\n");
    }
    for (const auto& [name, value] : answer.headers) {
        put(name);
        literal(": ");
        put(value);
        literal("\r\n");
    }
    literal("Content-Length: ");
    number(answer.bodyFile ? answer.bodyFileSize : answer.body.size());
    literal("\r\n");
    if (close)
        literal("Connection: close\r\n");
    literal("\r\n");
    if (together)
        put(answer.body);
    out.truncate(at - out.data());
    // A large body goes to the socket as it is: the socket keeps a shared reference to it rather than a copy.
    if (together) {
        handOver(out);
    } else {
        handOver(out);
        if (withBody)
            handOver(answer.body);
    }
    if (!headOnly && answer.bodyFile && answer.bodyFileSize > 0) {
        _bodyFile = answer.bodyFile;
        _bodyFileOffset = 0;
        _bodyFileLeft = answer.bodyFileSize;
        pumpFile();
        if (_finished)
            return;
    }
    account();
    if (close)
        beginClose();
    else
        _state = State::Head;
}

void HttpConnection::pumpFile() {
    // Two pieces in the socket keep the client's reads fed without holding more of the file.
    while (_bodyFile && _bodyFileLeft > 0 && unsent() < 2 * kReadChunk) {
        QByteArray piece;
        if (_bodyFile->seek(_bodyFileOffset))
            piece = _bodyFile->read(qMin(_bodyFileLeft, kReadChunk));
        if (piece.isEmpty()) {
            // The file ended early or failed: the length promised cannot be kept.
            _bodyFile.reset();
            abort();
            return;
        }
        handOver(piece);
        _bodyFileOffset += piece.size();
        _bodyFileLeft -= piece.size();
    }
    if (_bodyFile && _bodyFileLeft == 0)
        _bodyFile.reset();
}

void HttpConnection::beginClose() {
    _state = State::Closing;
    _buffer.clear();
    if (unsent() == 0 && !_bodyFile)
        lingerThenClose();
    else
        updateTimer(true); // a client that reads nothing is not waited for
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

bool HttpConnection::owesAnswer() const {
    return _bodyFile || unsent() > 0;
}

void HttpConnection::updateTimer(bool progress) {
    if (_finished)
        return;
    const qint64 now = monotonicMs();
    qint64 deadline = _deadline;
    switch (_state) {
    case State::Handling:
    case State::Parked: // its client is not idle: the service keeps it waiting
        deadline = -1;
        break;
    case State::Closing:
        if (!_lingering && progress)
            deadline = now + _limits.idleTimeoutMs;
        break;
    case State::Head:
        if (_handshaking) {
            // Nothing the client does but finishing the handshake moves this on.
            deadline = _openedAt + _limits.handshakeTimeoutMs;
        } else if (unsent() > 0) {
            if (progress || _deadline < 0)
                deadline = now + _limits.idleTimeoutMs;
        } else if (_headClock.isValid()) {
            deadline = now + qMax<qint64>(0, _limits.headerTimeoutMs - _headClock.elapsed());
        } else if (progress || _deadline < 0) {
            deadline = now + _limits.idleTimeoutMs;
        }
        break;
    case State::Body:
        if (progress || _deadline < 0)
            deadline = now + _limits.idleTimeoutMs;
        break;
    }
    // An answer the client takes nothing of is held no longer than the stall limit, whatever else the client
    // sends meanwhile and whatever the connection waits for: its memory goes back to the budget.
    if (!_lingering && owesAnswer()) {
        const qint64 stalled = _answerMovedAt + _limits.stallTimeoutMs;
        deadline = deadline < 0 ? stalled : qMin(deadline, stalled);
    }
    setDeadline(deadline);
}

// The timer is re-armed only when a deadline comes nearer; a later one is noticed when it fires, so that busy
// connections do not re-register a timer for every read and write.
void HttpConnection::arm(qint64 ms) {
    setDeadline(monotonicMs() + ms);
}

void HttpConnection::setDeadline(qint64 at) {
    _deadline = at;
    if (at < 0)
        return;
    if (!_timer.isActive() || at < _timerDue) {
        _timerDue = at;
        _timer.start(int(qMax<qint64>(0, at - monotonicMs())));
    }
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
