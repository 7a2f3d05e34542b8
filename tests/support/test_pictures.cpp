/*
 * Draws pictures into the service's data folder, and waits for the shared image loader to settle
 * an address by loading it or failing.
 */
#include "support/test_pictures.h"

#include "presentation/widgets/controls/network_image_loader.h"
#include "support/test_data_service.h"

#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

QString TestPictures::put(TestDataService& service, const QString& folder, int id, const QColor& color,
                          const QString& letter) {
    const QDir dir(QDir(service.dataDir()).filePath(QStringLiteral("images/") + folder));
    // Saving does not create folders, so the path has to exist first.
    QDir().mkpath(dir.path());
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(64);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(image.rect(), Qt::AlignCenter, letter);
    // Painting must end before the image is saved.
    painter.end();
    const QString path = dir.filePath(QStringLiteral("%1.jpg").arg(id));
    image.save(path, "JPG");
    return path;
}

bool TestPictures::waitForPicture(const QString& url, int timeoutMs) {
    auto& loader = NetworkImageLoader::instance();
    loader.request(url);
    auto done = [&] {
        const auto s = loader.state(url);
        return s == NetworkImageLoader::State::Loaded || s == NetworkImageLoader::State::Failed;
    };
    // An answer already there may bring no further signal, so waiting for one could use up the
    // whole time-out.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&loader, &NetworkImageLoader::finished, &loop, [&] {
        // The signal may concern another picture, so the state of this address is checked again.
        if (done())
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    // True also for a failed load; false means the time ran out.
    return done();
}
