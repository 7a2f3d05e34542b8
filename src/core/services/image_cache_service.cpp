/*
 * Downloads a picture over HTTP into a named file and later tells whether that file is there. Both
 * paths first turn the name into a full path through _getLocalFile, which refuses names that would
 * leave the folder, and turn a failure into a console line and an empty result. cacheImageWithin
 * races the same download against a timer: runInto records the outcome in a shared Finish and
 * signals it, while _downloads keeps the task going when the timer wins.
 */
#include "core/services/image_cache_service.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "core/api/tls_refusal.h"
#include "core/api/untrusted_service_exception.h"
#include "core/utils/owner_only_files.h"
#include "core/utils/process_instance.h"
#include "core/utils/task_group.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace {

// The caller's name must stay inside the folder: no separators, no parent or current folder.
void checkPlainName(const QString& fileName) {
    // The ".." test looks anywhere in the name, so "logo..png" is refused just like "../logo.png",
    // while "logo.png" passes.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName.contains(QLatin1String("..")) ||
        fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        throw GeneralException(QStringLiteral("Nome di file non valido: ") + fileName);
}

} // namespace

ImageCacheService::ImageCacheService(QString localPath)
    : _path(std::move(localPath)), _http(std::make_shared<QNetworkAccessManager>()) {}

ImageCacheService::~ImageCacheService() = default;

ImageCacheService& ImageCacheService::instance() {
    // The default service gets no path, so its folder is looked up by _localPath on the first
    // request and not here.
    return ProcessInstance<ImageCacheService>::get([] { return new ImageCacheService(); });
}

void ImageCacheService::setInstance(ImageCacheService* service) {
    ProcessInstance<ImageCacheService>::set(service);
}

QCoro::Task<QString> ImageCacheService::_localPath() {
    // Empty means not resolved yet. The answer is kept in _path, so later calls skip the lookup;
    // if the platform gives no folder, the next call asks again.
    if (_path.isEmpty())
        _path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    co_return QString(_path); // a copy: g++ 12 moves a member named in co_return
}

QCoro::Task<QString> ImageCacheService::_getLocalFile(QString fileName) {
    // This is a coroutine, so a refused name reaches the caller at its co_await, which both
    // callers do inside their try block.
    checkPlainName(fileName);
    auto folder = _localPath();
    const QString path = co_await folder;
    co_return QDir(path).filePath(fileName);
}

QCoro::Task<std::optional<QString>> ImageCacheService::cacheImage(QString url, QString fileName) {
    std::exception_ptr failure;
    try {
        // Checked before anything is fetched or written.
        auto local = _getLocalFile(fileName);
        const QString target = co_await local;
        // Declared before reply and so destroyed after it: the manager is the reply's Qt parent
        // and would delete it too if it went first. The local share also keeps it alive while this
        // task is suspended.
        auto http = _http;
        std::unique_ptr<QNetworkReply> reply(http->get(QNetworkRequest(QUrl(url))));
        const TlsRefusal tls(reply.get());
        auto replyWaiter = qCoro(reply.get());
        auto finished = replyWaiter.waitForFinished();
        co_await finished;
        if (TlsRefusal::refused(*reply))
            throw UntrustedServiceException(tls.consoleLine(*reply, TlsRefusal::Peer::ImageStore));
        // A missing status attribute converts to 0, which means that no HTTP answer came. A 404
        // also sets an error on the reply, but its status is not 0, so it ends in nullopt below
        // without a console line; a refused connection throws and is printed.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError && status == 0)
            throw SocketException(reply->errorString());
        if (status != 200)
            co_return std::nullopt;
        const QByteArray bytes = reply->readAll();
        // The documents folder is the user's own: only the picture is made owner-only.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a
        // picture cached earlier survives a failed write.
        QSaveFile file(target);
        const bool opened = file.open(QIODevice::WriteOnly);
        // Done while the file is still empty, so that the bytes go into a file that is already
        // restricted.
        if (opened)
            OwnerOnlyFiles::restrictFile(file);
        // The chain stops at the first failure, so commit runs only after a complete write; a
        // short count or -1 from write leaves the target untouched.
        if (!opened || file.write(bytes) != bytes.size() || !file.commit())
            throw GeneralException(file.errorString());
        co_return target;
    } catch (...) {
        failure = std::current_exception();
    }
    qInfo().noquote() << QStringLiteral("Errore durante il caching dell'immagine: ") + AppException::describe(failure);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ImageCacheService::getCachedImage(QString fileName) {
    std::exception_ptr failure;
    try {
        auto local = _getLocalFile(fileName);
        const QString path = co_await local;
        // False for a folder of that name as well as for a missing path; both give nullopt.
        if (QFileInfo(path).isFile()) {
            // A picture an older version cached readable by all is mended when it is first asked for.
            OwnerOnlyFiles::restrictFile(path);
            co_return path;
        }
        co_return std::nullopt;
    } catch (...) {
        failure = std::current_exception();
    }
    qInfo().noquote() << QStringLiteral("Errore nel recupero dell'immagine dalla cache: ") +
                             AppException::describe(failure);
    co_return std::nullopt;
}

namespace {
// Tells a waiting task that the download ended or the limit passed, whichever is first.
class Finish : public QObject {
    Q_OBJECT
public:
    // Set only by runInto. The timer emits finished without touching it, so after the wait it
    // tells which of the two came first.
    bool done = false;
    Settled<std::optional<QString>> outcome;
signals:
    void finished();
};

// The parameters are taken by value because this task can outlast cacheImageWithin. The outcome is
// stored before done, and done before the signal, since the emit may resume the waiter, which
// reads both.
QCoro::Task<> runInto(QCoro::Task<std::optional<QString>> task, std::shared_ptr<Finish> finish) {
    auto settled = settle(std::move(task));
    finish->outcome = co_await settled;
    finish->done = true;
    emit finish->finished();
}
} // namespace

QCoro::Task<std::optional<QString>> ImageCacheService::cacheImageWithin(QString url, QString fileName,
                                                                        std::chrono::milliseconds limit) {
    auto finish = std::make_shared<Finish>();
    auto download = cacheImage(url, fileName);
    _downloads.start(runInto(std::move(download), finish));
    // A download that has already ended emitted finished before anyone listened; waiting for it
    // now would last until the timer fires.
    if (!finish->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, finish.get(), &Finish::finished);
        timer.start(limit);
        auto ended = qCoro(finish.get(), &Finish::finished);
        co_await ended;
    }
    // With a limit of 3000 ms, a download ending after 1200 ms has set done and its value is
    // returned. One needing 5000 ms is still running when the timer emits, so this throws and the
    // later emit finds no waiter.
    if (!finish->done)
        throw GeneralException(QStringLiteral("nessuna risposta entro %1 ms").arg(limit.count()));
    std::optional<QString> value = finish->outcome.get();
    co_return value;
}

#include "image_cache_service.moc"
