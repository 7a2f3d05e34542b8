/*
 * Reads the tests' certificates and keys from a folder fixed at build time and makes TLS
 * configurations for servers and clients from them. A file that cannot be read or copied throws,
 * so a broken set-up stops the test at once.
 */
#include "support/test_tls.h"

#include "tls_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslKey>

#include <stdexcept>

namespace {
QByteArray contentOf(const QString& fileName) {
    QFile file(TestTls::filePath(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("TestTls: cannot read " + file.fileName().toStdString());
    return file.readAll();
}
} // namespace

QString TestTls::filePath(const QString& fileName) {
    return QDir(QStringLiteral(FLOTTAXIS_TEST_TLS_DIR)).filePath(fileName);
}

QSslCertificate TestTls::authority() {
    return QSslCertificate(contentOf(QStringLiteral("ca.pem")));
}

QSslConfiguration TestTls::serverConfiguration(const QString& name) {
    const QList<QSslCertificate> chain = QSslCertificate::fromData(contentOf(name + QStringLiteral(".pem")));
    const QByteArray keyPem = contentOf(name + QStringLiteral(".key"));
    // The key's algorithm must be named to parse it, and a wrong one gives a null key; so EC is
    // tried first, then RSA.
    QSslKey key(keyPem, QSsl::Ec);
    if (key.isNull())
        key = QSslKey(keyPem, QSsl::Rsa);
    if (chain.isEmpty() || key.isNull())
        throw std::runtime_error("TestTls: no certificate or key for " + name.toStdString());
    return TlsFiles::serverConfiguration(chain, key);
}

QSslConfiguration TestTls::clientConfiguration() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the list of authorities instead of adding to it.
    configuration.setCaCertificates({authority()});
    return configuration;
}

std::pair<QString, QString> TestTls::copyInto(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString certificate = dir.filePath(name + QStringLiteral(".pem"));
    const QString key = dir.filePath(name + QStringLiteral(".key"));
    for (const QString& target : {certificate, key}) {
        // QFile::copy refuses to overwrite, so an earlier copy is removed first.
        QFile::remove(target);
        if (!QFile::copy(filePath(QFileInfo(target).fileName()), target))
            throw std::runtime_error("TestTls: cannot copy to " + target.toStdString());
    }
    QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {certificate, key};
}

// Saves the process-wide default for the destructor to restore. Nested objects must end in reverse
// order, or an outdated default comes back.
TestTls::TrustedAuthority::TrustedAuthority() : _before(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = _before;
    // The list is built from the system's authorities, not from those in the saved configuration;
    // its other settings carry over.
    trusting.setCaCertificates(QSslConfiguration::systemCaCertificates() + QList<QSslCertificate>{authority()});
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TestTls::TrustedAuthority::~TrustedAuthority() {
    QSslConfiguration::setDefaultConfiguration(_before);
}
