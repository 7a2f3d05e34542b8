#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <optional>

// A TCP relay on 127.0.0.1 between a client and an HTTP/1.1 server (the stand-in service) that misbehaves as a
// flaky network would, for the requests a fault names: it drops the connection once the request has reached the
// server and the server has begun its answer (so the server did the work but the client sees no answer byte),
// holds the request or the answer back for a while, cuts the answer short, turns it into garbage, answers in the
// server's place (a relay's error page, any status and body) once the server has done the request, hands on the
// server's answer with another body, or refuses the request itself. Every other byte passes unchanged, both ways.
// It notes every request it took, with the Idempotency-Key it carried.
class FaultProxy : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        dropAfterForwarding, // the server answers, the client's connection is closed before any answer byte
        delayRequest,        // the request reaches the server only after ms
        delayAnswer,         // the server's answer reaches the client only after ms
        truncateAnswer,      // only the first bytes of the answer, then the connection closes
        garbleAnswer,        // the answer's bytes are replaced by as many of another text, then it closes
        refuse,              // the request never reaches the server; the client gets a 503 from the proxy
        replaceAnswer,       // the server answers, the client gets `answer` in its place, then the connection closes
        rewriteAnswer,       // the server's answer whole, its body turned by `rewrite`, then the connection closes
    };
    struct Fault {
        Kind kind = Kind::dropAfterForwarding;
        QByteArray method;      // empty: any
        QByteArray path;        // the request's target begins with it, e.g. "/api-new/v1/EN01_ENGAGEMENTS"; empty: any
        int ms = 0;             // delays
        int bytes = 0;          // truncateAnswer: how many answer bytes pass
        int times = 1;          // requests it applies to; -1: every one
        int skip = 0;           // matching requests that pass unharmed before it applies
        QByteArray answer = {}; // replaceAnswer: a whole HTTP answer, head and body (see answerOf)
        std::function<QByteArray(const QByteArray& body)> rewrite = {}; // rewriteAnswer
    };
    // A request as the proxy took it from a client.
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray idempotencyKey; // empty: none was sent
    };
    // A whole answer for replaceAnswer: the status line's status and text, the content type and the body.
    static QByteArray answerOf(int status, const QByteArray& reason, const QByteArray& contentType,
                               const QByteArray& body);

    FaultProxy(QString upstreamHost, quint16 upstreamPort, QObject* parent = nullptr);
    ~FaultProxy() override;

    QString baseUrl() const; // "http://127.0.0.1:PORT"
    void add(Fault fault) { _faults.append(fault); }
    void clear() { _faults.clear(); }
    // Requests that met a fault so far, and every request relayed.
    int faulted() const { return _faulted; }
    int relayed() const { return _relayed; }
    // Requests taken from a client whose answer has not begun (held ones included): none once the server has
    // done everything that was sent to it.
    int unanswered() const { return _unanswered; }
    // Every request taken so far, in order, and the Idempotency-Keys of those of the method to the path (its target
    // begins with it), repeats included.
    const QList<Request>& requests() const { return _requests; }
    QList<QByteArray> idempotencyKeys(const QByteArray& method, const QByteArray& path) const;

private:
    class Link;
    // The fault for a request, used up by one; none when none matches.
    std::optional<Fault> _take(const QByteArray& method, const QByteArray& target);

    QTcpServer _server;
    QString _upstreamHost;
    quint16 _upstreamPort;
    QList<Fault> _faults;
    QList<Request> _requests;
    int _faulted = 0;
    int _relayed = 0;
    int _unanswered = 0;
};
