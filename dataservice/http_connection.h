#pragma once

#include "http_answer.h"
#include "http_head_parser.h"
#include "http_limits.h"
#include "http_request.h"
#include "http_server.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <utility>

class QSslSocket;
class QTcpSocket;

// One client connection of HttpServer: reads request heads and bodies within the server's limits, hands each
// complete request to the server's handler and writes the answers in order. Over TLS (a QSslSocket) it first runs
// the server's side of the handshake, within HttpLimits::handshakeTimeoutMs; what it owes its client then counts
// the encrypted bytes not yet sent as well as the answer not yet encrypted.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(QTcpSocket* socket, const QHostAddress& address, HttpServer* server);
    ~HttpConnection() override;

    // The client's address, as the server shares its limits out.
    const QHostAddress& address() const { return _address; }

    bool awaits(quint64 serial) const;
    void answer(quint64 serial, const HttpAnswer& answer);
    void abort();
    // Closes now when no request is under way, else after the answer of the current one.
    void closeWhenIdle();
    // The server's budget has room again: the next request may be read.
    void resume();

signals:
    void finished(HttpConnection* connection);

private:
    enum class State { Head, Body, Parked, Handling, Closing };

    void process();
    // The socket sent bytes on: taken says that they reached the client (for TLS, encrypted bytes; plain bytes that
    // only went into TLS records free memory but are no progress of the client's).
    void written(bool taken);
    // The bytes of answers handed to the socket and not sent yet, encrypted or not.
    qint64 unsent() const;
    bool readHead();    // false: wait for more bytes (or refused)
    bool readBody();    // false: wait for more bytes (or refused)
    bool readChunked(); // the same, for a chunked body
    void dispatch();
    void refuse(int status, const QString& message);
    void refuseBusy(const QString& message);
    // Brings the server's count of buffered bytes up to date with this connection's.
    void account();
    // Writes to the socket, keeping track of the arrays it keeps whole; the first bytes owed start the stall limit.
    void handOver(const QByteArray& bytes);
    // The memory the answers written to the socket still take in it: what is unsent, and the part already sent of
    // an array the socket keeps until its last byte is out.
    qint64 answerBytesHeld();
    void releaseBody();
    void send(const HttpAnswer& answer, bool head, bool close);
    // Tops the socket's unsent bytes up from the body file being sent; drops the file once all of it is out.
    void pumpFile();
    void updateTimer(bool progress);
    void timedOut();
    void arm(qint64 ms);         // the connection is closed unless something happens within ms
    void setDeadline(qint64 at); // monotonic ms; -1: none
    bool owesAnswer() const;     // part of an answer is still to be sent
    bool pull(qint64 upTo);      // reads at most upTo more bytes into the buffer; false when none came
    void beginClose();
    void lingerThenClose();
    void finish();
    void holdBack(bool held); // counted by the server while held

    QTcpSocket* _socket;
    QSslSocket* _tls = nullptr; // the same socket when the connection is TLS
    bool _handshaking = false;
    bool _encryptedQueued = false; // a look at what TLS made of the answer's bytes is on its way
    qint64 _openedAt = 0;          // monotonic ms
    QHostAddress _address;
    HttpServer* _server;
    const HttpLimits& _limits;
    HttpHeadParser _parser;
    QByteArray _buffer; // received and not yet parsed
    HttpRequest _request;
    State _state = State::Head;
    quint64 _serial = 0;
    qint64 _bodyLimit = 0;
    bool _headOnly = false; // the request being handled is a HEAD
    bool _requestWantsClose = false;
    bool _closeAfterAnswer = false;
    bool _lingering = false;
    qint64 _trailerBytes = 0;
    bool _processing = false;
    bool _finished = false;
    // Chunked bodies: bytes left in the current chunk, or -1 while a size line is awaited; then the trailer.
    qint64 _chunkLeft = -1;
    bool _inTrailer = false;
    QTimer _timer;
    qint64 _deadline = -1; // monotonic ms; -1: none
    qint64 _timerDue = 0;
    qint64 _answerMovedAt = 0; // monotonic ms: when the client last took bytes of an unsent answer, or it began
    QElapsedTimer _headClock;  // runs from the first byte of a request head
    qint64 _bodyReserved = 0;  // of the server's budget, for the body being read or handled
    qint64 _accounted = 0;     // what this connection adds to the server's buffered bytes
    bool _largeBody = false;   // counts as one of the server's large uploads
    bool _heldBack = false;    // reads no further request until its client reads
    qint64 _handedBytes = 0;   // written to the socket since the connection began
    // Arrays the socket keeps whole, oldest first: where each ends in the bytes handed over, and its size.
    std::deque<std::pair<qint64, qint64>> _keptWhole;
    std::shared_ptr<QIODevice> _bodyFile; // the rest of an answer's body, sent as the client reads
    qint64 _bodyFileOffset = 0;
    qint64 _bodyFileLeft = 0;
};
