#pragma once

#include "http_request.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HttpConnection;
class QIODevice;
class QTcpServer;

// What the HTTP layer tolerates of one client before it refuses or closes.
struct HttpLimits {
    int maxConnections = 1000;              // open connections; kept below the process's open-file limit
    int maxConnectionsPerAddress = 250;     // of them from one client address, so that one never locks out the rest
    int idleTimeoutMs = 60000;              // no byte received (between requests or inside a body) or sent
    int headerTimeoutMs = 15000;            // the whole request head, from its first byte
    qint64 maxRequestLineBytes = 65536;     // method, target and version: past it 414
    qint64 maxHeaderBytes = 65536;          // the header fields together: past it 431
    int maxHeaderCount = 100;               // past it 431
    qint64 maxPendingAnswerBytes = 1 << 20; // a connection's next request waits while this much is unsent
    // Across all connections: answers waiting to be sent and bodies being read. Past it a connection with an
    // unsent answer reads no further request, and a body that does not fit is refused with 503.
    qint64 maxBufferedBytes = 256 << 20;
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

// An HTTP/1.1 server on QTcpServer that enforces HttpLimits and serves on the thread that owns it. Requests of one
// connection are handled one at a time, in order; the next is not read before the answer of the last one is mostly
// sent. The head of each request is checked before its body is read.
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

    // The port bound (the one asked, or a free one for 0); 0 when it cannot listen.
    quint16 listen(const QHostAddress& address, quint16 port);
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
    // Connections that wait for the budget to free before their next request is read.
    int parkedCount() const { return int(_parked.size()); }

signals:
    void drained();

private:
    friend class HttpConnection;
    void accept();
    void forget(HttpConnection* connection);
    void release(HttpConnection* connection); // its share of its address
    // Budget: a connection that may not read its next request until the budget frees, and the wake-up of those
    // waiting once it has.
    void park(HttpConnection* connection);
    void bufferedChanged(qint64 before);

    HttpLimits _limits;
    HeadCheck _headCheck;
    Handler _handler;
    ErrorAnswer _errorAnswer;
    QTcpServer* _listener = nullptr;
    QList<HttpConnection*> _connections;
    QHash<QHostAddress, int> _perAddress;
    QHash<HttpConnection*, QHostAddress> _addressOf;
    bool _closing = false;
    qint64 _buffered = 0;
    qint64 _peakBuffered = 0;
    QList<QPointer<HttpConnection>> _parked;
    bool _wakeQueued = false;
    int _largeBodies = 0;
    int _heldBack = 0;
};
