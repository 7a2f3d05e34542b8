/*
 * Gathers the socket's bytes in one buffer and cuts whole HTTP answers off its front. Constructing
 * a client only starts the connection; connected() waits for it to be ready. Both answer() and
 * closedWithin() fill the same buffer, so bytes read while waiting for a close can still be taken
 * as an answer.
 */
#include "support/raw_client.h"

#include "support/test_tls.h"
#include "support/wait_until.h"

#include <QSslSocket>

std::optional<QByteArray> RawClient::Answer::field(const QByteArray& name) const {
    // Splitting at the line feed leaves a carriage return at the line's end, which trimmed()
    // removes with the space after the colon. The first matching line wins.
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return std::nullopt;
}

RawClient::RawClient(quint16 port, qint64 readBuffer, const QHostAddress& from, Transport transport) {
    if (transport == Transport::Tls) {
        auto tls = std::make_unique<QSslSocket>();
        tls->setSslConfiguration(TestTls::clientConfiguration());
        tls->setReadBufferSize(readBuffer);
        tls->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        _socket = std::move(tls);
        return;
    }
    _socket = std::make_unique<QTcpSocket>();
    _socket->setReadBufferSize(readBuffer);
    if (!from.isNull())
        _socket->bind(from);
    _socket->connectToHost(QHostAddress::LocalHost, port);
}

bool RawClient::connected(int ms) {
    auto* tls = qobject_cast<QSslSocket*>(_socket.get());
    return waitUntil(
        [&] { return _socket->state() == QAbstractSocket::ConnectedState && (!tls || tls->isEncrypted()); }, ms);
}

std::optional<RawClient::Answer> RawClient::answer(int ms, bool toHead) {
    std::optional<Answer> found;
    [[maybe_unused]] const bool done = waitUntil(
        [&] {
            _in += _socket->readAll();
            found = take(toHead);
            return found || _socket->state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    if (!found)
        found = take(toHead);
    return found;
}

bool RawClient::closedWithin(int ms) {
    return waitUntil(
        [&] {
            // Emptying the socket matters with a limited read buffer: once full, it keeps the
            // socket from reading on to the peer's close.
            _in += _socket->readAll();
            return _socket->state() == QAbstractSocket::UnconnectedState;
        },
        ms);
}

std::optional<RawClient::Answer> RawClient::take(bool toHead) {
    const qsizetype end = _in.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    Answer answer;
    answer.head = _in.left(end);
    // In "HTTP/1.1 200 OK" the three digits start at offset 9.
    answer.status = answer.head.mid(9, 3).toInt();
    qint64 length = 0;
    for (const QByteArray& line : answer.head.split('\n'))
        if (line.toLower().startsWith("content-length:") && !toHead)
            length = line.mid(15).trimmed().toLongLong();
    // An incomplete body leaves the buffer untouched, so a later call starts again at the same
    // head. With the head ending at 40 and a length of 5, 49 bytes are needed.
    if (_in.size() < end + 4 + length)
        return std::nullopt;
    answer.body = _in.mid(end + 4, length);
    _in.remove(0, end + 4 + length);
    return answer;
}
