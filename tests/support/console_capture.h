#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the console lines (qInfo and up) printed while it lives; they are still passed on to the previous
// handler. One at a time.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const { return _lines; }
    int count(const QString& line) const { return int(_lines.count(line)); }
    // Lines that begin with the prefix.
    QStringList startingWith(const QString& prefix) const;
    void clear() { _lines.clear(); }

private:
    friend void consoleCaptureHandler(QtMsgType, const QMessageLogContext&, const QString&);
    QStringList _lines;
};
