// Requests per second of the in-process data service at concurrency 1 and 8 (kept-alive connections on 127.0.0.1,
// each sending its next request when the answer is in): GET of one vehicle by id, GET of the 1,000 vehicles and
// POST of one link. The floor of each is a minimal QTcpServer on the same thread that frames requests just enough
// to find their ends and answers each with fixed bytes, the very bytes the service answered to the first such
// request (a POST's floor writes nothing to disk: the service's POST waits for its commit to be durable).
// Bounded: 3,000 requests or 5 s per run.
#include "bench_common.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kMaxRequests = 3000;
constexpr int kMaxMs = 5000;

struct Client {
    std::unique_ptr<QTcpSocket> socket;
    QByteArray in;
};

// The length of the first whole message (head and Content-Length body) at the front of bytes, or 0.
qsizetype messageLength(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (end < 0)
        return 0;
    qint64 length = 0;
    const qsizetype at = bytes.indexOf("Content-Length: ");
    if (at >= 0 && at < end)
        length = bytes.mid(at + 16, bytes.indexOf('\r', at) - at - 16).toLongLong();
    return bytes.size() < end + 4 + length ? 0 : end + 4 + length;
}

// Whole answers at the front of in, removed; those that are not 2xx are counted in bad.
int takeAnswers(QByteArray& in, int* bad) {
    int count = 0;
    while (const qsizetype length = messageLength(in)) {
        if (in.mid(9, 1) != "2")
            ++*bad;
        in.remove(0, length);
        ++count;
    }
    return count;
}

// The floor: answers every request with the same bytes.
class FixedAnswerServer {
public:
    explicit FixedAnswerServer(QByteArray answer) : _answer(std::move(answer)) {
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    while (const qsizetype length = messageLength(*buffer)) {
                        buffer->remove(0, length);
                        socket->write(_answer);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return _server.serverPort(); }

private:
    QTcpServer _server;
    QByteArray _answer;
};

// The service's whole answer (head and body) to one request; the event loop runs, as the service is on this thread.
QByteArray answerOf(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    QByteArray in;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        in += socket.readAll();
        if (messageLength(in) > 0)
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    return in.left(messageLength(in));
}

// Requests per second with `connections` clients, each request made by make(n).
double run(quint16 port, int connections, const std::function<QByteArray(int)>& make) {
    std::vector<Client> clients(static_cast<size_t>(connections));
    for (Client& c : clients) {
        c.socket = std::make_unique<QTcpSocket>();
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!c.socket->waitForConnected(2000)) // a connect needs no answer from this thread
            return 0;
        c.socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    int sent = 0;
    int answered = 0;
    int bad = 0;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    for (Client& c : clients) {
        QObject::connect(c.socket.get(), &QTcpSocket::readyRead, &loop, [&, client = &c] {
            client->in += client->socket->readAll();
            const int got = takeAnswers(client->in, &bad);
            answered += got;
            for (int i = 0; i < got; ++i) {
                if (sent < kMaxRequests && timer.elapsed() < kMaxMs)
                    client->socket->write(make(sent++));
            }
            if (answered == sent)
                loop.quit();
        });
        c.socket->write(make(sent++));
    }
    loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (bad)
        std::fprintf(stderr, "%d answers were not 2xx\n", bad);
    return answered / seconds;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    nlohmann::ordered_json vehicles = nlohmann::ordered_json::array();
    for (int i = 1; i <= 1000; ++i)
        vehicles.push_back({{"VE01_ID", i},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Furgone " + std::to_string(i)},
                            {"VE01_PLATE", "AB" + std::to_string(100 + i) + "CD"},
                            {"VE01_ISDELETED", 0},
                            {"VE01_ISACTIVE", 1},
                            {"VE01_POSITION", double(i)}});
    TestDataService service({{"VE01", vehicles}});
    const QByteArray key = service.accessKey().toUtf8();
    const quint16 port = service.port();
    const auto byId = [key](int n) {
        return "GET /api-new/v1/VE01_VEHICLES/" + QByteArray::number(1 + n % 1000) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key + "\r\n\r\n";
    };
    const auto list = [key](int) {
        return "GET /api-new/v1/VE01_VEHICLES?VE01_ID_CM01=1&VE01_ISDELETED=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
               "X-Api-Key: " +
               key + "\r\n\r\n";
    };
    const auto post = [key](int n) {
        const QByteArray body = "{\"LK02_ID_CM01\":1,\"LK02_ID_EN01\":" + QByteArray::number(n) +
                                ",\"LK02_ID_VE01\":" + QByteArray::number(1 + n % 1000) + "}";
        return "POST /api-new/v1/LK02_LINKS_EN01_VE01 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key +
               "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::function<QByteArray(int)> make;
        double target; // the least share of the floor we aim at
    };
    const std::vector<Case> cases = {{"GET one vehicle by id", byId, 0.5},
                                     {"GET 1,000 vehicles (96 KB)", list, 0.5},
                                     {"POST one link (durable)", post, 0.1}};
    std::printf("bench_dataservice_requests: requests/s, at most %d requests or %d ms per run; floor: a QTcpServer "
                "answering the service's own answer bytes\n",
                kMaxRequests, kMaxMs);
    for (const Case& c : cases) {
        const QByteArray answer = answerOf(port, c.make(1 << 20));
        if (answer.isEmpty()) {
            std::fprintf(stderr, "no answer from the service to %s\n", c.name);
            return 1;
        }
        FixedAnswerServer floor(answer);
        for (int connections : {1, 8}) {
            const double floorRate = run(floor.port(), connections, c.make);
            const double rate = run(port, connections, c.make);
            std::printf("  %-28s concurrency %d: %8.0f/s  floor %8.0f/s  ratio %.2f  target >= %.2f%s\n", c.name,
                        connections, rate, floorRate, rate / floorRate, c.target,
                        rate / floorRate >= c.target ? "" : "  (missed)");
        }
    }
    return 0;
}
