#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class PreferencesStore;
class QWindow;

// The one window's title, size limits and remembered geometry. init() gives the window its title ("Flottaxis -
// Vers. " and the version), 1200 x 800, the minimum 450 x 600, centres it when no complete geometry is stored, and
// starts (without waiting) the restore of the saved state followed by showing and focusing the window.
//
// The stored position is the frame's (where the window manager puts the title bar's corner), the size the content's.
// The window is placed once, before it shows, with the frame counted in: on X11 the window manager is asked for the
// frame of the unmapped window (WindowFrameExtents); elsewhere the platform knows it. It comes back where it was left
// whenever its title bar can still be reached there (reachablePlace): a window left hanging over the bottom or a side
// edge is a place the user chose. Only a window manager that does not tell the frame beforehand (or frames it
// otherwise) gets the window moved once after it shows. Until the showing has settled no event saves: the restore's
// own moves are not the user's. From then on every move, resize, maximise and unmaximise that changed the state saves
// it 500 ms after the last of a burst; closing the window saves at once, so the last geometry is never lost to the
// process ending.
//
// Keys (doubles but the first): "window_maximized", "window_x", "window_y", "window_width", "window_height".
// A stored width or height not above 0 counts as absent; a stored size below the minimum grows to it.
class WindowPersistence {
public:
    static inline const QString maximizedKey = QStringLiteral("window_maximized");
    static inline const QString xKey = QStringLiteral("window_x");
    static inline const QString yKey = QStringLiteral("window_y");
    static inline const QString widthKey = QStringLiteral("window_width");
    static inline const QString heightKey = QStringLiteral("window_height");
    static constexpr QSize initialSize{1200, 800};
    static constexpr QSize minimumSize{450, 600};
    static constexpr int saveDelayMs = 500;

    // One display: its full size and where its visible area starts (none: the origin); the area free of panels
    // that a restored window is kept in (none: from the visible position over the full size).
    struct Display {
        QSize size;
        std::optional<QPoint> visiblePosition;
        std::optional<QRect> availableArea;
    };
    // May throw; then the saved position counts as visible.
    using DisplayList = std::function<QList<Display>()>;

    WindowPersistence() = delete;

    // The displays the visibility test reads; empty restores the screens of the application.
    static void setDisplayList(DisplayList displays);
    // The store written and read; nullptr restores the process-wide one.
    static void setStore(PreferencesStore* store);
    // What the restore waits for before it shows the window; none: 100 ms (tests that order the showing against
    // other start-up work give a wait of their own).
    using ShowWait = std::function<QCoro::Task<>()>;
    static void setShowWait(ShowWait wait);

    static QCoro::Task<> init(QWindow* window);
    static QCoro::Task<> updateTitleWithCompany(std::optional<QString> companyName);

    static QString baseTitle();
    // The base title with " - " and the company's name (its controls written out) when there is one.
    static QString titleWithCompany(const QString& companyName);
    // True when the centre of the rectangle lies on a display, left and top edges included.
    static bool isVisibleOn(const QRectF& bounds, const QList<Display>& displays);
    // The frame rectangle moved (and if need be shrunk) into the area, as far as its size allows.
    static QRect clampedInto(const QRect& frame, const QRect& area);
    // Where a frame is put back on the area: where it is, as long as its title bar can be reached there (its top
    // edge on the area, with the title bar's height and at least 100 px of its width); else moved just so far that
    // it can. A side longer than the area's shrinks to it and lies on it.
    static QRect reachablePlace(const QRect& frame, const QRect& area, int titleBarHeight);
    // The window is being watched and its restore chain has shown it and settled.
    static bool isShown();
    // A save waits for the end of a burst of window events.
    static bool isSavePending();
    // Forgets the window (tests, or a window that goes away).
    static void reset();

private:
    static QCoro::Task<> _restoreWindowState(PreferencesStore& store);
    static void _saveWindowState();
    static void _addListeners();
    static QCoro::Task<> _readyCallback();
    static QCoro::Task<> _applyFrameAware();
    // Gives the window the restore's place, with this frame around it.
    static void _place(const QMargins& margins);
};
