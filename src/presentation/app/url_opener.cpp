/*
 * Puts a check in front of one backend: open() tests the address's scheme, openFile() tests that
 * the file exists, and only what passes reaches the backend, whose answer is returned.
 */
#include "presentation/app/url_opener.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>

UrlOpener::UrlOpener(Backend backend) : _backend(std::move(backend)) {
    if (!_backend)
        _backend = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

const QStringList& UrlOpener::allowedSchemes() {
    static const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("tel"),
                                     QStringLiteral("mailto")};
    return schemes;
}

bool UrlOpener::isAllowed(const QUrl& url) {
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (!allowedSchemes().contains(scheme))
        return false;
    // A web address without a host opens nothing useful.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && url.host().isEmpty())
        return false;
    return true;
}

bool UrlOpener::open(const QUrl& url) {
    if (!isAllowed(url)) {
        qInfo().noquote() << "UrlOpener: refused" << url.toString();
        return false;
    }
    return _backend(url);
}

bool UrlOpener::openFile(const QString& localPath) {
    const QFileInfo info(localPath);
    // A folder is refused too, since isFile() holds only for files and links to them.
    if (localPath.isEmpty() || !info.isFile()) {
        qInfo().noquote() << "UrlOpener: no such file" << localPath;
        return false;
    }
    // Goes to the backend directly, because isAllowed() would refuse the file scheme. The absolute
    // path keeps the address independent of the working directory.
    return _backend(QUrl::fromLocalFile(info.absoluteFilePath()));
}
