#pragma once

#include <QString>

// DIR/installation.ini: the addresses of this service and its keys, the file the app reads at start.
// The keys are generated once, from the system's cryptographic random source, and kept afterwards.
class InstallationFile {
public:
    // Reads the file in dataDir (generating the keys when it has none) and rewrites it when the base address
    // changed or it was new. Owner-only permissions. Throws std::runtime_error when it cannot be written.
    static InstallationFile prepare(const QString& dataDir, const QString& baseUrl);

    static QString generateAccessKey();    // 70 letters and digits
    static QString generateScramblerKey(); // 12 letters

    QString path;
    QString baseUrl;
    QString accessKey;
    QString scramblerKey;
};
