/*
 * Shows the picture of one address by following the state that the shared loader keeps for it. The
 * constructor subscribes and then requests; a finished fetch of that address, a resize or a new
 * view leads to sync(), which covers the area with the loading or the fallback view, or hides
 * both. The picture is fetched from the loader at each paint, and only in the Loaded state.
 */
#include "presentation/widgets/controls/network_image.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// The image owns its views: a new one deletes the one it replaces.
void replaceView(QPointer<QWidget>& slot, QWidget* view, QWidget* owner) {
    // The slot is a QPointer, so it is already null if the view was destroyed elsewhere, and
    // deleting null does nothing.
    delete slot;
    slot = view;
    if (view)
        view->setParent(owner);
}

void cover(QWidget* view, const QRect& area, bool shown) {
    if (!view)
        return;
    view->setGeometry(area);
    view->setVisible(shown);
}
} // namespace

NetworkImage::NetworkImage(const QString& url, QWidget* parent) : QWidget(parent), _url(url) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto& loader = NetworkImageLoader::instance();
    connect(&loader, &NetworkImageLoader::finished, this, [this](const QString& done) {
        // The signal is shared by all addresses, so those of other images are passed over.
        if (done == _url)
            sync();
    });
    loader.request(_url);
}

void NetworkImage::setCornerRadius(double radius) {
    _radius = radius;
    update();
}

void NetworkImage::setCircular(bool circular) {
    _circular = circular;
    update();
}

void NetworkImage::setLoadingView(QWidget* view) {
    replaceView(_loading, view, this);
    sync();
}

void NetworkImage::setFallbackView(QWidget* view) {
    replaceView(_fallback, view, this);
    sync();
}

NetworkImageLoader::State NetworkImage::state() const {
    // The loader ignores an empty address and would leave it at None, which sync() shows as
    // loading; Failed brings up the fallback instead.
    if (_url.isEmpty())
        return NetworkImageLoader::State::Failed;
    return NetworkImageLoader::instance().state(_url);
}

void NetworkImage::sync() {
    const auto s = state();
    cover(_loading, rect(), s == NetworkImageLoader::State::Loading || s == NetworkImageLoader::State::None);
    cover(_fallback, rect(), s == NetworkImageLoader::State::Failed);
    update();
}

void NetworkImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sync();
}

void NetworkImage::paintEvent(QPaintEvent*) {
    if (!showsPicture())
        return;
    const QImage image = NetworkImageLoader::instance().image(_url);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    if (_circular)
        clip.addEllipse(QRectF(rect()));
    else
        clip.addRoundedRect(QRectF(rect()), _radius, _radius);
    painter.setClipPath(clip);
    // Cover: fill the area, cropping the longer side.
    const QSizeF scaled = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The offset is negative on the cropped axis: a 200 by 100 picture in a 50 by 50 widget scales
    // to 100 by 50 and starts at x = -25.
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, image);
}
