#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QTcpServer>

// The data service's executable on a data folder, on a port of its own: as it runs beside the app, so that its work
// is not the app's.
class ServiceProcess {
public:
    explicit ServiceProcess(const QString& dataDir) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        _port = probe.serverPort();
        probe.close();
        _process.setProgram(QCoreApplication::applicationDirPath() + "/../flottaxis-dataservice");
        _process.setArguments({"--listen", "127.0.0.1:" + QString::number(_port), "--data", dataDir});
        _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _process.start();
        while (_process.state() != QProcess::NotRunning && !_ready) {
            _process.waitForReadyRead(30000);
            _ready = _process.readAllStandardOutput().contains("Flottaxis data service on");
        }
    }
    ~ServiceProcess() {
        _process.terminate();
        _process.waitForFinished(30000);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    bool ready() const { return _ready; }
    QString base() const { return QStringLiteral("http://127.0.0.1:") + QString::number(_port); }

private:
    QProcess _process;
    quint16 _port = 0;
    bool _ready = false;
};
