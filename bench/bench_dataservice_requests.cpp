// Requests per second of the in-process data service at concurrency 1 and 8 (kept-alive connections on 127.0.0.1,
// each sending its next request when the answer is in): GET of one vehicle by id and POST of one link, against the
// service's own status answer (GET /) as the floor. Bounded: 3,000 requests or 5 s per run.
#include "bench_common.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

// Whole answers at the front of in (Content-Length framed), removed; the statuses seen go to bad when not 2xx.
int takeAnswers(QByteArray& in, int* bad) {
    int count = 0;
    for (;;) {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return count;
        const qsizetype at = in.indexOf("Content-Length: ");
        const qint64 length = at >= 0 && at < end ? in.mid(at + 16, in.indexOf('\r', at) - at - 16).toLongLong() : 0;
        if (in.size() < end + 4 + length)
            return count;
        if (in.mid(9, 1) != "2")
            ++*bad;
        in.remove(0, end + 4 + length);
        ++count;
    }
}

// Requests per second with `connections` clients, each request made by make(n).
double run(quint16 port, int connections, const std::function<QByteArray(int)>& make) {
    std::vector<Client> clients(static_cast<size_t>(connections));
    for (Client& c : clients) {
        c.socket = std::make_unique<QTcpSocket>();
        c.socket->connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!c.socket->waitForConnected(2000))
            return 0;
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
    const auto status = [](int) { return QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); };
    const auto byId = [key](int n) {
        return "GET /api-new/v1/VE01_VEHICLES/" + QByteArray::number(1 + n % 1000) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key + "\r\n\r\n";
    };
    const auto post = [key](int n) {
        const QByteArray body = "{\"LK02_ID_CM01\":1,\"LK02_ID_EN01\":" + QByteArray::number(n) +
                                ",\"LK02_ID_VE01\":" + QByteArray::number(1 + n % 1000) + "}";
        return "POST /api-new/v1/LK02_LINKS_EN01_VE01 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key +
               "\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    std::printf("bench_dataservice_requests: requests/s, at most %d requests or %d ms per run\n", kMaxRequests, kMaxMs);
    for (int connections : {1, 8}) {
        const double floor = run(port, connections, status);
        const double get = run(port, connections, byId);
        const double create = run(port, connections, post);
        std::printf("  concurrency %d: GET / %8.0f  GET by id %8.0f (%.2f of the floor)  POST %8.0f (%.2f of the "
                    "floor)\n",
                    connections, floor, get, get / floor, create, create / floor);
    }
    return 0;
}
