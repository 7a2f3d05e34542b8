#pragma once

#include "http_limits.h"
#include "http_request.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads request heads from the front of a connection's received bytes, within the server's limits: the request
// line (HTTP/1.x only, origin or absolute form), the header fields (one Host, at most one Content-Length value,
// the chunked coding alone) and the line that ends them. Bytes in, a parsed head or a refusal out; the connection
// does the reading, the clock and the answers.
class HttpHeadParser {
public:
    // A chunk's size line longer than this is refused.
    static constexpr qsizetype maxChunkLine = 1024;

    struct Outcome {
        enum class Kind { More, Head, Refused };
        Kind kind = Kind::More;
        // Bytes of a request have arrived, blank lines before it included: the head's clock runs from then, so that
        // blank lines cannot hold a connection forever.
        bool begun = false;
        // Head: method, target (in origin form), path, query, fields, closeAfter, chunked, announcedLength.
        HttpRequest request;
        bool http10 = false;
        QByteArray expect; // the Expect field's value: the connection answers it after the head is accepted
        // Refused: the answer's status and message; the connection closes after it.
        int status = 0;
        QString message;
    };

    // One parser reads one connection's buffer: it remembers how far that buffer was searched.
    explicit HttpHeadParser(const HttpLimits& limits);

    // Takes the head at the front of buffer once it is complete (its bytes leave the buffer, blank lines before
    // it too), refuses it as soon as it breaks a rule, or asks for more.
    Outcome take(QByteArray& buffer);
    // How many more bytes may be read before the head in buffer must be complete.
    qint64 room(const QByteArray& buffer) const;
    // The size of a chunked body's size line (without its line end; extensions after ';' are ignored), or none when
    // it is malformed.
    static std::optional<qint64> chunkSize(const QByteArray& line);

private:
    // Fills outcome with the head's request, or with its refusal.
    void parse(QByteArrayView head, Outcome& outcome) const;

    HttpLimits _limits;
    qsizetype _scanned = 0; // the head's end is not before this offset of the buffer
};
