#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

// One HTTP request as it arrived: the method and target as sent (nothing decoded), the header fields in their
// order and the whole body.
struct HttpRequest {
    QByteArray method;
    QByteArray target; // the raw request target: path and query, percent-escapes kept
    QByteArray path;   // the target up to '?'
    QByteArray query;  // after '?', empty when there is none
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool closeAfter = false; // the client asked to close, or speaks HTTP/1.0 without keep-alive

    // The first field of that name (names compare without case), empty when absent.
    QByteArray header(QByteArrayView name) const {
        for (const auto& [key, value] : headers)
            if (key.size() == name.size() && key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // Whether the head announces a body (a positive Content-Length or a chunked one).
    bool announcesBody() const { return announcedLength > 0 || chunked; }

    qint64 announcedLength = 0;
    bool chunked = false;
};
