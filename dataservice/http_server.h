#pragma once

#include "http_request.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HttpConnection;
class QIODevice;
class QTcpServer;
class QTimer;

// What the HTTP layer tolerates of one client before it refuses or closes.
struct HttpLimits {
    int maxConnections = 1000;              // open connections; kept below the process's open-file limit
    int maxConnectionsPerAddress = 250;     // of them from one client address, so that one never locks out the rest
    int idleTimeoutMs = 60000;              // no byte received (between requests or inside a body) or sent
    int headerTimeoutMs = 15000;            // the whole request head, from its first byte
    int handshakeTimeoutMs = 10000;         // a TLS handshake, from the connection's first moment
    qint64 maxRequestLineBytes = 65536;     // method, target and version: past it 414
    qint64 maxHeaderBytes = 65536;          // the header fields together: past it 431
    int maxHeaderCount = 100;               // past it 431
    qint64 maxPendingAnswerBytes = 1 << 20; // a connection's next request waits while its unsent answers take this
    // Across all connections: answers waiting to be sent (the whole of an array the socket still holds) and bodies
    // being read. A body that does not fit is refused with 503. The answers share it so that no peer makes another
    // wait (see HttpServer::admits): the connections of one address hold at most a quarter of it, and its last
    // eighth is kept for addresses that hold less than a sixty-fourth (a client that reads its answers holds next to
    // nothing).
    qint64 maxBufferedBytes = 256 << 20;
    int stallTimeoutMs = 10000; // an unsent answer that the client has not taken a byte of for this long: closed
    // Answers that may be large are built in a row for this long, at least one, before the loop serves its sockets.
    int answerSliceMs = 10;
    qint64 largeBodyBytes = 1 << 20; // bodies above this are large uploads
    int maxLargeBodies = 4;          // large uploads read or handled at once; past it 503
    int retryAfterSeconds = 2;       // with a 503
};

// One answer: status, Content-Type (none for an empty answer) and body, plus any other header fields.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A large body (a picture) in place of body: its size bytes are read from the open file and sent a piece at a
    // time as the client reads them, so that an answer never holds the whole of it.
    std::shared_ptr<QIODevice> bodyFile;
    qint64 bodyFileSize = 0;
};

// The way to answer one request, now or later (it may be copied and kept). Answering after the client left, or a
// second time, does nothing.
class HttpResponder {
public:
    HttpResponder() = default;
    bool isConnected() const;
    void write(const HttpAnswer& answer) const;
    // Closes the connection without an answer.
    void abort() const;

private:
    friend class HttpConnection;
    HttpResponder(HttpConnection* connection, quint64 serial);
    QPointer<HttpConnection> _connection;
    quint64 _serial = 0;
};

// An HTTP/1.1 server on QTcpServer, over TLS when given a configuration, that enforces HttpLimits and serves on the
// thread that owns it. Requests of one connection are handled one at a time, in order; the next is not read before
// the answer of the last one is mostly sent. The head of each request is checked before its body is read. Answers
// that may be large are built in turns by client address, a slice of the event loop at a time, so that a burst of
// peers never keeps the loop from the next client for long.
class HttpServer : public QObject {
    Q_OBJECT
public:
    // What to do with a request whose head has arrived: read a body of at most bodyLimit bytes, or refuse it with
    // the answer (the connection is then closed when a body was announced).
    struct HeadVerdict {
        qint64 bodyLimit = 0;
        std::optional<HttpAnswer> refusal;
        // The answer is a few bytes whatever the store holds (a status, an error): built also past the budget.
        bool smallAnswer = false;
    };
    using HeadCheck = std::function<HeadVerdict(const HttpRequest&)>;
    using Handler = std::function<void(HttpRequest&&, const HttpResponder&)>;
    using ErrorAnswer = std::function<HttpAnswer(int status, const QString& message)>;

    HttpServer(HttpLimits limits, HeadCheck headCheck, Handler handler, ErrorAnswer errorAnswer,
               QObject* parent = nullptr);
    ~HttpServer() override;

    // The port bound (the one asked, or a free one for 0); 0 when it cannot listen. With tls every connection is
    // TLS (server side, its handshake bounded by HttpLimits::handshakeTimeoutMs and counted against the connection
    // caps from its first moment); without, plain HTTP.
    quint16 listen(const QHostAddress& address, quint16 port, std::optional<QSslConfiguration> tls = std::nullopt);
    // Stops listening and drops every connection at once (also from a handler: they are deleted later).
    void close();
    // Stops listening; idle connections close now, the others once their current request is answered. drained()
    // follows when none is left.
    void closeGracefully();
    int connectionCount() const { return int(_connections.size()); }
    const HttpLimits& limits() const { return _limits; }
    // Unsent answers and bodies held, across all connections, and the most they ever came to.
    qint64 bufferedBytes() const { return _buffered; }
    qint64 peakBufferedBytes() const { return _peakBuffered; }
    // Connections that read no further request until their client has read the answers before it.
    int heldBackConnections() const { return _heldBack; }
    // Connections whose request waits for its turn, or for its room in the budget.
    int parkedCount() const;
    // Whether the connection may have an answer built that may be large, now: its address within its share and
    // the budget within its part for all, or within the whole for an address that holds little.
    bool admits(const HttpConnection* connection) const;

signals:
    void drained();

private:
    friend class HttpConnection;
    void accept();
    void forget(HttpConnection* connection);
    void release(HttpConnection* connection); // its share of its address
    // Whether the connection's request, its head read, may be handled now: its room is there, no other waits for
    // its turn and the loop's slice is not spent.
    bool mayDispatch(const HttpConnection* connection);
    // A connection whose request waits for its turn or its room; it is handled by a later pass of takeTurns().
    void park(HttpConnection* connection);
    void schedulePass();
    // Lets the waiting requests through, one address after the other, as long as they have room and the slice lasts.
    void takeTurns();
    // What a connection holds changed by delta bytes.
    void addBuffered(const HttpConnection* connection, qint64 delta);
    // Gives the allocator's free memory back to the system once a large part of the budget has been freed.
    void trimWhenFreed();

    HttpLimits _limits;
    HeadCheck _headCheck;
    Handler _handler;
    ErrorAnswer _errorAnswer;
    QTcpServer* _listener = nullptr;
    QList<HttpConnection*> _connections;
    struct AddressShare {
        int connections = 0;
        qint64 buffered = 0; // what its connections hold of the budget
    };
    QHash<QHostAddress, AddressShare> _addresses;
    QHash<HttpConnection*, QHostAddress> _addressOf;
    bool _closing = false;
    qint64 _buffered = 0;
    qint64 _peakBuffered = 0;
    qint64 _highSinceTrim = 0;  // the most held since the allocator was last trimmed
    qint64 _freedSinceTrim = 0; // and the answers' bytes given back since
    QTimer* _trimTimer = nullptr;
    struct Turn {
        QHostAddress address;
        QList<QPointer<HttpConnection>> waiting; // in the order they came
    };
    QList<Turn> _turns; // one per address that has a request waiting, the next to go first
    bool _passQueued = false;
    bool _sliceStarted = false;
    QElapsedTimer _slice; // the part of the loop's time spent on building answers
    int _largeBodies = 0;
    int _heldBack = 0;
};
