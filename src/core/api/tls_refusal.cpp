/*
 * Collects the certificate errors a reply signals and words them once the reply has failed. The
 * constructor connects to the signal and fills a shared list; refused() tells whether the finished
 * reply failed in its handshake, and message() and details() then read the list. An empty list
 * means that the handshake failed without a certificate error being heard, and both have a
 * separate wording for that.
 */
#include "core/api/tls_refusal.h"

#include <QNetworkReply>
#include <QStringList>
#include <QUrl>

namespace {

// What the user is told the certificate is; none for an error that names nothing a user or an administrator acts on.
QString reasonOf(QSslError::SslError error) {
    switch (error) {
    case QSslError::HostNameMismatch:
        return QStringLiteral("intestato a un altro nome");
    case QSslError::CertificateExpired:
        return QStringLiteral("scaduto");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("non ancora valido");
    case QSslError::CertificateRevoked:
        return QStringLiteral("revocato");
    // One certificate can raise several of these at once; the shared wording lets message()
    // mention the cause a single time.
    case QSslError::SelfSignedCertificate:
    case QSslError::SelfSignedCertificateInChain:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
    case QSslError::CertificateUntrusted:
    case QSslError::CertificateRejected:
    case QSslError::InvalidCaCertificate:
        return QStringLiteral("emesso da un'autorità non riconosciuta da questo computer");
    default:
        return {};
    }
}

} // namespace

TlsRefusal::TlsRefusal(QNetworkReply* reply) : _errors(std::make_shared<QList<QSslError>>()) {
    // The slot holds its own reference to the list and not this object, so a TlsRefusal may be
    // copied or destroyed before the reply ends. The reply as context ends the connection with it.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [errors = _errors](const QList<QSslError>& found) { *errors += found; });
}

bool TlsRefusal::refused(const QNetworkReply& reply) {
    return reply.error() == QNetworkReply::SslHandshakeFailedError;
}

QString TlsRefusal::message(const QNetworkReply& reply, Peer peer) const {
    // The authority keeps the port, as in "host:8443", while a user name or password in the URL
    // stays out of the message.
    const QString host = reply.url().adjusted(QUrl::RemoveUserInfo).authority();
    const bool service = peer == Peer::DataService;
    if (_errors->isEmpty())
        return QStringLiteral("Impossibile stabilire una connessione sicura con %1 su %2: connessione rifiutata.")
            .arg(service ? QStringLiteral("il servizio dati") : QStringLiteral("l'archivio delle immagini"), host);
    QStringList reasons;
    for (const QSslError& error : std::as_const(*_errors)) {
        const QString reason = reasonOf(error.error());
        // Errors without a wording are skipped and repeats are dropped: a wrong host name and two
        // expired certificates give " (intestato a un altro nome, scaduto)".
        if (!reason.isEmpty() && !reasons.contains(reason))
            reasons << reason;
    }
    const QString why =
        reasons.isEmpty() ? QString() : QStringLiteral(" (") + reasons.join(QStringLiteral(", ")) + u')';
    // Passing the values in one arg() call fills the places in a single pass, so a percent sign
    // inside a value is not taken for a place.
    return QStringLiteral("Il certificato %1 su %2 non è valido o non è riconosciuto%3: connessione rifiutata.")
        .arg(service ? QStringLiteral("del servizio dati") : QStringLiteral("dell'archivio delle immagini"), host, why);
}

QString TlsRefusal::details(const QNetworkReply& reply) const {
    if (_errors->isEmpty())
        return reply.errorString();
    QStringList texts;
    for (const QSslError& error : std::as_const(*_errors))
        texts << error.errorString();
    return texts.join(QStringLiteral("; "));
}
