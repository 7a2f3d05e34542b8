#include "presentation/widgets/controls/network_image.h"

#include <QPainter>
#include <QPainterPath>

NetworkImage::NetworkImage(const QString& url, QWidget* parent) : QWidget(parent), _url(url) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto& loader = NetworkImageLoader::instance();
    connect(&loader, &NetworkImageLoader::finished, this, [this](const QString& done) {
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
    delete _loading;
    _loading = view;
    if (view)
        view->setParent(this);
    sync();
}

void NetworkImage::setFallbackView(QWidget* view) {
    delete _fallback;
    _fallback = view;
    if (view)
        view->setParent(this);
    sync();
}

NetworkImageLoader::State NetworkImage::state() const {
    if (_url.isEmpty())
        return NetworkImageLoader::State::Failed;
    return NetworkImageLoader::instance().state(_url);
}

void NetworkImage::sync() {
    const auto s = state();
    if (_loading) {
        _loading->setGeometry(rect());
        _loading->setVisible(s == NetworkImageLoader::State::Loading || s == NetworkImageLoader::State::None);
    }
    if (_fallback) {
        _fallback->setGeometry(rect());
        _fallback->setVisible(s == NetworkImageLoader::State::Failed);
    }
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
    const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, image);
}
