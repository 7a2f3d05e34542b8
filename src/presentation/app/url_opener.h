#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// The only road from a page to the system's opener of addresses (browser, dialler, mail program).
//
//     if (!context().urlOpener().open(url))
//         notices().show("Impossibile aprire il link: " + url.toString());
//
// Only http, https, tel and mailto addresses are handed on; anything else (file:, javascript:, custom schemes) is
// refused without asking the system. Tests hand the context a recording opener (tests/support/page_test_context.h).
class UrlOpener {
public:
    using Backend = std::function<bool(const QUrl&)>;

    // Without a backend the system's opener (QDesktopServices) is used.
    explicit UrlOpener(Backend backend = {});
    virtual ~UrlOpener() = default;
    UrlOpener(const UrlOpener&) = delete;
    UrlOpener& operator=(const UrlOpener&) = delete;

    static const QStringList& allowedSchemes();
    static bool isAllowed(const QUrl& url);

    // True when the address was handed on and the system took it.
    bool open(const QUrl& url);
    // Opens a file of ours with the desktop's default application for its type. Only an existing local file is
    // handed on; true when the system reports success.
    bool openFile(const QString& localPath);

private:
    Backend _backend;
};
