#pragma once

#include <QObject>

class ThemeProvider;

// Makes the application's palette and style follow the theme provider: on every change the light theme
// (white or grey) or the dark one (black or carbon) is applied, with the accent as the highlight, and every widget
// repaints.
class ApplicationThemeBinder : public QObject {
    Q_OBJECT
public:
    explicit ApplicationThemeBinder(ThemeProvider& provider, QObject* parent = nullptr);

    // The application's style: Fusion with our own scroll bars. Also for programs that show the app's widgets
    // without its themes (the benchmarks), so that they paint what the app paints.
    static void installStyle();

    // Applies the provider's current theme now.
    void apply();

private:
    ThemeProvider& _provider;
};
