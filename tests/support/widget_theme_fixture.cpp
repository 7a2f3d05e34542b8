/*
 * Builds process-wide theming state for widget tests in dependency order, the store before the
 * provider constructed over it.
 */
#include "support/widget_theme_fixture.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/neumorphic_animations.h"

void WidgetThemeFixture::install(QObject* owner) {
    NeumorphicAnimations::setEnabled(false);
    Accessibility::install();
    // A second call would replace both pointers, leaving the earlier objects to their owner.
    _store = new PreferencesStore(_temp.filePath("prefs.json"), owner);
    PreferencesStore::setInstance(_store);
    _provider = new ThemeProvider(_store, owner);
    ThemeProvider::setInstance(_provider);
}
