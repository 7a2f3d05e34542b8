// Start to the painted login window: the app binary started under FLOTTAXIS_EXIT_AFTER_FIRST_PAINT (it prints
// "painted" once the login page has painted, then ends), against a Qt Widgets hello-world window that does the same,
// both under the same platform (offscreen unless QT_QPA_PLATFORM says otherwise), alternating, from the process's
// start to the line. Target: at most 1.3x the hello-world window. Also printed: the same hello-world window shown
// after the wait that the window restore keeps before showing the app's window, the least the app can take.
#include "bench_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// Milliseconds from the start of the process to its "painted" line; -1 when it never came.
double toPainted(const QString& program, const QProcessEnvironment& environment, const QStringList& arguments = {}) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start();
    QByteArray out;
    double ms = -1;
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
        if (out.contains("painted\n")) {
            ms = BenchCommon::elapsedMs(timer);
            break;
        }
        if (timer.elapsed() > 60000)
            break;
    }
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(5000);
    return ms;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    QTemporaryDir home;
    // An installation of its own: nothing needs the service before the login page is painted.
    QFile ini(home.filePath("installation.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[General]\ndata_service_base=http://127.0.0.1:9\nimage_store_base=http://127.0.0.1:9\n"
              "access_key=" +
              QByteArray(70, 'a') + "\nscrambler_key=abcdefghijkl\n");
    ini.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains("QT_QPA_PLATFORM"))
        environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("XDG_DATA_HOME", home.filePath("data"));
    environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
    environment.insert("FLOTTAXIS_INSTALLATION_FILE", ini.fileName());
    environment.insert("FLOTTAXIS_EXIT_AFTER_FIRST_PAINT", "1");

    // WindowPersistence's wait between restoring the window and showing it.
    const int restoreWaitMs = 100;
    std::vector<double> appMs, helloMs, waitingMs;
    for (int round = 0; round < 13; ++round) {
        const double a = toPainted(dir + "/../flottaxis", environment);
        const double h = toPainted(dir + "/startup_hello_window", environment);
        const double w = toPainted(dir + "/startup_hello_window", environment, {QString::number(restoreWaitMs)});
        if (a < 0 || h < 0 || w < 0) {
            std::fprintf(stderr, "%s never painted\n", a < 0 ? "the app" : "the hello-world window");
            return 1;
        }
        if (round >= 2) { // the first starts fill the disk cache
            appMs.push_back(a);
            helloMs.push_back(h);
            waitingMs.push_back(w);
        }
    }
    const double a = BenchCommon::median(appMs);
    const double h = BenchCommon::median(helloMs);
    const double w = BenchCommon::median(waitingMs);
    std::printf("bench_startup: start to the painted window, median of %zu starts (%s)\n", appMs.size(),
                qPrintable(environment.value("QT_QPA_PLATFORM")));
    std::printf("  login window %.1f ms, hello-world window %.1f ms, ratio %.2f (target <= 1.30: %s)\n", a, h, a / h,
                a / h <= 1.3 ? "OK" : "OVER TARGET");
    std::printf("  hello-world window shown after the restore's %d ms wait %.1f ms: the login window is %.2fx it\n",
                restoreWaitMs, w, a / w);
    return 0;
}
