/*
 * Writes every registered entry as a PNG in each of the four themes. It returns 2 without an
 * output folder and 1 at the first picture that cannot be saved.
 */
#include "gallery.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [name pattern]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // Only the entries whose names match, to look again at a few pictures without waiting for all of them.
    const QRegularExpression only(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());

    Gallery::Setup setup;
    int written = 0;
    for (auto theme : {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
        // The theme is set before the widgets are built, so they can read its colours in their
        // constructors.
        setup.setTheme(theme);
        for (const auto& entry : Gallery::entries()) {
            // An empty pattern matches every name. The match may lie anywhere: "narrow" also finds
            // HomePage_narrow.
            if (!only.match(entry.name).hasMatch())
                continue;
            const std::unique_ptr<QWidget> page(Gallery::backdrop(entry, theme));
            const QString file = out.filePath(entry.name + "_" + AppCustomThemes::name(theme) + ".png");
            if (!page->grab().save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
        }
    }
    std::printf("%d screenshots in %s\n", written, qPrintable(out.path()));
    return 0;
}
