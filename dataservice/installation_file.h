#pragma once

#include <QString>

#include <optional>

// DIR/installation.ini: the addresses of this service and its keys, the file the app reads at start.
// The keys are generated once, from the system's cryptographic random source, and kept afterwards.
class InstallationFile {
public:
    // The file in dataDir, or nothing when there is none. A file that is there but unreadable, malformed or
    // without valid keys throws std::runtime_error naming the file and the key: clients and stored passwords
    // depend on those keys, so they are never replaced behind the operator's back.
    static std::optional<InstallationFile> read(const QString& dataDir);
    // read(), generating the keys only when there is no file, and rewriting it when the base address changed or
    // it was new. Owner-only permissions. Throws std::runtime_error when it cannot be read or written.
    static InstallationFile prepare(const QString& dataDir, const QString& baseUrl);

    static QString generateAccessKey();    // 70 letters and digits
    static QString generateScramblerKey(); // 12 letters

    QString path;
    QString baseUrl;
    QString accessKey;
    QString scramblerKey;
    QString storedBase; // data_service_base and image_store_base as read
    QString storedImageBase;
    QString otherLines; // settings someone added by hand, kept on a rewrite
};
