#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// A blocking HTTP client for tests that check what a server answers: sends one request with
// QNetworkAccessManager, runs the event loop until the answer (or a generous safety limit), and
// gives the status, headers and body.
class HttpProbe {
public:
    struct Result {
        int status = 0; // 0 when no HTTP answer came
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        QByteArray contentType;
        nlohmann::ordered_json json() const { return nlohmann::ordered_json::parse(body.begin(), body.end()); }
    };

    // baseUrl: "http://127.0.0.1:PORT"; the key, when given, goes out as X-Api-Key on every request.
    explicit HttpProbe(QString baseUrl, QString accessKey = {});

    // pathAndQuery is appended to the base as written (its query encoding is kept).
    Result send(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                std::optional<QByteArray> apiKey = std::nullopt);
    // Starts a request without waiting; the caller waits on the reply.
    QNetworkReply* start(const QByteArray& method, const QString& pathAndQuery, const QByteArray& body = {},
                         std::optional<QByteArray> apiKey = std::nullopt);
    static Result wait(QNetworkReply* reply);

    Result get(const QString& path) { return send("GET", path); }
    Result post(const QString& path, const nlohmann::ordered_json& body) {
        return send("POST", path, QByteArray::fromStdString(body.dump()));
    }
    Result put(const QString& path, const nlohmann::ordered_json& body) {
        return send("PUT", path, QByteArray::fromStdString(body.dump()));
    }
    Result del(const QString& path, const QByteArray& body = {}) { return send("DELETE", path, body); }

private:
    QString _baseUrl;
    QString _accessKey;
    QNetworkAccessManager _manager;
};
