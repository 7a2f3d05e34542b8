#pragma once

#include <QString>

// An exclusive lock on a data folder (flock on a file in it), held while the object lives, so that a second service
// never writes into a folder a running one serves from. The file names the holder's process and address.
class DataFolderLock {
public:
    // Throws std::runtime_error naming the folder, and the running service's address when known, when another
    // process holds the lock or the file cannot be made.
    explicit DataFolderLock(const QString& dataDir);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Writes the address this service answers on into the file, for the message a second one prints.
    void publish(const QString& baseUrl);

    static QString fileName() { return QStringLiteral("flottaxis_service.lock"); }

private:
    int _descriptor = -1;
};
