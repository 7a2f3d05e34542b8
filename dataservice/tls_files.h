#pragma once

#include <QDateTime>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// The service's certificate and private key, read from their PEM files and checked before the service serves TLS,
// so that a bad file stops the start with a message instead of failing every client's handshake. No message ever
// holds anything of the key but its file's name.
class TlsFiles {
public:
    // The server configuration of the certificate file (the service's certificate first, then the certificates
    // that issued it, if any) and the key file (RSA or EC, PEM, without a passphrase). Throws std::runtime_error
    // naming the file and the fault: a file missing or unreadable, a key file that every user of the machine may
    // read, no certificate or no key in it, a key that is not the certificate's, a certificate that expired or is
    // not valid yet at now.
    static QSslConfiguration load(const QString& certificateFile, const QString& keyFile,
                                  const QDateTime& now = QDateTime::currentDateTimeUtc());
    // What the service serves with: the chain and its key, TLS 1.2 or later, no certificate asked of clients.
    static QSslConfiguration serverConfiguration(const QList<QSslCertificate>& chain, const QSslKey& key);
};
