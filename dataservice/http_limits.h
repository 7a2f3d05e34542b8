#pragma once

#include <QtGlobal>

// What the HTTP layer tolerates of one client before it refuses or closes.
struct HttpLimits {
    int maxConnections = 1000;              // open connections; kept below the process's open-file limit
    int maxConnectionsPerAddress = 250;     // of them from one client address, so that one never locks out the rest
    int idleTimeoutMs = 60000;              // no byte received (between requests or inside a body) or sent
    int headerTimeoutMs = 15000;            // the whole request head, from its first byte
    int handshakeTimeoutMs = 10000;         // a TLS handshake, from the connection's first moment
    qint64 maxRequestLineBytes = 65536;     // method, target and version: past it 414
    qint64 maxHeaderBytes = 65536;          // the header fields together: past it 431
    int maxHeaderCount = 100;               // past it 431
    qint64 maxPendingAnswerBytes = 1 << 20; // a connection's next request waits while its unsent answers take this
    // Across all connections: answers waiting to be sent (the whole of an array the socket still holds) and bodies
    // being read. A body that does not fit is refused with 503. The answers share it so that no peer makes another
    // wait (see HttpServer::admits): the connections of one address hold at most a quarter of it, and its last
    // eighth is kept for addresses that hold less than a sixty-fourth (a client that reads its answers holds next to
    // nothing).
    qint64 maxBufferedBytes = 256 << 20;
    int stallTimeoutMs = 10000; // an unsent answer that the client has not taken a byte of for this long: closed
    // Answers that may be large are built in a row for this long, at least one, before the loop serves its sockets.
    int answerSliceMs = 10;
    qint64 largeBodyBytes = 1 << 20; // bodies above this are large uploads
    int maxLargeBodies = 4;          // large uploads read or handled at once; past it 503
    int retryAfterSeconds = 2;       // with a 503
};
