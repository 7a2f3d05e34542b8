#include "http_server.h"

#include "http_connection.h"

#include <QAbstractEventDispatcher>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

// Shares of the memory budget (HttpLimits::maxBufferedBytes), as fractions of it: what the connections of one
// address may hold before its next answers wait; the part kept for addresses that hold little; and what "little" is.
constexpr qint64 kAddressShare = 4;
constexpr qint64 kReservedPart = 8;
constexpr qint64 kLightAddress = 64;

// The allocator is trimmed once at least this much of answers was freed and what is held fell to a quarter of the
// most it came to since: answers built one after the other reuse their memory, and much of it is given back only
// once they are done (a burst of answers the kernel took, or a crowd of peers that went).
constexpr qint64 kTrimFreedBytes = 16 << 20;
constexpr int kTrimDelayMs = 200; // after the freeing, so that the closed connections' sockets are gone too

// Hands every accepted connection to the server at once, a QSslSocket when it serves TLS (the connection starts its
// handshake), so that the connection counts against the caps and runs under its time limits from its first moment,
// its handshake included. QSslServer keeps a connection to itself until its handshake ends, and counts the
// connections in their handshake against QTcpServer's pending limit (30) for all addresses: a few peers that never
// finish one would keep everyone else out, unseen by the caps.
class Listener : public QTcpServer {
public:
    Listener(std::optional<QSslConfiguration> tls, QObject* parent) : QTcpServer(parent), _tls(std::move(tls)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        if (!_tls) {
            QTcpServer::incomingConnection(descriptor);
            return;
        }
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(int(descriptor));
            return;
        }
        socket->setSslConfiguration(*_tls);
        addPendingConnection(socket);
    }

private:
    std::optional<QSslConfiguration> _tls;
};

} // namespace

HttpServer::HttpServer(HttpLimits limits, HeadCheck headCheck, Handler handler, ErrorAnswer errorAnswer,
                       QObject* parent)
    : QObject(parent), _limits(limits), _headCheck(std::move(headCheck)), _handler(std::move(handler)),
      _errorAnswer(std::move(errorAnswer)) {
    _limits.maxConnections = connectionCap(_limits.maxConnections);
    _limits.maxConnectionsPerAddress = qBound(1, _limits.maxConnectionsPerAddress, _limits.maxConnections);
    _trimTimer = new QTimer(this);
    _trimTimer->setSingleShot(true);
    _trimTimer->setInterval(kTrimDelayMs);
    // A loop that waits for more has nothing else to do: the answers built before it did are not counted after.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread()))
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { _sliceStarted = false; });
    connect(_trimTimer, &QTimer::timeout, this, [this] {
        _highSinceTrim = _buffered;
        _freedSinceTrim = 0;
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

HttpServer::~HttpServer() {
    close();
}

quint16 HttpServer::listen(const QHostAddress& address, quint16 port, std::optional<QSslConfiguration> tls) {
    close();
    _closing = false;
    _listener = new Listener(std::move(tls), this);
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
            _addresses.value(address).connections >= _limits.maxConnectionsPerAddress) {
            // Past the cap a connection is closed at once: accepting it keeps the listener from spinning.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new HttpConnection(socket, address, this);
        _connections << connection;
        ++_addresses[address].connections;
        _addressOf.insert(connection, address);
        connect(connection, &HttpConnection::finished, this, &HttpServer::forget);
    }
}

void HttpServer::forget(HttpConnection* connection) {
    _connections.removeOne(connection);
    for (Turn& turn : _turns)
        turn.waiting.removeIf([connection](const QPointer<HttpConnection>& parked) { return parked == connection; });
    _turns.removeIf([](const Turn& turn) { return turn.waiting.isEmpty(); });
    release(connection);
    connection->deleteLater();
    if (_closing && _connections.isEmpty())
        emit drained();
}

void HttpServer::close() {
    delete _listener;
    _listener = nullptr;
    const QList<HttpConnection*> open = std::exchange(_connections, {});
    _turns.clear();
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
    const auto share = _addresses.find(*it);
    if (share != _addresses.end() && --share->connections <= 0) {
        Q_ASSERT(share->buffered == 0); // a connection gives back what it held as it finishes, before this
        _addresses.erase(share);
    }
    _addressOf.erase(it);
}

bool HttpServer::admits(const HttpConnection* connection) const {
    const qint64 budget = _limits.maxBufferedBytes;
    const qint64 held = _addresses.value(connection->address()).buffered;
    if (held > budget / kAddressShare)
        return false;
    // Peers that read nothing fill at most the part for all; the rest stays for those that take their answers.
    return _buffered <= budget - budget / kReservedPart || (_buffered <= budget && held <= budget / kLightAddress);
}

void HttpServer::addBuffered(const HttpConnection* connection, qint64 delta) {
    if (delta == 0)
        return;
    _buffered += delta;
    _peakBuffered = qMax(_peakBuffered, _buffered);
    _highSinceTrim = qMax(_highSinceTrim, _buffered);
    if (const auto share = _addresses.find(connection->address()); share != _addresses.end())
        share->buffered += delta;
    if (delta < 0) {
        _freedSinceTrim -= delta;
        trimWhenFreed();
        if (!_turns.isEmpty())
            schedulePass();
    }
}

int HttpServer::parkedCount() const {
    int count = 0;
    for (const Turn& turn : _turns)
        count += int(turn.waiting.size());
    return count;
}

bool HttpServer::mayDispatch(const HttpConnection* connection) {
    if (!_turns.isEmpty() || !admits(connection))
        return false;
    if (!_sliceStarted) {
        // The slice lasts until the loop waits for more, or a pass of the turns starts the next.
        _sliceStarted = true;
        _slice.start();
    }
    return _slice.elapsed() < _limits.answerSliceMs;
}

void HttpServer::park(HttpConnection* connection) {
    const QPointer<HttpConnection> parked(connection);
    auto turn = std::find_if(_turns.begin(), _turns.end(),
                             [connection](const Turn& turn) { return turn.address == connection->address(); });
    if (turn == _turns.end())
        _turns.append({connection->address(), {parked}});
    else if (!turn->waiting.contains(parked))
        turn->waiting << parked;
    schedulePass();
}

void HttpServer::schedulePass() {
    if (_passQueued)
        return;
    // Run from the event loop, after the sockets ready now, never from inside a connection's accounting.
    _passQueued = true;
    QMetaObject::invokeMethod(this, &HttpServer::takeTurns, Qt::QueuedConnection);
}

void HttpServer::takeTurns() {
    _passQueued = false;
    _sliceStarted = true;
    _slice.start();
    // Addresses in turn: each lets its longest waiting request through if it has room, then goes to the back, so
    // that an address with many requests waiting delays another's by one answer, not by all of its own.
    qsizetype refused = 0; // addresses in a row that had no room
    while (!_turns.isEmpty() && refused < _turns.size()) {
        Turn turn = _turns.takeFirst();
        while (!turn.waiting.isEmpty() && !turn.waiting.first())
            turn.waiting.removeFirst();
        if (turn.waiting.isEmpty())
            continue;
        if (!admits(turn.waiting.first())) {
            _turns << turn;
            ++refused;
            continue;
        }
        refused = 0;
        const QPointer<HttpConnection> next = turn.waiting.takeFirst();
        // Back in the list before the request is handled: its next one, read at once, queues behind this turn.
        if (!turn.waiting.isEmpty())
            _turns << turn;
        next->resume();
        if (_slice.elapsed() >= _limits.answerSliceMs) {
            if (!_turns.isEmpty())
                schedulePass();
            break;
        }
    }
    _sliceStarted = false;
}

void HttpServer::trimWhenFreed() {
    if (_freedSinceTrim >= kTrimFreedBytes && _buffered <= _highSinceTrim / 4 && !_trimTimer->isActive())
        _trimTimer->start();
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
