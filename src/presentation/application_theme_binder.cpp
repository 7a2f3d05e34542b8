#include "presentation/application_theme_binder.h"

#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

ApplicationThemeBinder::ApplicationThemeBinder(ThemeProvider& provider, QObject* parent)
    : QObject(parent), _provider(provider) {
    // Fusion draws every standard widget from the palette, so the four themes look the same on every desktop.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    connect(&provider, &ThemeProvider::changed, this, &ApplicationThemeBinder::apply);
    apply();
}

void ApplicationThemeBinder::apply() {
    const ThemeData theme = AppTheme::forCustomTheme(_provider.customTheme());
    QApplication::setPalette(theme.toPalette());
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}
