#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <memory>

class QIODevice;

// One answer: status, Content-Type (none for an empty answer) and body, plus any other header fields.
struct HttpAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A large body (a picture) in place of body: its size bytes are read from the open file and sent a piece at a
    // time as the client reads them, so that an answer never holds the whole of it.
    std::shared_ptr<QIODevice> bodyFile;
    qint64 bodyFileSize = 0;
};
