#include "presentation/main_window.h"

#include "core/api/api_client.h"
#include "core/database/database_helper.h"
#include "core/providers/theme_provider.h"
#include "presentation/app/app_context.h"
#include "presentation/app/closing_note.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/route_observer.h"
#include "presentation/app/wheel_router.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/dialogs/neumorphic_dialog_base.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>

namespace {
int fadeMs = 200;
int closeOutcomeMs = 1500;
const char* watchedProperty = "_flottaxisRouteWatched";
} // namespace

MainWindow::MainWindow(AppContext& context, QWidget* parent) : QMainWindow(parent), _context(context) {
    setWindowTitle(QStringLiteral("Flottaxis"));
    _central = new QWidget(this);
    auto* layout = new QStackedLayout(_central);
    layout->setContentsMargins(0, 0, 0, 0);
    _pages = new QStackedWidget(_central);
    layout->addWidget(_pages);
    setCentralWidget(_central);
    _routeObserver = new RouteObserver(this);
    _navigator = new Navigator(_pages, *_routeObserver, this);
    _notices = new Notices(_central);
    _context.attachWindow(this);
    // Modal dialogs over a page count as routes for the observer.
    qApp->installEventFilter(this);
    new WheelRouter(this);
    // Connected before the application's theme binder, so the old look can be grabbed before it changes.
    connect(&_context.theme(), &ThemeProvider::changed, this, &MainWindow::_fadeTheme);
    // The cache reports from data code, where no page is at hand; the window is the one place that shows it.
    connect(&_context.database().events(), &CacheEvents::offlineUnavailable, this,
            [this](const QString& text) { _notices->show(text, Notices::orange()); });
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // Dialogs still open go with the window, after the navigator and this destructor: their closing must reach
    // neither.
    for (NeumorphicDialogBase* dialog : findChildren<NeumorphicDialogBase*>())
        dialog->disconnect(this);
    _navigator->clear();
    _context.attachWindow(nullptr);
}

void MainWindow::startTask(QWidget* inside, QCoro::Task<> task) {
    for (QWidget* widget = inside; widget; widget = widget->parentWidget()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            window->context().tasks().start(std::move(task));
            return;
        }
    }
    // Dropping the task is fine: it finishes and frees itself.
}

void MainWindow::setCloseOutcomeMilliseconds(int ms) {
    closeOutcomeMs = ms;
}
int MainWindow::closeOutcomeMilliseconds() {
    return closeOutcomeMs;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing under a write would leave its user not knowing whether it was stored: the close waits for it.
    if (!_closeAllowed && (_closingNote || ApiClient::writesInFlight() > 0)) {
        event->ignore();
        if (!_closingNote)
            _putOffClose();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void MainWindow::_putOffClose() {
    _unconfirmedBefore = ApiClient::writesUnconfirmed();
    _quiet.invalidate();
    _closingNote = ClosingNote::open(this);
    if (!_writesWatch) {
        _writesWatch = new QTimer(this);
        _writesWatch->setInterval(50);
        connect(_writesWatch, &QTimer::timeout, this, &MainWindow::_watchWrites);
    }
    _writesWatch->start();
}

void MainWindow::_watchWrites() {
    if (ApiClient::writesInFlight() > 0) {
        // A save of several writes (a record, then its links) is one wait.
        if (_quiet.isValid() && _closingNote)
            _closingNote->showSaving();
        _quiet.invalidate();
        return;
    }
    if (!_quiet.isValid()) {
        _quiet.start();
        if (_closingNote)
            _closingNote->showEnded(ApiClient::writesUnconfirmed() == _unconfirmedBefore);
    }
    if (_quiet.elapsed() < closeOutcomeMs)
        return;
    _writesWatch->stop();
    _closeAllowed = true;
    close();
}

void MainWindow::setThemeFadeMilliseconds(int ms) {
    fadeMs = ms;
}
int MainWindow::themeFadeMilliseconds() {
    return fadeMs;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The back button reaches the widget under the pointer first, and most of ours take every press: seen here.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && widget && widget->window() == this &&
            !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
            !NeumorphicDialogBase::openIn(this)) {
            if (event->type() == QEvent::MouseButtonPress)
                _navigator->back();
            return true;
        }
    }
    // Alt+Left is seen before the focused widget: a scroll area takes Left with any modifier, and no field has a
    // use for Alt+Left, so the field's text, cursor and focus stay as they are.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier && widget && widget->window() == this &&
            !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
            !NeumorphicDialogBase::openIn(this)) {
            if (!key->isAutoRepeat())
                _navigator->back();
            return true;
        }
    }
    if (event->type() == QEvent::Show) {
        auto* dialog = qobject_cast<NeumorphicDialogBase*>(watched);
        if (dialog && !dialog->property(watchedProperty).toBool() && dialog->parentWidget() &&
            dialog->parentWidget()->window() == this) {
            dialog->setProperty(watchedProperty, true);
            connect(dialog, &NeumorphicDialogBase::closed, this,
                    [this] { _routeObserver->notifyUncovered(_navigator->currentPage()); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Reached only when no widget of the page took the key (Alt+Left is taken earlier, in eventFilter).
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (escape && !NeumorphicDialogBase::openIn(this) && _navigator->back()) {
        event->accept();
        return;
    }
    // Return presses the button that has the focus, as Space does (a dialog does the same for its own).
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (auto* button = qobject_cast<QAbstractButton*>(focusWidget()); enter && button && button->isEnabled()) {
        event->accept();
        if (!event->isAutoRepeat())
            button->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::_fadeTheme() {
    if (fadeMs <= 0 || !NeumorphicAnimations::enabled() || !isVisible() || _central->size().isEmpty())
        return;
    // The old look, laid over the window and faded out while the new theme shows beneath it.
    auto* snapshot = new QLabel(_central);
    snapshot->setPixmap(_central->grab());
    snapshot->setGeometry(_central->rect());
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(effect);
    snapshot->show();
    snapshot->raise();
    auto* animation = new QPropertyAnimation(effect, "opacity", snapshot);
    animation->setDuration(fadeMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    animation->start();
}
