#pragma once

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/app_theme.h"
#include "presentation/application_theme_binder.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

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

// What every run of the gallery sets up first, as the app does at start (the pictures and the walk over them see the
// same controls): no animations, a fixed code, fresh preferences and a theme over them, the menus, the app's
// accessibility factory and one font.
class Setup {
public:
    Setup();
    void setTheme(AppCustomTheme theme);

private:
    TempStore _temp;
    PreferencesStore _store;
    std::unique_ptr<ThemeProvider> _provider;
    std::unique_ptr<ApplicationThemeBinder> _binder;
};

// The entry on a page-coloured backdrop, as the control would sit on a page, shown offscreen; a dialog brings its
// own barrier over the page.
QWidget* backdrop(const Entry& entry, AppCustomTheme theme);

// One World for the whole gallery, made when first asked for and gone with the application, while its thread still
// owns what the world holds (a store's connections can no longer be closed after it).
template <class World> World& shared() {
    static World* made = nullptr;
    if (!made) {
        made = new World;
        qAddPostRoutine([] {
            delete made;
            made = nullptr;
        });
    }
    return *made;
}

} // namespace Gallery

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
// GALLERY_ENTRY(name) { ...build and return a QWidget*... } with `theme` in scope.
#define GALLERY_ENTRY(name)                                                                                            \
    static QWidget* GALLERY_CONCAT(galleryRender_, name)(AppCustomTheme theme);                                        \
    static const bool GALLERY_CONCAT(galleryRegistered_, name) =                                                       \
        Gallery::add(QStringLiteral(#name), &GALLERY_CONCAT(galleryRender_, name));                                    \
    static QWidget* GALLERY_CONCAT(galleryRender_, name)([[maybe_unused]] AppCustomTheme theme)
