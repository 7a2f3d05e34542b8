/*
 * Holds an exclusive flock on a file in the data folder through a descriptor that stays open for
 * the object's life. The lock belongs to the open descriptor and not to the file's text, so a pid
 * left by an ended process blocks nobody. The text only feeds the message of a process that is
 * refused.
 */
#include "data_folder_lock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray readAll(int descriptor) {
    QByteArray text;
    char chunk[512];
    for (off_t at = 0; text.size() < 4096;) {
        const ssize_t got = ::pread(descriptor, chunk, sizeof chunk, at);
        if (got <= 0)
            break;
        text.append(chunk, got);
        at += got;
    }
    return text;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& dataDir) {
    const QString path = QDir(dataDir).filePath(fileName());
    // There is no O_TRUNC, as the file may hold a running holder's address. O_CLOEXEC keeps a
    // started program from inheriting the descriptor, and the lock with it; O_NOFOLLOW fails on a
    // symbolic link.
    _descriptor = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (_descriptor < 0)
        throw std::runtime_error(QStringLiteral("Cannot open the lock file %1: %2")
                                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                     .toStdString());
    if (::flock(_descriptor, LOCK_EX | LOCK_NB) == 0)
        return;
    // Saved at once, because the read and the close below may overwrite errno.
    const int error = errno;
    // "pid\naddress\n" as the holder wrote it; the address is missing while it is still starting.
    const QList<QByteArray> holder = readAll(_descriptor).split('\n');
    ::close(_descriptor);
    _descriptor = -1;
    if (error != EWOULDBLOCK)
        throw std::runtime_error(
            QStringLiteral("Cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))).toStdString());
    // value() gives an empty text for a missing line, so an empty file simply yields no pid and no
    // address.
    const QString pid = QString::fromLatin1(holder.value(0).trimmed());
    const QString address = QString::fromUtf8(holder.value(1).trimmed());
    const QString who = address.isEmpty() ? QStringLiteral("another data service, still starting")
                                          : QStringLiteral("another data service on %1").arg(address);
    throw std::runtime_error(QStringLiteral("The data folder %1 is in use by %2%3. Stop that one first, or give "
                                            "this one another --data folder.")
                                 .arg(dataDir, who, pid.isEmpty() ? QString() : QStringLiteral(" (pid %1)").arg(pid))
                                 .toStdString());
}

DataFolderLock::~DataFolderLock() {
    // Closing releases the lock; the file stays, as removing it could race a service that is taking it.
    if (_descriptor >= 0)
        ::close(_descriptor);
}

void DataFolderLock::publish(const QString& baseUrl) {
    const QByteArray text = QByteArray::number(::getpid()) + '\n' + baseUrl.toUtf8() + '\n';
    // Truncating first leaves no tail of a longer earlier address. A failure only warns, since the
    // lock does not depend on the text.
    if (::ftruncate(_descriptor, 0) != 0 || ::pwrite(_descriptor, text.constData(), size_t(text.size()), 0) < 0)
        qWarning("flottaxis-dataservice: cannot write the lock file: %s", std::strerror(errno));
}
