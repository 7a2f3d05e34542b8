#pragma once

#include "http_answer.h"

#include <QPointer>
#include <QtGlobal>

class HttpConnection;

// The way to answer one request, now or later (it may be copied and kept). Answering after the client left, or a
// second time, does nothing.
class HttpResponder {
public:
    HttpResponder() = default;
    bool isConnected() const;
    void write(const HttpAnswer& answer) const;
    // Closes the connection without an answer.
    void abort() const;

private:
    friend class HttpConnection;
    HttpResponder(HttpConnection* connection, quint64 serial);
    QPointer<HttpConnection> _connection;
    quint64 _serial = 0;
};
