#pragma once

#include <QCoro/QCoroTask>
#include <QMargins>

#include <chrono>
#include <optional>

class QWindow;

// The frame the window manager will draw around a window that is not shown yet, so that the window can be placed
// once, frame counted in, before anyone sees it.
//
// On X11 a window manager frames a window only once it is mapped; one that follows the extended window manager
// hints answers _NET_REQUEST_FRAME_EXTENTS for an unmapped window by setting _NET_FRAME_EXTENTS on it. Elsewhere
// the platform knows the frame (or there is none) and says so at once.
class WindowFrameExtents {
public:
    WindowFrameExtents() = delete;

    // The frame's margins; none when the window manager does not tell them in time (or at all), so that the caller
    // can only learn them after showing the window. The native window must exist.
    static QCoro::Task<std::optional<QMargins>> ask(QWindow* window, std::chrono::milliseconds limit);
};
