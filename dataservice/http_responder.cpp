/*
 * Passes an answer or an abort for one request, known by its serial, to its connection, and does
 * nothing once that connection has been destroyed.
 */
#include "http_responder.h"

#include "http_connection.h"

HttpResponder::HttpResponder(HttpConnection* connection, quint64 serial) : _connection(connection), _serial(serial) {}

bool HttpResponder::isConnected() const {
    return _connection && _connection->awaits(_serial);
}

void HttpResponder::write(const HttpAnswer& answer) const {
    if (_connection)
        _connection->answer(_serial, answer);
}

void HttpResponder::abort() const {
    if (_connection && _connection->awaits(_serial))
        _connection->abort();
}
