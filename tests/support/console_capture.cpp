/*
 * Routes Qt's process-wide messages into the live capture through two file-level pointers, which
 * the constructor fills and the destructor clears.
 */
#include "console_capture.h"

#include <QtGlobal>

namespace {
ConsoleCapture* active = nullptr;
QtMessageHandler previous = nullptr;
} // namespace

void consoleCaptureHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // QtInfoMsg has the highest enum value, so debug is excluded by name, not by order.
    if (active && type != QtDebugMsg)
        active->_lines << message;
    if (previous)
        previous(type, context, message);
}

ConsoleCapture::ConsoleCapture() {
    active = this;
    previous = qInstallMessageHandler(consoleCaptureHandler);
}

ConsoleCapture::~ConsoleCapture() {
    qInstallMessageHandler(previous);
    previous = nullptr;
    active = nullptr;
}

QStringList ConsoleCapture::startingWith(const QString& prefix) const {
    QStringList found;
    for (const QString& line : _lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}
