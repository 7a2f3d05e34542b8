#include "support/fault_proxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

// The value of a header field of a message head (the field's name in lower case); empty when it has none.
QByteArray headerOf(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// One client connection and its own connection to the server. Requests are read whole from the client (head and
// Content-Length body) and relayed one at a time: a client that waits for each answer (Qt does not pipeline) sends
// the next request only after the last answer, so what the server sends after a request is that request's answer.
class FaultProxy::Link : public QObject {
public:
    Link(FaultProxy& proxy, QTcpSocket* client) : QObject(&proxy), _proxy(proxy), _client(client) {
        _client->setParent(this);
        _upstream = new QTcpSocket(this);
        connect(_client, &QTcpSocket::readyRead, this, &Link::_fromClient);
        connect(_client, &QTcpSocket::disconnected, this, &Link::_clientGone);
        connect(_upstream, &QTcpSocket::connected, this, &Link::_relayRequests);
        connect(_upstream, &QTcpSocket::readyRead, this, &Link::_fromUpstream);
        connect(_upstream, &QTcpSocket::disconnected, this, &Link::_upstreamGone);
        _upstream->connectToHost(proxy._upstreamHost, proxy._upstreamPort);
    }
    ~Link() override { _answered(); }

private:
    void _fromClient() {
        _fromClientBytes += _client->readAll();
        _relayRequests();
    }

    // Cuts whole requests off the client's bytes and sends each on, as its fault says.
    void _relayRequests() {
        while (_upstream->state() == QAbstractSocket::ConnectedState && !_holding && !_awaitingAnswer) {
            const qsizetype headEnd = _fromClientBytes.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = _fromClientBytes.left(headEnd);
            const qsizetype length = headerOf(head, "content-length").toLongLong();
            const qsizetype whole = headEnd + 4 + length;
            if (_fromClientBytes.size() < whole)
                return;
            const QByteArray request = _fromClientBytes.left(whole);
            _fromClientBytes.remove(0, whole);
            const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
            _proxy._requests.append({requestLine.value(0), requestLine.value(1), headerOf(head, "idempotency-key")});
            ++_proxy._relayed;
            ++_proxy._unanswered;
            _awaitingAnswer = true;
            _fault = _proxy._take(requestLine.value(0), requestLine.value(1));
            _answerBytes = 0;
            if (_fault && _fault->kind == Kind::refuse) {
                _answered();
                _fault.reset();
                const QByteArray body = R"({"error":"refused by the fault proxy"})";
                _toClient("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\n\r\n" + body);
                continue;
            }
            if (_fault && _fault->kind == Kind::delayRequest) {
                // Held also when the client gives up meanwhile: the server still gets it, late.
                _holding = true;
                QTimer::singleShot(_fault->ms, this, [this, request] {
                    _holding = false;
                    _upstream->write(request);
                });
                return;
            }
            _upstream->write(request);
        }
    }

    void _fromUpstream() {
        const QByteArray bytes = _upstream->readAll();
        _answered();
        if (_clientClosed) {
            // Nobody is left to hear it; the server has done the request.
            _upstream->disconnectFromHost();
            deleteLater();
            return;
        }
        const Kind kind = _fault ? _fault->kind : Kind::delayRequest;
        switch (kind) {
        case Kind::delayRequest:
        case Kind::refuse:
            _toClient(bytes);
            break;
        case Kind::dropAfterForwarding:
            _client->abort();
            _upstream->abort();
            deleteLater();
            break;
        case Kind::delayAnswer:
            _held += bytes;
            if (!_delayStarted) {
                _delayStarted = true;
                QTimer::singleShot(_fault->ms, this, [this] {
                    _delayStarted = false;
                    _fault.reset();
                    const QByteArray held = std::exchange(_held, {});
                    _toClient(held);
                    if (_upstreamClosed)
                        _client->disconnectFromHost();
                    else
                        _relayRequests();
                });
            }
            break;
        case Kind::truncateAnswer: {
            const qsizetype room = qMax<qsizetype>(0, _fault->bytes - _answerBytes);
            _toClient(bytes.left(room));
            _answerBytes += qMin(room, bytes.size());
            if (_answerBytes >= _fault->bytes)
                _closeBoth();
            break;
        }
        case Kind::garbleAnswer:
            _toClient(QByteArray(bytes.size(), '?'));
            _closeBoth();
            break;
        case Kind::replaceAnswer:
            _toClient(_fault->answer);
            _closeBoth();
            break;
        case Kind::rewriteAnswer: {
            _held += bytes;
            const qsizetype headEnd = _held.indexOf("\r\n\r\n");
            if (headEnd < 0)
                break;
            const QByteArray head = _held.left(headEnd);
            const qsizetype length = headerOf(head, "content-length").toLongLong();
            if (_held.size() < headEnd + 4 + length)
                break; // the rest of the body is still on its way
            const QByteArray body = _fault->rewrite(_held.mid(headEnd + 4, length));
            QByteArray rewritten;
            for (const QByteArray& line : head.split('\n')) {
                const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
                if (name != "content-length" && name != "connection")
                    rewritten += line.trimmed() + "\r\n";
            }
            rewritten += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            _held.clear();
            _toClient(rewritten);
            _closeBoth();
            break;
        }
        }
        if (!_delayStarted)
            _relayRequests();
    }

    // The request under way has its answer (or never will): the next one may go.
    void _answered() {
        if (!_awaitingAnswer)
            return;
        _awaitingAnswer = false;
        --_proxy._unanswered;
    }

    void _toClient(const QByteArray& bytes) {
        if (_client->state() == QAbstractSocket::ConnectedState)
            _client->write(bytes);
    }

    void _closeBoth() {
        _client->disconnectFromHost();
        _upstream->abort();
    }

    void _clientGone() {
        _clientClosed = true;
        if (_holding || _awaitingAnswer)
            return; // the server still gets the request, or finishes it
        _upstream->disconnectFromHost();
        deleteLater();
    }

    void _upstreamGone() {
        _upstreamClosed = true;
        _answered();
        if (_delayStarted)
            return; // closed once the held answer is out
        _client->disconnectFromHost();
        if (_clientClosed)
            deleteLater();
    }

    FaultProxy& _proxy;
    QTcpSocket* _client;
    QTcpSocket* _upstream;
    QByteArray _fromClientBytes;
    std::optional<Fault> _fault; // the fault of the request whose answer is under way
    bool _awaitingAnswer = false;
    bool _holding = false;
    QByteArray _held;
    bool _delayStarted = false;
    bool _upstreamClosed = false;
    bool _clientClosed = false;
    qsizetype _answerBytes = 0;
};

FaultProxy::FaultProxy(QString upstreamHost, quint16 upstreamPort, QObject* parent)
    : QObject(parent), _upstreamHost(std::move(upstreamHost)), _upstreamPort(upstreamPort) {
    connect(&_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = _server.nextPendingConnection())
            new Link(*this, client);
    });
    _server.listen(QHostAddress::LocalHost, 0);
}

FaultProxy::~FaultProxy() {
    _server.close();
    // The links count on the proxy while they go: before its members do.
    const QObjectList links = children();
    qDeleteAll(links);
}

QByteArray FaultProxy::answerOf(int status, const QByteArray& reason, const QByteArray& contentType,
                                const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

QString FaultProxy::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort());
}

QList<QByteArray> FaultProxy::idempotencyKeys(const QByteArray& method, const QByteArray& path) const {
    QList<QByteArray> keys;
    for (const Request& request : _requests)
        if (request.method == method && request.target.startsWith(path) && !request.idempotencyKey.isEmpty())
            keys << request.idempotencyKey;
    return keys;
}

std::optional<FaultProxy::Fault> FaultProxy::_take(const QByteArray& method, const QByteArray& target) {
    for (qsizetype i = 0; i < _faults.size(); ++i) {
        Fault& fault = _faults[i];
        if (!fault.method.isEmpty() && fault.method != method)
            continue;
        if (!fault.path.isEmpty() && !target.startsWith(fault.path))
            continue;
        if (fault.skip > 0) {
            --fault.skip;
            return std::nullopt;
        }
        const Fault taken = fault;
        if (fault.times > 0 && --fault.times == 0)
            _faults.removeAt(i);
        ++_faulted;
        return taken;
    }
    return std::nullopt;
}
