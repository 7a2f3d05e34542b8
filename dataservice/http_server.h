#pragma once

#include "http_answer.h"
#include "http_limits.h"
#include "http_request.h"
#include "http_responder.h"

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
class QTcpServer;
class QTimer;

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
