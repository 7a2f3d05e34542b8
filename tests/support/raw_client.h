#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <optional>

// A client that writes raw bytes and reads raw answers, for requests that no well-behaved client would send; over
// TLS (trusting the tests' authority, TestTls) when asked.
class RawClient {
public:
    enum class Transport { Plain, Tls };

    struct Answer {
        int status = 0;
        QByteArray head;
        QByteArray body;
        bool has(const QByteArray& field) const { return head.toLower().contains(field.toLower()); }
        // The value of a header field; none when the head has no field of that name.
        std::optional<QByteArray> field(const QByteArray& name) const;
    };

    // readBuffer: what the socket reads ahead of the test at most (0: no limit), so that a client that reads
    // nothing leaves the service's answers unsent. from: the local address to connect from (plain only).
    explicit RawClient(quint16 port, qint64 readBuffer = 0, const QHostAddress& from = {},
                       Transport transport = Transport::Plain);
    // Connected (over TLS: its handshake done) within ms.
    bool connected(int ms = 30000);
    void send(const QByteArray& bytes) { _socket->write(bytes); }
    void setReadBuffer(qint64 size) { _socket->setReadBufferSize(size); }

    // The next answer, or nothing when the connection closes or ms pass first. The answer to a HEAD has no body
    // whatever its Content-Length says.
    std::optional<Answer> answer(int ms = 30000, bool toHead = false);
    bool closedWithin(int ms);
    bool isOpen() const { return _socket->state() == QAbstractSocket::ConnectedState; }
    // Everything read so far and not taken as an answer.
    const QByteArray& received() const { return _in; }

private:
    std::optional<Answer> take(bool toHead);

    std::unique_ptr<QTcpSocket> _socket;
    QByteArray _in;
};
