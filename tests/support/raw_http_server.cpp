/*
 * Records each request that a LocalHttpServer hands over, then picks its answer: the one set for
 * its path, else the fallback, else a 404 with a JSON body.
 */
#include "raw_http_server.h"

#include "http_answer.h"
#include "support/local_http_server.h"

QByteArray RawHttpServer::Request::header(const QByteArray& name) const {
    // Names match in any case and the first match wins; a missing field gives an empty value.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

RawHttpServer::RawHttpServer(QObject* parent)
    : QObject(parent),
      _server(std::make_unique<LocalHttpServer>(
          [this](HttpRequest&& request, const HttpResponder& responder) { _serve(request, responder); })) {}

// Defined here, where LocalHttpServer is a complete type, as deleting it through the unique_ptr
// requires.
RawHttpServer::~RawHttpServer() = default;

QString RawHttpServer::baseUrl() const {
    return _server->baseUrl();
}

void RawHttpServer::_serve(const HttpRequest& received, const HttpResponder& responder) {
    Request request;
    request.method = received.method;
    request.target = received.target;
    request.headers = received.headers;
    request.body = received.body;
    // Kept before the answer is written, so a client that has its answer finds its request in
    // requests().
    _requests.append(request);

    Answer answer;
    if (_answers.contains(request.path()))
        answer = _answers.value(request.path());
    else if (_fallback)
        answer = *_fallback;
    else
        answer = Answer{404, "application/json", R"({"error":"not found"})"};
    HttpAnswer out;
    out.status = answer.status;
    if (!answer.omitContentType)
        out.contentType = answer.contentType;
    out.body = answer.body;
    responder.write(out);
}
