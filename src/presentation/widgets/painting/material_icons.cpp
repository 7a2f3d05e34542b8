/*
 * Draws icons as characters of an icon font held in the resources. The font is registered on first
 * use and its family name kept; painting and icon making both go through the same font and text
 * helpers.
 */
#include "presentation/widgets/painting/material_icons.h"

#include <QDebug>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>

// The resources live in a static library: they must be registered by hand, at global scope.
static void initAssets() {
    Q_INIT_RESOURCE(assets);
}

namespace {

QString family() {
    static const QString name = [] {
        // Must run before the font is loaded, or its resource path isn't found.
        initAssets();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/assets/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A failed load gives no families; the fixed name is then used, and the warning comes only
        // once.
        if (families.isEmpty()) {
            qWarning() << "Material Icons font missing from the resources";
            return QStringLiteral("Material Icons");
        }
        return families.first();
    }();
    return name;
}

} // namespace

QFont MaterialIcons::font(int pixelSize) {
    QFont f(family());
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QString MaterialIcons::text(IconData icon) {
    const char32_t cp = icon.codePoint;
    // Converting from UCS-4 also handles code points above 0xFFFF, which take two QChars.
    return QString::fromUcs4(&cp, 1);
}

void MaterialIcons::paint(QPainter& painter, const QRectF& rect, IconData icon, const QColor& color, int pixelSize) {
    painter.save();
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text(icon));
    painter.restore();
}

QIcon MaterialIcons::icon(IconData icon, const QColor& color, int pixelSize) {
    // Twice the pixels at ratio 2.0: size 24 gives a 48 by 48 pixmap, painted in 24 by 24
    // coordinates.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), icon, color, pixelSize);
    return QIcon(pixmap);
}
