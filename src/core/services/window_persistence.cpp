/*
 * Puts the main window back where it was at the last run and keeps its placement stored while it
 * is used. init prepares the window, starts a task that restores the placement, shows the window
 * and activates it, and then attaches a listener. The listener turns window events into delayed
 * saves, which write to the same preference keys the restore reads. All of it works on one shared
 * State, so one window is handled at a time and init must come before the title can be updated.
 */
#include "core/services/window_persistence.h"

#include "app_version.h"
#include "core/services/preferences_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <exception>

namespace {

// Watches the window's move, resize, maximise, unmaximise and close, and turns them into saves.
class WindowStateListener : public QObject {
public:
    // The window is the parent, so the listener and its timer go away with it.
    explicit WindowStateListener(QWindow* window) : QObject(window) {
        _timer.setSingleShot(true);
        _timer.setInterval(WindowPersistence::saveDelayMs);
        connect(&_timer, &QTimer::timeout, this, [this] { _save(); });
        window->installEventFilter(this);
    }

    // Set after construction; until then events trigger no save.
    std::function<void()> save;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // Each event starts the wait again: one save follows a burst.
            _timer.start();
            break;
        case QEvent::Close:
            // The process may end right after a close: save now, not later.
            _timer.stop();
            // Runs inside the close event, while the window still exists and its position can be
            // read.
            _save();
            break;
        default:
            break;
        }
        // The base class returns false, so the window still receives every event seen here.
        return QObject::eventFilter(watched, event);
    }

private:
    void _save() {
        if (save)
            save();
    }

    QTimer _timer;
};

// The window and the listener are held by QPointer and turn null when either is destroyed, which
// the methods check before use. The store is a plain pointer that is not owned and must outlive
// its use here.
struct State {
    QPointer<QWindow> window;
    QString baseTitle;
    QPointer<WindowStateListener> listener;
    PreferencesStore* store = nullptr;
    WindowPersistence::DisplayList displays;
    bool shown = false;
    // Set by the restore and read after show(), to apply the maximised state a second time.
    bool maximizeOnShow = false;
};

State& state() {
    static State s;
    return s;
}

PreferencesStore& store() {
    return state().store ? *state().store : PreferencesStore::instance();
}

// Whole numbers are printed with a decimal: 120 gives "120.0" and 1.5 gives "1.5". The 1e15 bound
// keeps the cast to qint64 in range.
QString number(const std::optional<double>& value) {
    if (!value)
        return QStringLiteral("null");
    if (std::isfinite(*value) && *value == std::floor(*value) && std::abs(*value) < 1e15)
        return QString::number(qint64(*value)) + QStringLiteral(".0");
    return QString::number(*value);
}

QString boolText(const std::optional<bool>& value) {
    if (!value)
        return QStringLiteral("null");
    return *value ? QStringLiteral("true") : QStringLiteral("false");
}

void print(const QString& line) {
    qInfo().noquote() << line;
}

QList<WindowPersistence::Display> screenDisplays() {
    QList<WindowPersistence::Display> list;
    for (QScreen* screen : QGuiApplication::screens())
        list.append({screen->geometry().size(), screen->availableGeometry().topLeft()});
    return list;
}

// Centres the frame, not just the content. On an available area of 1920x1040 at 0,0 the centre is
// 959,519, so a 1280x720 frame is placed at 319,159. Without a primary screen the window stays
// where it is.
void centre(QWindow& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.setFramePosition(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

QCoro::Task<> sleep(int ms) {
    const std::chrono::milliseconds duration(ms);
    auto wait = QCoro::sleepFor(duration);
    co_await wait;
}

// A stored width or height counts only when above 0.
std::optional<double> extent(std::optional<double> value) {
    // NaN and infinity are refused as well, so they never reach the rounding to whole pixels.
    if (value && std::isfinite(*value) && *value > 0)
        return value;
    return std::nullopt;
}

} // namespace

// An empty function brings back the real screens.
void WindowPersistence::setDisplayList(DisplayList displays) {
    state().displays = std::move(displays);
}

// Null brings back the process-wide store.
void WindowPersistence::setStore(PreferencesStore* s) {
    state().store = s;
}

QString WindowPersistence::baseTitle() {
    return state().baseTitle;
}

bool WindowPersistence::isShown() {
    return state().shown;
}

void WindowPersistence::reset() {
    // Deleting the listener also drops a save still waiting on its timer, and keeps a second init
    // from leaving two listeners at work. The base title, the store and the display list survive a
    // reset.
    if (state().listener)
        delete state().listener.data();
    state().window = nullptr;
    state().shown = false;
    state().maximizeOnShow = false;
}

// Only the centre of the bounds counts, so a window partly off the screen is still visible. With
// one 1920x1080 display at 0,0, bounds at x=1800 with width 1280 have their centre at 2440 and are
// not visible. The right and bottom edges are exclusive, so neighbouring displays do not overlap,
// and an empty list gives false.
bool WindowPersistence::isVisibleOn(const QRectF& bounds, const QList<Display>& displays) {
    const QPointF c = bounds.center();
    for (const Display& d : displays) {
        const QPointF origin = d.visiblePosition ? QPointF(*d.visiblePosition) : QPointF(0, 0);
        if (c.x() >= origin.x() && c.x() < origin.x() + d.size.width() && c.y() >= origin.y() &&
            c.y() < origin.y() + d.size.height())
            return true;
    }
    return false;
}

QCoro::Task<> WindowPersistence::init(QWindow* window) {
    // Must come first, because it clears the window and the flags that are set from here on.
    reset();
    state().window = window;
    const QString version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral(FLOTTAXIS_VERSION)
                                                                             : QCoreApplication::applicationVersion();
    state().baseTitle = QStringLiteral("Flottaxis - Vers. ") + version;

    PreferencesStore& prefs = store();
    const bool complete = prefs.contains(xKey) && prefs.contains(yKey) && extent(prefs.getDouble(widthKey)) &&
                          extent(prefs.getDouble(heightKey));
    window->setTitle(state().baseTitle);
    window->setMinimumSize(minimumSize);
    window->resize(initialSize);
    if (!complete)
        centre(*window);

    // Not awaited: the restore and the showing go on while the start-up continues.
    auto ready = _readyCallback();
    // The task above runs at once up to its 100 ms wait, so the stored placement has been applied
    // before the listener starts watching.
    _addListeners();
    co_return;
}

QCoro::Task<> WindowPersistence::_readyCallback() {
    // Held as a QPointer because the window may be destroyed during either wait; it is checked
    // again after each one.
    QPointer<QWindow> window = state().window;
    PreferencesStore& prefs = store();
    auto restore = _restoreWindowState(prefs);
    co_await restore;
    auto firstWait = sleep(100);
    co_await firstWait;
    if (!window)
        co_return;
    window->show();
    // Some platforms drop a state set while the window was hidden.
    if (state().maximizeOnShow)
        window->setWindowStates(Qt::WindowMaximized);
    auto secondWait = sleep(50);
    co_await secondWait;
    if (!window)
        co_return;
    window->requestActivate();
    // Set only after both waits, so isShown() stays false for about 50 ms after show().
    state().shown = true;
}

QCoro::Task<> WindowPersistence::_restoreWindowState(PreferencesStore& prefs) {
    QPointer<QWindow> window = state().window;
    if (!window)
        co_return;
    const std::optional<bool> maximized = prefs.getBool(maximizedKey);
    print(QStringLiteral("WindowPersistence: isMaximized=") + boolText(maximized));
    // A maximised window ignores the stored bounds; its normal size stays the initial one set in
    // init.
    if (maximized.value_or(false)) {
        window->setWindowStates(Qt::WindowMaximized);
        state().maximizeOnShow = true;
        co_return;
    }

    const std::optional<double> x = prefs.getDouble(xKey);
    const std::optional<double> y = prefs.getDouble(yKey);
    const std::optional<double> w = prefs.getDouble(widthKey);
    const std::optional<double> h = prefs.getDouble(heightKey);
    print(QStringLiteral("WindowPersistence: restoring to x=%1, y=%2, w=%3, h=%4")
              .arg(number(x), number(y), number(w), number(h)));

    const std::optional<double> width = extent(w);
    const std::optional<double> height = extent(h);
    // The defaults for missing values serve only this visibility check; a missing value leads to
    // centring below in any case.
    const QRectF bounds(x.value_or(0), y.value_or(0), width.value_or(initialSize.width()),
                        height.value_or(initialSize.height()));
    // When the displays cannot be listed the bounds count as visible, so a failed check does not
    // throw away the stored position.
    bool visible = true;
    try {
        const QList<Display> displays = state().displays ? state().displays() : screenDisplays();
        visible = isVisibleOn(bounds, displays);
    } catch (const std::exception& error) {
        print(QStringLiteral("WindowPersistence: error checking displays: ") + QString::fromUtf8(error.what()));
        visible = true;
    }
    print(QStringLiteral("WindowPersistence: bounds visibility check = ") +
          (visible ? QStringLiteral("true") : QStringLiteral("false")));

    // A missing width or height becomes 0 here and is raised to the minimum, but the size is used
    // only when both were stored.
    const QSize storedSize = QSize(qRound(width.value_or(0)), qRound(height.value_or(0))).expandedTo(minimumSize);
    if (!visible || !x || !y || !width || !height) {
        print(
            QStringLiteral("WindowPersistence: saved position not visible on current screens. Centering on primary."));
        centre(*window);
        if (width && height) {
            window->resize(storedSize);
            // Centred again because the offset depends on the frame's size, which the resize has
            // just changed.
            centre(*window);
        }
        co_return;
    }
    // The position is the frame's, as the window manager places windows; the size is the content's.
    window->resize(storedSize);
    window->setFramePosition(QPoint(qRound(*x), qRound(*y)));
}

void WindowPersistence::_saveWindowState() {
    QWindow* window = state().window;
    if (!window)
        return;
    // Called from a timer and from an event filter, and exceptions must not pass through Qt's
    // event handling, so a failed write is logged and the window goes on.
    try {
        PreferencesStore& prefs = store();
        const bool maximized = window->windowStates().testFlag(Qt::WindowMaximized);
        prefs.setBool(maximizedKey, maximized);
        // Only the flag is written, so the bounds of the last normal state stay stored instead of
        // being replaced by the maximised ones.
        if (maximized)
            return;
        // Frame position with content size, the same pair the restore applies; mixing in the
        // content's position would shift the window by its frame at each start.
        const QRect bounds(window->framePosition(), window->size());
        print(QStringLiteral("WindowPersistence: saving bounds x=%1, y=%2, w=%3, h=%4")
                  .arg(bounds.x())
                  .arg(bounds.y())
                  .arg(bounds.width())
                  .arg(bounds.height()));
        prefs.setDouble(xKey, bounds.left());
        prefs.setDouble(yKey, bounds.top());
        prefs.setDouble(widthKey, bounds.width());
        prefs.setDouble(heightKey, bounds.height());
    } catch (const std::exception& error) {
        print(QStringLiteral("WindowPersistence: error saving state: ") + QString::fromUtf8(error.what()));
    }
}

void WindowPersistence::_addListeners() {
    if (!state().window)
        return;
    auto* listener = new WindowStateListener(state().window);
    listener->save = [] { _saveWindowState(); };
    state().listener = listener;
}

QCoro::Task<> WindowPersistence::updateTitleWithCompany(std::optional<QString> companyName) {
    // Built from the base title each time, so a new company replaces the previous one instead of
    // being added to it; no name or an empty one gives the bare base title.
    QString title = state().baseTitle;
    if (companyName && !companyName->isEmpty())
        title += QStringLiteral(" - ") + *companyName;
    if (state().window)
        state().window->setTitle(title);
    co_return;
}
