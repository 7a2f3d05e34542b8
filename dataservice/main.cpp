#include "data_service.h"
#include "data_store.h"
#include "demo_credentials.h"
#include "http_limits.h"
#include "tls_files.h"

#include "core/utils/heap_warm_up.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstddef>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT reach the event loop through a socket pair, so that the stop runs as ordinary code.
bool catchStopSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// List answers of megabytes are fresh buffers: glibc maps each one anew and unmaps it when it is sent, so that every
// answer pays the page faults of its whole size again (most of the service's time for a large list). Kept in the
// heap, the memory of a sent answer is reused by the next one. And memory the service has never used costs a page
// fault for each of its pages when it is first written (about 12 microseconds each on a virtual machine): the first
// board after a start would pay it for its megabytes of answer. So the heap is made that large once, at the start,
// on the thread that writes the answers.
void keepAnswerMemory() {
    HeapWarmUp::keepFreedMemory();
    HeapWarmUp::touchOnThisThread(std::size_t(24) << 20);
}

// The service's loop serves sockets and timers only: Qt's own dispatcher waits on them in one poll, where GLib's
// loop wakes itself through its event file each time a socket's write notifier is turned on or off (four extra
// system calls for every answer).
void useQtsOwnEventLoop() {
    qputenv("QT_NO_GLIB", "1");
}

} // namespace

int main(int argc, char* argv[]) {
    keepAnswerMemory();
    useQtsOwnEventLoop();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("flottaxis-dataservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Flottaxis stand-in data service"));
    parser.addHelpOption();
    const QCommandLineOption listen(QStringLiteral("listen"), QStringLiteral("Address and port to listen on."),
                                    QStringLiteral("ADDR:PORT"), QStringLiteral("127.0.0.1:8787"));
    const QCommandLineOption data(QStringLiteral("data"),
                                  QStringLiteral("Data folder: store, pictures, installation.ini."),
                                  QStringLiteral("DIR"),
                                  QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                      QStringLiteral("/flottaxis-dataservice"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Rows to load into an empty store."),
                                  QStringLiteral("FILE.json"));
    const QCommandLineOption iterations(QStringLiteral("password-iterations"),
                                        QStringLiteral("PBKDF2 rounds of a newly stored password."),
                                        QStringLiteral("N"), QString::number(PasswordVault::defaultIterations));
    const QCommandLineOption maxConnections(QStringLiteral("max-connections"),
                                            QStringLiteral("Open connections at most (kept below the file limit)."),
                                            QStringLiteral("N"), QString::number(HttpLimits().maxConnections));
    const QCommandLineOption perAddress(QStringLiteral("max-connections-per-address"),
                                        QStringLiteral("Open connections from one client address at most."),
                                        QStringLiteral("N"), QString::number(HttpLimits().maxConnectionsPerAddress));
    const QCommandLineOption idleTimeout(QStringLiteral("idle-timeout"),
                                         QStringLiteral("Seconds after which a silent connection is closed."),
                                         QStringLiteral("S"), QString::number(HttpLimits().idleTimeoutMs / 1000));
    const QCommandLineOption tlsCertificate(
        QStringLiteral("tls-cert"),
        QStringLiteral("Serve HTTPS with this certificate (PEM: the service's, then those that issued it)."),
        QStringLiteral("FILE"));
    const QCommandLineOption tlsKey(
        QStringLiteral("tls-key"), QStringLiteral("The certificate's private key (PEM, readable by the service only)."),
        QStringLiteral("FILE"));
    parser.addOptions(
        {listen, data, seed, iterations, maxConnections, perAddress, idleTimeout, tlsCertificate, tlsKey});
    parser.process(app);

    DataService::Options options;
    options.dataDir = parser.value(data);
    const QString address = parser.value(listen);
    const qsizetype colon = address.lastIndexOf(u':');
    bool portOk = false;
    const uint port = colon > 0 ? address.mid(colon + 1).toUInt(&portOk) : 0;
    QString host = colon > 0 ? address.left(colon) : QString();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    options.address = QHostAddress(host);
    if (!portOk || port > 65535 || options.address.isNull()) {
        std::fprintf(stderr, "--listen wants ADDR:PORT, e.g. 127.0.0.1:8787 (got %s)\n", qPrintable(address));
        return 2;
    }
    options.port = quint16(port);
    bool iterationsOk = false;
    options.passwordIterations = parser.value(iterations).toInt(&iterationsOk);
    if (!iterationsOk || options.passwordIterations < 1) {
        std::fprintf(stderr, "--password-iterations wants a positive number\n");
        return 2;
    }

    bool limitOk = false;
    options.limits.maxConnections = parser.value(maxConnections).toInt(&limitOk);
    if (!limitOk || options.limits.maxConnections < 1) {
        std::fprintf(stderr, "--max-connections wants a positive number\n");
        return 2;
    }
    options.limits.maxConnectionsPerAddress = parser.value(perAddress).toInt(&limitOk);
    if (!limitOk || options.limits.maxConnectionsPerAddress < 1) {
        std::fprintf(stderr, "--max-connections-per-address wants a positive number\n");
        return 2;
    }
    const int idleSeconds = parser.value(idleTimeout).toInt(&limitOk);
    if (!limitOk || idleSeconds < 1 || idleSeconds > 86400) {
        std::fprintf(stderr, "--idle-timeout wants a number of seconds from 1 to 86400\n");
        return 2;
    }
    options.limits.idleTimeoutMs = idleSeconds * 1000;
    if (parser.isSet(tlsCertificate) != parser.isSet(tlsKey)) {
        std::fprintf(stderr, "--tls-cert and --tls-key go together: the certificate and its key\n");
        return 2;
    }
    if (parser.isSet(tlsCertificate)) {
        try {
            options.tls = TlsFiles::load(parser.value(tlsCertificate), parser.value(tlsKey));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "flottaxis-dataservice: %s\n", error.what());
            return 1;
        }
    }
    if (!catchStopSignals()) {
        std::fprintf(stderr, "flottaxis-dataservice: cannot catch SIGTERM and SIGINT\n");
        return 1;
    }

    DataService service(options);
    try {
        service.start();
        if (parser.isSet(seed)) {
            QFile file(parser.value(seed));
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error(QStringLiteral("Cannot read %1").arg(file.fileName()).toStdString());
            const QByteArray text = file.readAll();
            const auto rows = nlohmann::ordered_json::parse(text.begin(), text.end());
            if (service.store().isEmpty()) {
                auto expanded = DataService::expandPlaceholders(rows, QDate::currentDate());
                const auto accounts = DemoCredentials::assignAdminPasswords(expanded, service.scramblerKey());
                service.seed(expanded);
                std::printf("Loaded the seed %s\n", qPrintable(file.fileName()));
                DemoCredentials::keep(options.dataDir, accounts, service.store());
            } else {
                std::printf("The store already holds rows: seed %s not loaded\n", qPrintable(file.fileName()));
            }
        }
        // The store keeps only a hash; the clear password stays in an owner-only file until it is changed.
        if (!DemoCredentials::review(options.dataDir, service.store()).isEmpty())
            std::printf("Demo administrator's login: in %s until its password is changed\n",
                        qPrintable(DemoCredentials::filePath(options.dataDir)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flottaxis-dataservice: %s\n", error.what());
        return 1;
    }
    if (!options.tls && !options.address.isLoopback())
        std::fprintf(stderr,
                     "Warning: serving plain HTTP on %s, which other machines reach: the access key and every "
                     "login's password cross the network readable by anyone on it. Give the service a certificate "
                     "(--tls-cert, --tls-key), or put a TLS reverse proxy in front of it.\n",
                     qPrintable(options.address.toString()));
    std::printf("Flottaxis data service on %s, data in %s (settings: %s)\n", qPrintable(service.baseUrl()),
                qPrintable(options.dataDir), qPrintable(service.installationFilePath()));
    std::fflush(stdout);

    QSocketNotifier stopSignals(signalPipe[1], QSocketNotifier::Read);
    QObject::connect(&stopSignals, &QSocketNotifier::activated, &service, [&] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalPipe[1], &byte, 1);
        if (!service.isRunning())
            return;
        std::printf("Stopping: finishing the requests under way\n");
        std::fflush(stdout);
        service.stopGracefully();
    });
    QObject::connect(&service, &DataService::stopped, &app, [] {
        std::printf("Stopped; the store's file holds every row\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
