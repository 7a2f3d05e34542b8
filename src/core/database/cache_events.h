#pragma once

#include <QObject>
#include <QString>

// What the cache has to tell the user. It lives on the thread that made the helper; the cache's worker reaches it
// through that thread's event loop.
class CacheEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // The cache cannot be written (full or read-only disk): reads are answered online only and offline mode has
    // nothing to show. Sent once per cache file and process, not once per read.
    void offlineUnavailable(const QString& text);
};
