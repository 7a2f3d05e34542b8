#include "tls_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSslSocket>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

#include <sys/stat.h>

// Qt reads PEM files but cannot tell whether a key belongs to a certificate: OpenSSL, which Qt's TLS stands on,
// reads the key and makes that check (the one its handshake would fail on, with every client).
namespace {

[[noreturn]] void refuse(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// OpenSSL keeps its errors per thread; none of ours may be taken later by Qt for a connection's.
struct ClearedErrors {
    ~ClearedErrors() { ERR_clear_error(); }
};

QByteArray readWhole(const QString& path, const QString& what) {
    const QFileInfo info(path);
    if (!info.exists())
        refuse(QStringLiteral("The %1 file %2 does not exist").arg(what, path));
    if (info.isDir())
        refuse(QStringLiteral("The %1 file %2 is a folder").arg(what, path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("Cannot read the %1 file %2: %3").arg(what, path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        refuse(QStringLiteral("Cannot read the %1 file %2: %3").arg(what, path, file.errorString()));
    return bytes;
}

// A key's passphrase is never asked for: the service starts unattended.
int noPassphrase(char*, int, int, void*) {
    return -1;
}

struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FreeBio {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, FreeKey> privateKeyOf(const QByteArray& pem) {
    const std::unique_ptr<BIO, FreeBio> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
    if (!bio)
        return nullptr;
    return std::unique_ptr<EVP_PKEY, FreeKey>(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr));
}

QString when(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODate);
}

} // namespace

QSslConfiguration TlsFiles::load(const QString& certificateFile, const QString& keyFile, const QDateTime& now) {
    const ClearedErrors cleared;
    const QString certificateWhat = QStringLiteral("certificate");
    const QString keyWhat = QStringLiteral("key");

    const QList<QSslCertificate> chain = QSslCertificate::fromData(readWhole(certificateFile, certificateWhat));
    if (chain.isEmpty() || chain.first().isNull())
        refuse(QStringLiteral("The certificate file %1 holds no certificate in PEM form (-----BEGIN CERTIFICATE-----)")
                   .arg(certificateFile));
    const QSslCertificate& certificate = chain.first();
    if (certificate.effectiveDate() > now)
        refuse(QStringLiteral("The certificate in %1 is valid only from %2 on")
                   .arg(certificateFile, when(certificate.effectiveDate())));
    if (certificate.expiryDate() <= now)
        refuse(QStringLiteral("The certificate in %1 expired on %2: renew it")
                   .arg(certificateFile, when(certificate.expiryDate())));

    // Checked before it is read: a key that every user may read is already out.
    struct stat status {};
    if (::stat(QFile::encodeName(keyFile).constData(), &status) == 0 && S_ISREG(status.st_mode) &&
        (status.st_mode & S_IROTH) != 0)
        refuse(QStringLiteral("The key file %1 can be read by every user of this machine (mode %2): let only the "
                              "service read it (chmod 0600)")
                   .arg(keyFile, QString::number(status.st_mode & 07777, 8).rightJustified(4, u'0')));
    const QByteArray keyPem = readWhole(keyFile, keyWhat);
    const auto privateKey = privateKeyOf(keyPem);
    if (!privateKey) {
        if (keyPem.contains("ENCRYPTED"))
            refuse(QStringLiteral("The key in %1 is protected by a passphrase, which the service cannot ask for: "
                                  "give it the key without one (openssl pkey -in KEY -out NEW-KEY)")
                       .arg(keyFile));
        refuse(QStringLiteral("The key file %1 holds no private key in PEM form (-----BEGIN PRIVATE KEY-----)")
                   .arg(keyFile));
    }
    QSsl::KeyAlgorithm algorithm = QSsl::Opaque;
    switch (EVP_PKEY_get_base_id(privateKey.get())) {
    case EVP_PKEY_RSA:
        algorithm = QSsl::Rsa;
        break;
    case EVP_PKEY_EC:
        algorithm = QSsl::Ec;
        break;
    default:
        refuse(QStringLiteral("The key in %1 is a %2 key: the service serves with RSA and EC keys")
                   .arg(keyFile, QString::fromLatin1(OBJ_nid2sn(EVP_PKEY_get_base_id(privateKey.get())))));
    }

    const QByteArray der = certificate.toDer();
    const auto* derBytes = reinterpret_cast<const unsigned char*>(der.constData());
    const std::unique_ptr<X509, FreeCertificate> x509(d2i_X509(nullptr, &derBytes, long(der.size())));
    if (!x509 || X509_check_private_key(x509.get(), privateKey.get()) != 1)
        refuse(QStringLiteral("The key in %1 does not belong to the certificate in %2").arg(keyFile, certificateFile));

    const QSslKey key(keyPem, algorithm, QSsl::Pem, QSsl::PrivateKey);
    if (key.isNull())
        refuse(QStringLiteral("The key in %1 cannot be used for TLS").arg(keyFile));
    return serverConfiguration(chain, key);
}

QSslConfiguration TlsFiles::serverConfiguration(const QList<QSslCertificate>& chain, const QSslKey& key) {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    // The clients prove themselves with the access key, inside the connection.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setCaCertificates({});
    return configuration;
}
