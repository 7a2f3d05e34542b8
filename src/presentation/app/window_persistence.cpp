#include "presentation/app/window_persistence.h"

#include "app_version.h"
#include "core/services/preferences_store.h"
#include "core/utils/visible_text.h"
#include "presentation/app/window_frame_extents.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QMoveEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <exception>

namespace {

// Watches the window's move, resize, maximise, unmaximise and close, and turns them into saves.
class WindowStateListener : public QObject {
public:
    explicit WindowStateListener(QWindow* window) : QObject(window) {
        _timer.setSingleShot(true);
        _timer.setInterval(WindowPersistence::saveDelayMs);
        connect(&_timer, &QTimer::timeout, this, [this] { _save(); });
        window->installEventFilter(this);
    }

    std::function<void()> save;
    // False until the restore has settled: its own moves are no user's.
    std::function<bool()> listening;

    bool isPending() const { return _timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (listening && !listening())
            return QObject::eventFilter(watched, event);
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
            _save();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _save() {
        if (save)
            save();
    }

    QTimer _timer;
};

// What the window showed when it was last saved or when the restore settled.
struct Shown {
    bool maximized = false;
    QPoint framePosition;
    QSize size;
};

struct State {
    QPointer<QWindow> window;
    QString baseTitle;
    QPointer<WindowStateListener> listener;
    PreferencesStore* store = nullptr;
    WindowPersistence::DisplayList displays;
    bool shown = false;
    bool settled = false;
    bool maximizeOnShow = false;
    // Where the restore puts the frame (none: centred), the content's size (none: as it is) and the area the frame
    // is kept in (the centred one is centred on it).
    std::optional<QPoint> targetFrame;
    std::optional<QSize> targetSize;
    std::optional<QRect> targetArea;
    // The frame the window was placed with before it showed; none when the window manager did not tell it.
    std::optional<QMargins> marginsBeforeShow;
    std::optional<Shown> lastShown;
    WindowPersistence::ShowWait showWait;
};

State& state() {
    static State s;
    return s;
}

PreferencesStore& store() {
    return state().store ? *state().store : PreferencesStore::instance();
}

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
        list.append({screen->geometry().size(), screen->availableGeometry().topLeft(), screen->availableGeometry()});
    return list;
}

QRect areaOf(const WindowPersistence::Display& d) {
    if (d.availableArea)
        return *d.availableArea;
    return QRect(d.visiblePosition.value_or(QPoint(0, 0)), d.size);
}

void centre(QWindow& window) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.setFramePosition(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

// How long the showing waits at most for the window to reach the screen: far above what a loaded machine needs.
constexpr int exposeLimitMs = 30000;
// How long the showing waits at most for the window manager to tell the frame of the unmapped window. A window
// manager that knows the request answers within milliseconds; one that is stuck gets the frame counted after the
// showing instead.
constexpr std::chrono::milliseconds frameAnswerLimit{5000};
// How much of the title bar's width stays on the area, enough to take it with the pointer.
constexpr int reachableWidth = 100;

// Only X11 frames a window after mapping it and reports the frame later; other platforms know it (or have none).
bool frameComesLate() {
    return QGuiApplication::platformName() == QStringLiteral("xcb");
}

Shown shownNow(const QWindow& window) {
    return Shown{window.windowStates().testFlag(Qt::WindowMaximized), window.framePosition(), window.size()};
}

QCoro::Task<> sleep(int ms) {
    const std::chrono::milliseconds duration(ms);
    auto wait = QCoro::sleepFor(duration);
    co_await wait;
}

// A stored width or height counts only when above 0.
std::optional<double> extent(std::optional<double> value) {
    if (value && std::isfinite(*value) && *value > 0)
        return value;
    return std::nullopt;
}

// "Flottaxis - Vers. " and the application's version (the build's when the application names none).
QString versionTitle() {
    const QString version = QCoreApplication::applicationVersion();
    return QStringLiteral("Flottaxis - Vers. ") + (version.isEmpty() ? QStringLiteral(FLOTTAXIS_VERSION) : version);
}

// The title bar shows the window's title, assistive technology reads the widget's: both are given the same text.
void giveTitle(QWindow& window, const QString& title) {
    window.setTitle(title);
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == &window)
            widget->setWindowTitle(title);
}

} // namespace

void WindowPersistence::setDisplayList(DisplayList displays) {
    state().displays = std::move(displays);
}

void WindowPersistence::setShowWait(ShowWait wait) {
    state().showWait = std::move(wait);
}

void WindowPersistence::setStore(PreferencesStore* s) {
    state().store = s;
}

QString WindowPersistence::baseTitle() {
    return state().baseTitle;
}

bool WindowPersistence::isShown() {
    return state().shown;
}

bool WindowPersistence::isSavePending() {
    return state().listener && state().listener->isPending();
}

void WindowPersistence::reset() {
    if (state().listener)
        delete state().listener.data();
    state().window = nullptr;
    state().shown = false;
    state().settled = false;
    state().maximizeOnShow = false;
    state().targetFrame.reset();
    state().targetSize.reset();
    state().targetArea.reset();
    state().marginsBeforeShow.reset();
    state().lastShown.reset();
}

QRect WindowPersistence::reachablePlace(const QRect& frame, const QRect& area, int titleBarHeight) {
    if (!area.isValid())
        return frame;
    QRect placed = frame;
    if (frame.width() >= area.width()) {
        placed.setLeft(area.left());
        placed.setWidth(area.width());
    } else {
        const int reach = qMin(frame.width(), reachableWidth);
        placed.moveLeft(qBound(area.left() - (frame.width() - reach), frame.left(), area.right() + 1 - reach));
    }
    if (frame.height() >= area.height()) {
        placed.setTop(area.top());
        placed.setHeight(area.height());
    } else {
        const int titleBar = qBound(1, titleBarHeight, frame.height());
        placed.moveTop(qBound(area.top(), frame.top(), area.bottom() + 1 - titleBar));
    }
    return placed;
}

QRect WindowPersistence::clampedInto(const QRect& frame, const QRect& area) {
    if (!area.isValid())
        return frame;
    const QSize size = frame.size().boundedTo(area.size());
    const int x = qBound(area.left(), frame.left(), area.left() + area.width() - size.width());
    const int y = qBound(area.top(), frame.top(), area.top() + area.height() - size.height());
    return QRect(QPoint(x, y), size);
}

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
    reset();
    state().window = window;
    state().baseTitle = versionTitle();

    PreferencesStore& prefs = store();
    const bool complete = prefs.contains(xKey) && prefs.contains(yKey) && extent(prefs.getDouble(widthKey)) &&
                          extent(prefs.getDouble(heightKey));
    giveTitle(*window, state().baseTitle);
    window->setMinimumSize(minimumSize);
    window->resize(initialSize);
    if (!complete)
        centre(*window);

    // Not awaited: the restore and the showing go on while the start-up continues.
    auto ready = _readyCallback();
    _addListeners();
    co_return;
}

QCoro::Task<> WindowPersistence::_readyCallback() {
    QPointer<QWindow> window = state().window;
    PreferencesStore& prefs = store();
    // Asked first: the window manager answers while the restore and the wait run.
    const std::chrono::milliseconds frameLimit = frameAnswerLimit;
    auto frameAsked = WindowFrameExtents::ask(window, frameLimit);
    auto restore = _restoreWindowState(prefs);
    co_await restore;
    auto firstWait = state().showWait ? state().showWait() : sleep(100);
    co_await firstWait;
    const std::optional<QMargins> margins = co_await frameAsked;
    if (!window)
        co_return;
    // Placed once, frame counted in, before anyone sees it.
    state().marginsBeforeShow = margins;
    if (!state().maximizeOnShow)
        _place(margins.value_or(QMargins()));
    // On X11 a widget's window takes its widget's geometry when shown, and the widget has not heard of the
    // restore's (the platform reports it only once the window is mapped): told now, it keeps the place asked for,
    // and the window manager frames the window there at once instead of where the widget last was.
    if (frameComesLate()) {
        QMoveEvent moved(window->position(), window->position());
        QCoreApplication::sendEvent(window, &moved);
        QResizeEvent resized(window->size(), window->size());
        QCoreApplication::sendEvent(window, &resized);
    }
    window->show();
    // Some platforms drop a state set while the window was hidden.
    if (state().maximizeOnShow)
        window->setWindowStates(Qt::WindowMaximized);
    auto apply = _applyFrameAware();
    co_await apply;
    if (!window)
        co_return;
    auto secondWait = sleep(50);
    co_await secondWait;
    if (!window)
        co_return;
    window->requestActivate();
    // From here on a change is the user's or the window manager's.
    state().lastShown = shownNow(*window);
    state().settled = true;
    state().shown = true;
}

QCoro::Task<> WindowPersistence::_applyFrameAware() {
    QPointer<QWindow> window = state().window;
    if (!window || state().maximizeOnShow)
        co_return;
    const bool late = frameComesLate();
    // A reparenting window manager frames the window before it maps it, so the frame is known once the window is
    // exposed, however long that takes on a busy machine. One that frames it later gets a short while more; without
    // a window manager (or with frameless windows) the frame stays empty.
    for (int waited = 0; late && !window->isExposed() && waited < exposeLimitMs; waited += 20) {
        auto poll = sleep(20);
        co_await poll;
        if (!window)
            co_return;
    }
    for (int waited = 0; late && window->frameMargins().isNull() && waited < 1500; waited += 20) {
        auto poll = sleep(20);
        co_await poll;
        if (!window)
            co_return;
    }
    // Placed before it was shown with the frame it got, the window is where it belongs: it moves again only when
    // the window manager did not tell the frame beforehand or framed it otherwise (each move is one the user sees).
    const QMargins margins = window->frameMargins();
    if (!state().marginsBeforeShow || *state().marginsBeforeShow != margins)
        _place(margins);
    const QPoint settledFrame = window->framePosition();
    const QSize settledSize = window->size();
    // The platform answers a move of a mapped window later; the state settles once it has.
    for (int waited = 0; late && waited < exposeLimitMs; waited += 20) {
        if (window->framePosition() == settledFrame && window->size() == settledSize)
            break;
        auto poll = sleep(20);
        co_await poll;
        if (!window)
            co_return;
    }
}

QCoro::Task<> WindowPersistence::_restoreWindowState(PreferencesStore& prefs) {
    QPointer<QWindow> window = state().window;
    if (!window)
        co_return;
    const std::optional<bool> maximized = prefs.getBool(maximizedKey);
    print(QStringLiteral("WindowPersistence: isMaximized=") + boolText(maximized));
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
    const QRectF bounds(x.value_or(0), y.value_or(0), width.value_or(initialSize.width()),
                        height.value_or(initialSize.height()));
    bool visible = true;
    QList<Display> displays;
    try {
        displays = state().displays ? state().displays() : screenDisplays();
        visible = isVisibleOn(bounds, displays);
    } catch (const std::exception& error) {
        print(QStringLiteral("WindowPersistence: error checking displays: ") + QString::fromUtf8(error.what()));
        visible = true;
    }
    print(QStringLiteral("WindowPersistence: bounds visibility check = ") +
          (visible ? QStringLiteral("true") : QStringLiteral("false")));

    const QSize storedSize = QSize(qRound(width.value_or(0)), qRound(height.value_or(0))).expandedTo(minimumSize);
    if (width && height)
        state().targetSize = storedSize;
    if (!visible || !x || !y || !width || !height) {
        print(
            QStringLiteral("WindowPersistence: saved position not visible on current screens. Centering on primary."));
        if (QScreen* primary = QGuiApplication::primaryScreen())
            state().targetArea = primary->availableGeometry();
    } else {
        // The position is the frame's, as the window manager places windows; the size is the content's.
        state().targetFrame = QPoint(qRound(*x), qRound(*y));
        for (const Display& d : displays)
            if (isVisibleOn(bounds, {d})) {
                state().targetArea = areaOf(d);
                break;
            }
    }
    // A hint until the frame is known (nothing shows yet).
    _place(QMargins());
}

void WindowPersistence::_place(const QMargins& margins) {
    QWindow* window = state().window;
    if (!window)
        return;
    QSize content = state().targetSize.value_or(window->size());
    QRect frame(QPoint(), content.grownBy(margins));
    if (state().targetFrame) {
        frame.moveTopLeft(*state().targetFrame);
        if (state().targetArea)
            frame = reachablePlace(frame, *state().targetArea, margins.top());
    } else if (const std::optional<QRect>& area = state().targetArea) {
        // Centred at its size; a window taller than the area keeps its title bar on it.
        frame.moveCenter(area->center());
        frame.moveTop(qMax(frame.top(), area->top()));
    } else {
        frame.moveTopLeft(window->framePosition());
    }
    content = frame.size().shrunkBy(margins).expandedTo(minimumSize);
    if (content != window->size())
        window->resize(content);
    if (window->framePosition() != frame.topLeft())
        window->setFramePosition(frame.topLeft());
}

void WindowPersistence::_saveWindowState() {
    QWindow* window = state().window;
    if (!window || !state().settled)
        return;
    const Shown now = shownNow(*window);
    if (const std::optional<Shown>& last = state().lastShown)
        if (last->maximized == now.maximized &&
            (now.maximized || (last->framePosition == now.framePosition && last->size == now.size)))
            return; // events, but nobody changed anything
    try {
        PreferencesStore& prefs = store();
        const bool maximized = now.maximized;
        prefs.setBool(maximizedKey, maximized);
        state().lastShown = now;
        if (maximized)
            return;
        const QRect bounds(now.framePosition, now.size);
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
    listener->listening = [] { return state().settled; };
    state().listener = listener;
}

QString WindowPersistence::titleWithCompany(const QString& companyName) {
    QString title = state().baseTitle.isEmpty() ? versionTitle() : state().baseTitle;
    if (!companyName.isEmpty())
        title += QStringLiteral(" - ") + VisibleText::of(companyName);
    return title;
}

QCoro::Task<> WindowPersistence::updateTitleWithCompany(std::optional<QString> companyName) {
    if (state().window)
        giveTitle(*state().window, titleWithCompany(companyName.value_or(QString())));
    co_return;
}
