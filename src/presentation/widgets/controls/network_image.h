#pragma once

#include "presentation/widgets/controls/network_image_loader.h"

#include <QPointer>
#include <QWidget>

// A picture from an address, clipped to a rounded rectangle or a circle. While it loads it shows its loading
// view, and its fallback view when there is no address or the picture cannot be loaded.
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    explicit NetworkImage(const QString& url, QWidget* parent = nullptr);

    QString url() const { return _url; }
    void setCornerRadius(double radius);
    void setCircular(bool circular);
    // Views the image owns, placed over its whole area.
    void setLoadingView(QWidget* view);
    void setFallbackView(QWidget* view);

    NetworkImageLoader::State state() const;
    bool showsPicture() const { return state() == NetworkImageLoader::State::Loaded; }
    QWidget* loadingView() const { return _loading; }
    QWidget* fallbackView() const { return _fallback; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    QString _url;
    double _radius = 0;
    bool _circular = false;
    QPointer<QWidget> _loading;
    QPointer<QWidget> _fallback;
};
