// The HTTP server closed by one of its own handlers: the connection whose request is being handled is still on the
// stack, so the server must leave its deletion to the event loop.
#include "http_answer.h"
#include "http_connection.h"
#include "http_request.h"
#include "http_responder.h"
#include "support/local_http_server.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

class TestHttpServer : public QObject {
    Q_OBJECT

private slots:
    void closeFromAHandler_data();
    void closeFromAHandler();
};

namespace {

// Everything the server sent until it closed the connection.
QByteArray readUntilClosed(QTcpSocket& socket) {
    QByteArray read;
    [[maybe_unused]] const bool closed = waitUntil([&] {
        read += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    return read + socket.readAll();
}

} // namespace

void TestHttpServer::closeFromAHandler_data() {
    QTest::addColumn<bool>("answerAfterClose"); // the handler also tries to answer once the server is closed
    QTest::addColumn<QByteArray>("requests");   // the one that closes, with more pipelined behind it
    QTest::newRow("close only") << false << QByteArray("GET /close HTTP/1.1\r\nHost: t\r\n\r\n");
    QTest::newRow("then an answer") << true << QByteArray("GET /close HTTP/1.1\r\nHost: t\r\n\r\n");
    QTest::newRow("with requests pipelined behind it")
        << true
        << QByteArray("GET /close HTTP/1.1\r\nHost: t\r\n\r\nGET /next HTTP/1.1\r\nHost: t\r\n\r\nPOST /body "
                      "HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc");
}

void TestHttpServer::closeFromAHandler() {
    QFETCH(bool, answerAfterClose);
    QFETCH(QByteArray, requests);
    std::unique_ptr<LocalHttpServer> server;
    QByteArrayList handled;
    std::optional<bool> connectedAfterClose;
    bool aliveAfterClose = false; // the connection whose handler runs: its code is still on the stack
    server = std::make_unique<LocalHttpServer>([&](HttpRequest&& request, const HttpResponder& responder) {
        handled << request.path;
        if (request.path == "/close") {
            server->close();
            aliveAfterClose = !server->findChildren<HttpConnection*>().isEmpty();
            connectedAfterClose = responder.isConnected();
            if (answerAfterClose)
                responder.write(HttpAnswer{200, "text/plain", "too late", {}, {}});
            return;
        }
        responder.write(HttpAnswer{200, "text/plain", "ok", {}, {}});
    });
    const quint16 port = server->port();

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(30000));
    client.write(requests);
    QCOMPARE(readUntilClosed(client), QByteArray()); // no answer, and nothing read after the close
    QCOMPARE(handled, QByteArrayList{"/close"});
    QCOMPARE(connectedAfterClose, std::optional<bool>(false));
    QVERIFY(aliveAfterClose);
    QCOMPARE(server->connectionCount(), 0);
    QVERIFY(waitUntil([&] { return server->findChildren<HttpConnection*>().isEmpty(); }));

    // The same server listens and serves again.
    const quint16 again = server->listen(QHostAddress::LocalHost, 0);
    QVERIFY(again != 0);
    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, again);
    QVERIFY(next.waitForConnected(30000));
    next.write("GET /next HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    const QByteArray answer = readUntilClosed(next);
    QVERIFY2(answer.startsWith("HTTP/1.1 200 OK\r\n") && answer.endsWith("\r\n\r\nok"), answer.constData());
    QCOMPARE(handled, (QByteArrayList{"/close", "/next"}));
}

QTEST_GUILESS_MAIN(TestHttpServer)
#include "tst_http_server.moc"
