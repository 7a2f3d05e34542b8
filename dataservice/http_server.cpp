#include "http_server.h"

#include "http_connection.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/resource.h>

namespace {

// Descriptors kept for the store, its journal, pictures being read and written and the listening socket.
constexpr int kReservedDescriptors = 64;

int connectionCap(int asked) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        asked = int(qMin<rlim_t>(rlim_t(asked), limit.rlim_cur > kReservedDescriptors * 2
                                                    ? limit.rlim_cur - kReservedDescriptors
                                                    : limit.rlim_cur / 2));
    return qMax(1, asked);
}

// An IPv4 client seen through an IPv6 socket counts as the same address.
QHostAddress clientAddress(const QHostAddress& peer) {
    bool v4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4) : peer;
}

} // namespace

HttpResponder::HttpResponder(HttpConnection* connection, quint64 serial) : _connection(connection), _serial(serial) {}

bool HttpResponder::isConnected() const {
    return _connection && _connection->awaits(_serial);
}

void HttpResponder::write(const HttpAnswer& answer) const {
    if (_connection)
        _connection->answer(_serial, answer);
}

void HttpResponder::abort() const {
    if (_connection && _connection->awaits(_serial))
        _connection->abort();
}

HttpServer::HttpServer(HttpLimits limits, HeadCheck headCheck, Handler handler, ErrorAnswer errorAnswer,
                       QObject* parent)
    : QObject(parent), _limits(limits), _headCheck(std::move(headCheck)), _handler(std::move(handler)),
      _errorAnswer(std::move(errorAnswer)) {
    _limits.maxConnections = connectionCap(_limits.maxConnections);
    _limits.maxConnectionsPerAddress = qBound(1, _limits.maxConnectionsPerAddress, _limits.maxConnections);
}

HttpServer::~HttpServer() {
    close();
}

quint16 HttpServer::listen(const QHostAddress& address, quint16 port) {
    close();
    _closing = false;
    _listener = new QTcpServer(this);
    connect(_listener, &QTcpServer::newConnection, this, &HttpServer::accept);
    if (!_listener->listen(address, port)) {
        delete _listener;
        _listener = nullptr;
        return 0;
    }
    return _listener->serverPort();
}

void HttpServer::accept() {
    while (_listener && _listener->hasPendingConnections()) {
        QTcpSocket* socket = _listener->nextPendingConnection();
        const QHostAddress address = clientAddress(socket->peerAddress());
        if (_closing || _connections.size() >= _limits.maxConnections ||
            _perAddress.value(address) >= _limits.maxConnectionsPerAddress) {
            // Past the cap a connection is closed at once: accepting it keeps the listener from spinning.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new HttpConnection(socket, this);
        _connections << connection;
        ++_perAddress[address];
        _addressOf.insert(connection, address);
        connect(connection, &HttpConnection::finished, this, &HttpServer::forget);
    }
}

void HttpServer::forget(HttpConnection* connection) {
    _connections.removeOne(connection);
    _parked.removeIf([connection](const QPointer<HttpConnection>& parked) { return parked == connection; });
    release(connection);
    connection->deleteLater();
    if (_closing && _connections.isEmpty())
        emit drained();
}

void HttpServer::close() {
    delete _listener;
    _listener = nullptr;
    const QList<HttpConnection*> open = std::exchange(_connections, {});
    // Deleted later: close() may be called from a handler, with the connection's code still on the stack.
    for (HttpConnection* connection : open) {
        disconnect(connection, nullptr, this, nullptr);
        connection->abort();
        release(connection);
        connection->deleteLater();
    }
}

void HttpServer::release(HttpConnection* connection) {
    const auto it = _addressOf.constFind(connection);
    if (it == _addressOf.constEnd())
        return;
    if (--_perAddress[*it] <= 0)
        _perAddress.remove(*it);
    _addressOf.erase(it);
}

void HttpServer::park(HttpConnection* connection) {
    for (const QPointer<HttpConnection>& parked : std::as_const(_parked))
        if (parked == connection)
            return;
    _parked << connection;
}

void HttpServer::bufferedChanged(qint64 before) {
    _peakBuffered = qMax(_peakBuffered, _buffered);
    if (_buffered >= before || _buffered > _limits.maxBufferedBytes || _parked.isEmpty() || _wakeQueued)
        return;
    // Woken from the event loop, not from inside the accounting of the connection that freed the room.
    _wakeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _wakeQueued = false;
            const QList<QPointer<HttpConnection>> waiting = std::exchange(_parked, {});
            for (const QPointer<HttpConnection>& connection : waiting) {
                if (!connection)
                    continue;
                if (_buffered > _limits.maxBufferedBytes)
                    _parked << connection; // the ones before took the room again
                else
                    connection->resume();
            }
        },
        Qt::QueuedConnection);
}

void HttpServer::closeGracefully() {
    _closing = true;
    delete _listener;
    _listener = nullptr;
    const QList<HttpConnection*> open = _connections;
    for (HttpConnection* connection : open)
        connection->closeWhenIdle();
    if (_connections.isEmpty())
        emit drained();
}
