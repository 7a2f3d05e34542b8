/*
 * Finds the thickness of the frame around a window. Outside X11 the answer comes straight from Qt.
 * On X11 the window manager is sent a request for the window's frame extents, and the property it
 * answers with is polled until it appears, the time limit passes or the window is destroyed. An
 * empty result means that the frame is unknown, which differs from margins of zero.
 */
#include "core/services/window_frame_extents.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#ifdef FLOTTAXIS_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace {

#ifdef FLOTTAXIS_HAVE_XCB
// xcb replies are allocated with malloc and belong to the caller, so they must go back through
// free, not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <class Reply> using ReplyOf = std::unique_ptr<Reply, FreeReply>;

// The 0 asks the server to create the name when it does not exist yet, so XCB_ATOM_NONE comes back
// only when the call itself fails, not for an unknown name.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const ReplyOf<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    const ReplyOf<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// The window manager lists what it supports on the root window; one that does not list the request never answers.
bool supports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t supported, xcb_atom_t wanted) {
    // The length is counted in 32-bit units, so up to 4096 atoms are read.
    const ReplyOf<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    // A property that is not set still gives a reply, but with no type and format 0, so it ends
    // here as "not supported".
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 240 bytes hold 60 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

std::optional<QMargins> extentsOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t extents) {
    const ReplyOf<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    // Exactly four 32-bit values are accepted. A property not set yet fails this test too, which
    // is how the polling loop learns that the answer has not arrived.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    // Left, right, top, bottom.
    const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // QMargins takes left, top, right, bottom, so the middle two change places: 1, 2, 30, 4 in the
    // property becomes left 1, top 30, right 2, bottom 4.
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

QCoro::Task<std::optional<QMargins>> askX11(QPointer<QWindow> window, std::chrono::milliseconds limit) {
    std::optional<QMargins> none;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        co_return none;
    xcb_connection_t* connection = x11->connection();
    // winId() creates the native window when there is none yet, so a window that was never shown
    // can be asked about too.
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t request = atomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    const xcb_atom_t supported = atomNamed(connection, "_NET_SUPPORTED");
    const xcb_window_t root = rootOf(connection, id);
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || root == XCB_WINDOW_NONE ||
        !supports(connection, root, supported, request))
        co_return none;
    // A frame set earlier (a window shown before) may no longer be the one it gets: ask afresh.
    xcb_delete_property(connection, id, extents);
    // Sent after the deletion on the same connection, so a value found later was set after the old
    // one was removed.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Goes to the root window with the substructure masks because the window manager listens
    // there; the window in question is named inside the message.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    QElapsedTimer waited;
    waited.start();
    // The property is looked at before the clock, so even a limit of 0 gets one check. The 5 ms
    // sleeps suspend the coroutine and leave the event loop running.
    while (true) {
        if (std::optional<QMargins> margins = extentsOf(connection, id, extents))
            co_return margins;
        if (waited.elapsed() >= limit.count())
            co_return none;
        auto poll = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await poll;
        // The window may have been destroyed during the sleep, and its id would then no longer be
        // valid.
        if (!window)
            co_return none;
    }
}
#endif

} // namespace

QCoro::Task<std::optional<QMargins>> WindowFrameExtents::ask(QWindow* window, std::chrono::milliseconds limit) {
    std::optional<QMargins> none;
    if (!window)
        co_return none;
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        // Offscreen and the like have no frame; a platform that frames windows itself knows its frame.
        std::optional<QMargins> known = window->frameMargins();
        co_return known;
    }
#ifdef FLOTTAXIS_HAVE_XCB
    QPointer<QWindow> watched(window);
    auto asked = askX11(watched, limit);
    std::optional<QMargins> margins = co_await asked;
    co_return margins;
#else
    // The application runs on X11 but was built without the xcb code, so there is no way to ask
    // and the frame stays unknown.
    Q_UNUSED(limit);
    co_return none;
#endif
}
