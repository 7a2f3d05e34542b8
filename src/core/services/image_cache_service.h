#pragma once

#include "core/utils/task_registry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// Downloaded pictures kept as plain files in the user's documents folder (the company logo after a login).
// Neither cacheImage nor getCachedImage fails: errors are printed on the console and give nothing. The offline state
// does not apply.
class ImageCacheService {
public:
    // A service over the given folder (tests); empty: the documents folder, asked for at first use.
    explicit ImageCacheService(QString localPath = {});
    ~ImageCacheService();

    // The process-wide service; setInstance replaces it (not owned), nullptr goes back to the default one.
    static ImageCacheService& instance();
    static void setInstance(ImageCacheService* service);

    // GETs the address and, on status 200, writes the bytes to the named file (replacing it); gives its path.
    // The name must be a plain file name: no folder separators and no "..".
    QCoro::Task<std::optional<QString>> cacheImage(QString url, QString fileName);
    // cacheImage within the time limit: a download still running when the limit passes fails with a
    // GeneralException ("nessuna risposta entro <limit> ms") and goes on unheard; the service waits it out when it
    // goes.
    QCoro::Task<std::optional<QString>> cacheImageWithin(QString url, QString fileName,
                                                         std::chrono::milliseconds limit);
    // The path of the named file when it exists.
    QCoro::Task<std::optional<QString>> getCachedImage(QString fileName);

private:
    QCoro::Task<QString> _getLocalFile(QString fileName);
    QCoro::Task<QString> _localPath();

    QString _path;
    std::shared_ptr<QNetworkAccessManager> _http;
    // Downloads that outlived their limit; last, so that they end while the members they use still exist.
    TaskRegistry _downloads;
};
