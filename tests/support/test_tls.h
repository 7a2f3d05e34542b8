#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

#include <utility>

// The tests' TLS files in tests/support/tls, made once by make_test_certificates.sh (test-only keys, public in the
// repository): the tests' authority ("ca"), and for 127.0.0.1 and localhost certificates issued by it ("service",
// EC; "service-rsa"; "expired", valid in 2001; "not-yet-valid", from 2090) or by itself ("self-signed"); and one
// issued by it for elsewhere.example only ("other-name"). Each name.pem has its name.key.
class TestTls {
public:
    static QString filePath(const QString& fileName);
    static QSslCertificate authority();
    // What the service serves with for name.pem and name.key, made as the service makes it (and not checked: an
    // expired one is served too).
    static QSslConfiguration serverConfiguration(const QString& name = QStringLiteral("service"));
    // A client's configuration that trusts the tests' authority, and nothing else.
    static QSslConfiguration clientConfiguration();
    // Copies name.pem and name.key into the folder, the key readable by its owner only (as the service wants it);
    // gives the certificate's path and the key's.
    static std::pair<QString, QString> copyInto(const QString& folder, const QString& name);

    // While one lives, the process's default TLS configuration, which the app's requests use, trusts the tests'
    // authority besides the system's: a test's stand-in for an authority installed on the desktop.
    class TrustedAuthority {
    public:
        TrustedAuthority();
        ~TrustedAuthority();
        TrustedAuthority(const TrustedAuthority&) = delete;
        TrustedAuthority& operator=(const TrustedAuthority&) = delete;

    private:
        QSslConfiguration _before;
    };
};
