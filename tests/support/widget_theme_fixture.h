#pragma once

#include "support/temp_store.h"

class PreferencesStore;
class QObject;
class ThemeProvider;

// What the widget tests set up first: animations off, the app's accessibility factory, a preferences store in a
// temporary folder and a theme provider over it, both installed process-wide. install() belongs in initTestCase; the
// owner keeps both objects.
class WidgetThemeFixture {
public:
    void install(QObject* owner);
    PreferencesStore* store() const { return _store; }
    ThemeProvider* provider() const { return _provider; }

private:
    TempStore _temp;
    PreferencesStore* _store = nullptr;
    ThemeProvider* _provider = nullptr;
};
