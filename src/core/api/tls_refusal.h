#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <memory>

class QNetworkReply;

// A secure connection to the data service or its image store that Qt refused: what the certificate check found, in
// the app's words. Qt checks the certificate against the system's trusted authorities and the host's name before a
// byte of the request goes out; nothing here ever lets a refused one through.
class TlsRefusal {
public:
    enum class Peer { DataService, ImageStore };

    // Hears the reply's certificate errors; made at once after the request is sent, before the reply can finish.
    explicit TlsRefusal(QNetworkReply* reply);

    // Whether the finished reply failed in its TLS handshake (its certificate refused, or no secure connection).
    static bool refused(const QNetworkReply& reply);
    // The refusal for the user, naming the peer and its host (and port), and what was wrong with its certificate.
    QString message(const QNetworkReply& reply, Peer peer) const;
    // Qt's own words for the certificate errors (or the handshake's failure), for the console.
    QString details(const QNetworkReply& reply) const;
    // The message followed by the details in brackets: a console line.
    QString consoleLine(const QNetworkReply& reply, Peer peer) const {
        return message(reply, peer) + QStringLiteral(" (") + details(reply) + u')';
    }

private:
    std::shared_ptr<QList<QSslError>> _errors;
};
