#pragma once

// The servers the benchmarks measure as processes of their own (as they run beside the app): the data service's
// executable and the C floor server (floor_server.c) over a copy of the same store, their CPU time, and a plain
// blocking HTTP client whose own cost is the same against either.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace BenchProcesses {

// A program started with its arguments; ready once it printed the line that says it listens.
class Process {
public:
    Process(const QString& program, const QStringList& arguments, const QByteArray& readyText) {
        _process.setProgram(program);
        _process.setArguments(arguments);
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        QByteArray out;
        while (_process.state() != QProcess::NotRunning && !_ready) {
            _process.waitForReadyRead(30000);
            out += _process.readAllStandardOutput();
            const qsizetype at = out.indexOf(readyText);
            if (at >= 0 && out.indexOf('\n', at) > at) {
                _ready = true;
                const QByteArray line = out.mid(at, out.indexOf('\n', at) - at);
                // The port follows the address the line names.
                const qsizetype from = line.indexOf("127.0.0.1:") + 10;
                qsizetype to = from;
                while (to < line.size() && line[to] >= '0' && line[to] <= '9')
                    ++to;
                _port = quint16(line.mid(from, to - from).toUInt());
            }
        }
        if (!_ready)
            std::fprintf(stderr, "%s did not start\n", qPrintable(program));
    }
    ~Process() {
        _process.terminate();
        _process.waitForFinished(30000);
    }
    bool ready() const { return _ready; }
    quint16 port() const { return _port; }
    qint64 pid() const { return _process.processId(); }
    // The CPU time of all its threads so far, in ms (user and system, at the kernel's tick).
    double cpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
        return (fields[11].toDouble() + fields[12].toDouble()) * tick;
    }

private:
    QProcess _process;
    bool _ready = false;
    quint16 _port = 0;
};

inline quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The data service's executable (beside the benchmarks' folder) on a data folder.
inline std::unique_ptr<Process> startService(const QString& dataDir) {
    return std::make_unique<Process>(
        QCoreApplication::applicationDirPath() + "/../flottaxis-dataservice",
        QStringList{"--listen", "127.0.0.1:" + QString::number(freePort()), "--data", dataDir},
        "Flottaxis data service on");
}

// The C floor server on a copy of a store file (taken before the service opens the store; storeFile may be that
// copy already), with the access key.
inline std::unique_ptr<Process> startFloor(const QString& storeFile, const QString& copyPath, const QString& key) {
    if (storeFile != copyPath) {
        QFile::remove(copyPath);
        if (!QFile::copy(storeFile, copyPath))
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(storeFile));
    }
    return std::make_unique<Process>(QCoreApplication::applicationDirPath() + "/floor_server",
                                     QStringList{copyPath, key, "0"}, "floor server on");
}

// One kept-alive connection, blocking: sends a request and reads its whole answer.
class PlainClient {
public:
    explicit PlainClient(quint16 port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(_fd);
            _fd = -1;
            return;
        }
        const int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~PlainClient() {
        if (_fd >= 0)
            ::close(_fd);
    }
    PlainClient(const PlainClient&) = delete;
    PlainClient& operator=(const PlainClient&) = delete;
    bool connected() const { return _fd >= 0; }

    // The answer's status (0 when the connection failed) and its body; whole, when given, gets the answer's bytes
    // as they came (status line, header fields and body).
    int exchange(const QByteArray& request, QByteArray* body = nullptr, QByteArray* whole = nullptr) {
        if (_fd < 0)
            return 0;
        for (qsizetype sent = 0; sent < request.size();) {
            const ssize_t put = ::send(_fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            if (put <= 0)
                return 0;
            sent += put;
        }
        qsizetype headEnd = -1;
        qint64 length = 0;
        for (;;) {
            if (headEnd < 0 && (headEnd = _in.indexOf("\r\n\r\n")) >= 0) {
                headEnd += 4;
                const QByteArray head = _in.left(headEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
                // The body is read straight into its room.
                _in.reserve(headEnd + length);
            }
            if (headEnd >= 0 && _in.size() >= headEnd + length)
                break;
            const qsizetype had = _in.size();
            const qsizetype room = headEnd >= 0 ? qMax<qsizetype>(headEnd + length - had, 1) : 65536;
            _in.resize(had + room);
            const ssize_t got = ::recv(_fd, _in.data() + had, size_t(room), 0);
            _in.resize(had + qMax<ssize_t>(got, 0));
            if (got <= 0)
                return 0;
        }
        const int status = _in.mid(9, 3).toInt();
        if (body)
            *body = _in.mid(headEnd, length);
        if (whole)
            *whole = _in.left(headEnd + length);
        _in.remove(0, headEnd + length);
        return status;
    }

private:
    int _fd = -1;
    QByteArray _in;
};

inline QByteArray getRequest(const QByteArray& target, const QByteArray& key) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Api-Key: " + key + "\r\n\r\n";
}

} // namespace BenchProcesses
