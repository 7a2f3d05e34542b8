#pragma once

#include "core/theme/app_theme.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

// The screenshot gallery: each file registers named render functions; main renders each in all four themes.
// A render function builds the widget to photograph (the caller owns and deletes it).
namespace Gallery {

using Render = std::function<QWidget*(AppCustomTheme theme)>;

struct Entry {
    QString name;
    Render render;
};

QList<Entry>& entries();
bool add(const QString& name, Render render);

} // namespace Gallery

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
// GALLERY_ENTRY(name) { ...build and return a QWidget*... } with `theme` in scope.
#define GALLERY_ENTRY(name)                                                                                            \
    static QWidget* GALLERY_CONCAT(galleryRender_, name)(AppCustomTheme theme);                                        \
    static const bool GALLERY_CONCAT(galleryRegistered_, name) =                                                       \
        Gallery::add(QStringLiteral(#name), &GALLERY_CONCAT(galleryRender_, name));                                    \
    static QWidget* GALLERY_CONCAT(galleryRender_, name)([[maybe_unused]] AppCustomTheme theme)
