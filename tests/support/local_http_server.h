#pragma once

#include "http_server.h"

#include <QString>

// The service's own HTTP server as the tests' small local servers stand on it: listening on 127.0.0.1 on a free
// port at once, taking bodies up to 64 MiB and refusing what is malformed as plain text.
class LocalHttpServer : public HttpServer {
public:
    explicit LocalHttpServer(Handler handler, QObject* parent = nullptr);

    quint16 port() const { return _port; }
    QString baseUrl() const; // "http://127.0.0.1:PORT"

private:
    quint16 _port = 0;
};
