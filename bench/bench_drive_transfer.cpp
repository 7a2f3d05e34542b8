// Upload and download of 20 MiB through GoogleDriveService against the fake drive on 127.0.0.1, against a bare
// QNetworkAccessManager POST and GET of the same bytes to the same server. The service's side is everything an
// operation does: the token refresh, the folder lookups, the multipart body, the transfer. Target: within 1.5x.
#include "bench_common.h"
#include "core/services/google_drive_service.h"
#include "support/await_task.h"
#include "support/fake_drive_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRuns = 11;
constexpr qsizetype kBytes = 20 * 1024 * 1024;

QByteArray payload() {
    QByteArray bytes(kBytes, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Waits for the reply and gives how many bytes came back.
qsizetype finish(QNetworkReply* reply) {
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const qsizetype size = reply->readAll().size();
    reply->deleteLater();
    return size;
}

// An access token for the bare GET, as the service would get one.
QByteArray accessToken(QNetworkAccessManager& http, const FakeDriveServer& drive, const QString& refreshToken) {
    QNetworkRequest request(QUrl(drive.baseUrl() + "/token"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QUrlQuery form;
    form.addQueryItem("client_id", drive.clientId);
    form.addQueryItem("client_secret", drive.clientSecret);
    form.addQueryItem("grant_type", "refresh_token");
    form.addQueryItem("refresh_token", refreshToken);
    QNetworkReply* reply = http.post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const auto json = nlohmann::json::parse(body.toStdString());
    return QByteArray::fromStdString(json["access_token"].get<std::string>());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    FakeDriveServer drive;
    const QString root = drive.addFile({"", "Flottaxis App", "application/vnd.google-apps.folder", {}, false, {}});
    GoogleDriveService::Config config;
    config.clientId = drive.clientId;
    config.clientSecret = drive.clientSecret;
    config.authBase = config.tokenBase = config.apiBase = config.productWebSite = drive.baseUrl();
    GoogleDriveService service(config, {});
    service.refreshToken = drive.issueRefreshToken();
    const QByteArray bytes = payload();
    QNetworkAccessManager http;
    const QByteArray bearer = "Bearer " + accessToken(http, drive, *service.refreshToken);

    std::vector<double> serviceUp, bareUp, serviceDown, bareDown;
    QString fileId;
    int uploadRequests = 0;
    for (int run = 0; run <= kRuns; ++run) { // run 0 warms up
        QElapsedTimer timer;
        timer.start();
        fileId = awaitTask(service.uploadVehicleFile(7, bytes, QStringLiteral("1.bin"), std::nullopt, root), 60000);
        const double up = BenchCommon::elapsedMs(timer);
        uploadRequests = int(drive.requests().size());
        drive.clearRequests();

        QNetworkRequest post(QUrl(drive.baseUrl() + "/upload/drive/v3/files?uploadType=media"));
        post.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        post.setRawHeader("Authorization", bearer);
        timer.restart();
        finish(http.post(post, bytes));
        const double bareUpMs = BenchCommon::elapsedMs(timer);
        drive.clearRequests();

        timer.restart();
        const QByteArray got = awaitTask(service.downloadFile(fileId), 60000);
        const double down = BenchCommon::elapsedMs(timer);
        if (got.size() != bytes.size())
            std::fprintf(stderr, "the download gave %lld bytes\n", static_cast<long long>(got.size()));

        QNetworkRequest get(QUrl(drive.baseUrl() + "/drive/v3/files/" + fileId + "?alt=media"));
        get.setRawHeader("Authorization", bearer);
        timer.restart();
        const qsizetype bareSize = finish(http.get(get));
        const double bareDownMs = BenchCommon::elapsedMs(timer);
        if (bareSize != bytes.size())
            std::fprintf(stderr, "the bare GET gave %lld bytes\n", static_cast<long long>(bareSize));
        drive.clearRequests();
        if (run == 0)
            continue;
        serviceUp.push_back(up);
        bareUp.push_back(bareUpMs);
        serviceDown.push_back(down);
        bareDown.push_back(bareDownMs);
    }
    const double su = BenchCommon::median(serviceUp), bu = BenchCommon::median(bareUp);
    const double sd = BenchCommon::median(serviceDown), bd = BenchCommon::median(bareDown);
    std::printf("bench_drive_transfer: 20 MiB against the fake drive, median of %d runs (target within 1.5x)\n", kRuns);
    std::printf("  upload:   service %8.1f ms  bare POST %8.1f ms  ratio %.2f\n", su, bu, su / bu);
    // What sets the upload's ratio: the exchanges before the transfer, each a round trip the bare POST does not make
    // (the token's on a client of its own, so on a new connection).
    std::printf("  the upload made %d requests (token, folder lookups, the upload)\n", uploadRequests);
    std::printf("  download: service %8.1f ms  bare GET  %8.1f ms  ratio %.2f\n", sd, bd, sd / bd);
    return 0;
}
