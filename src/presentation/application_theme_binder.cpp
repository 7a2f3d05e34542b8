#include "presentation/application_theme_binder.h"

#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/painting/flat_scroll_bar_style.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

ApplicationThemeBinder::ApplicationThemeBinder(ThemeProvider& provider, QObject* parent)
    : QObject(parent), _provider(provider) {
    installStyle();
    connect(&provider, &ThemeProvider::changed, this, &ApplicationThemeBinder::apply);
    apply();
}

void ApplicationThemeBinder::installStyle() {
    // Fusion draws every standard widget from the palette, so the four themes look the same on every desktop; the
    // scroll bars are our own, as cheap to paint as the rest.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new FlatScrollBarStyle(fusion));
}

void ApplicationThemeBinder::apply() {
    const ThemeData theme = AppTheme::forCustomTheme(_provider.customTheme());
    QPalette palette = theme.toPalette();
    // Selections, slider grooves and drop-down highlights take the accent, not the theme's primary colour.
    palette.setColor(QPalette::Highlight, NeumorphicConstants::accentColor);
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    QApplication::setPalette(palette);
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}
