#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

// A widget's look drawn once and kept in the process's pixmap cache, for widgets that every page makes anew and
// that look the same on each: the key names everything else the look is drawn from, the widget's size and pixel
// ratio are added to it. Drawn on transparency, at the widget's own size.
class KeptLook {
public:
    static QPixmap of(const QWidget& widget, const QString& key, const std::function<void(QPainter&)>& draw);
    // How many looks were drawn since the process started (tests watch it).
    static qint64 drawn();
};
