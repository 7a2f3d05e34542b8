/*
 * Keeps one entry per address and moves it from None to Loading, then to Loaded or Failed.
 * request() starts the fetch; the reply's handler settles the entry before it emits finished, so a
 * listener that calls state() or image() from its slot sees the result. Failures are announced in
 * the same way as successes.
 */
#include "presentation/widgets/controls/network_image_loader.h"

#include "core/api/tls_refusal.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {
const int kTransferTimeoutMs = 20000;
const qint64 kRetryAfterMs = 30000;
} // namespace

NetworkImageLoader::NetworkImageLoader(QObject* parent) : QObject(parent), _http(new QNetworkAccessManager(this)) {}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader& NetworkImageLoader::instance() {
    // Created on first use and never deleted, so no widget destroyed late in the process can
    // outlive it.
    static NetworkImageLoader* loader = new NetworkImageLoader();
    return *loader;
}

void NetworkImageLoader::request(const QString& url) {
    if (url.isEmpty())
        return;
    Entry& entry = _entries[url];
    if (entry.state == State::Loading || entry.state == State::Loaded)
        return;
    // A failed address rests for 30 seconds: a request after 10 seconds does nothing and emits
    // nothing, one after 31 fetches again.
    if (entry.state == State::Failed && entry.failedAt.isValid() && entry.failedAt.elapsed() < kRetryAfterMs)
        return;
    entry.state = State::Loading;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kTransferTimeoutMs);
    // Redirects are followed, but not from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _http->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, tls = TlsRefusal(reply)] {
        reply->deleteLater();
        // The picture stays a placeholder; the console says why, for whoever looks after the service.
        if (TlsRefusal::refused(*reply))
            qInfo().noquote() << tls.consoleLine(*reply, TlsRefusal::Peer::ImageStore);
        // Looked up again by address: a reference taken in request() could dangle once the hash
        // grows or is cleared during the fetch.
        auto it = _entries.find(url);
        if (it == _entries.end())
            return; // cleared meanwhile
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status == 200)
            image = QImage::fromData(reply->readAll());
        // A null image stands for each kind of failure: a network error, a status other than 200,
        // or bytes that do not decode.
        if (image.isNull()) {
            it->state = State::Failed;
            it->failedAt.start();
        } else {
            it->state = State::Loaded;
            it->image = image;
        }
        emit finished(url);
    });
}

NetworkImageLoader::State NetworkImageLoader::state(const QString& url) const {
    const auto it = _entries.find(url);
    return it == _entries.end() ? State::None : it->state;
}

QImage NetworkImageLoader::image(const QString& url) const {
    const auto it = _entries.find(url);
    return it == _entries.end() ? QImage() : it->image;
}

void NetworkImageLoader::clear() {
    _entries.clear();
}
