/*
 * Lays out the frame round a page's body in one of two forms chosen by width: a top menu bar, or
 * an app bar with a side drawer. The constructor builds the parts of both, and _relayout alone
 * decides which are shown and where. It runs again on a resize, a change of route, a change of the
 * offline state and a new floating button. The menus come from factories set through setMenus
 * before a frame is built. Drawers and the offline badge lie over the rest, so the order of the
 * raise() calls matters.
 */
#include "presentation/pages/shell/main_scaffold.h"

#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/pages/shell/offline_banner.h"
#include "presentation/pages/shell/side_drawer.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {
const char* backActionProperty = "_flottaxisBackAction";

MainScaffold::Menus& menus() {
    static MainScaffold::Menus m;
    return m;
}

// Until the menus are set: a plain bar in the toolbar colour.
QWidget* emptyBar(QWidget* parent, int height) {
    auto* bar = new NeumorphicContainer(parent);
    bar->setDepth(2);
    bar->setColor(PaletteColor::Toolbar);
    bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    bar->setShadowRoom(0);
    bar->setFixedHeight(height);
    return bar;
}
} // namespace

// The factories are read in the constructor only: a later call changes the frames built after it,
// not those already standing.
void MainScaffold::setMenus(Menus m) {
    menus() = std::move(m);
}

// The frame takes over the body, which must not be null.
MainScaffold::MainScaffold(AppContext& context, Employee employee, QWidget* body, QString title, IconData icon,
                           QWidget* parent)
    : QWidget(parent), _context(context), _employee(std::move(employee)), _body(body), _title(std::move(title)),
      _icon(icon) {
    _body->setParent(this);

    // Wide: the top menu bar over the body.
    _topMenuBar = menus().topMenuBar ? menus().topMenuBar(_context, _employee, this) : emptyBar(this, 60);
    _topMenuBar->setParent(this);
    // Null for the plain bar or a bar of another type; such a bar is not told to leave room for
    // the back control.
    _menuBar = qobject_cast<TopMenuBar*>(_topMenuBar);
    _backButton = new NeumorphicButton(Icons::arrow_back, QString(), this);
    _backButton->setObjectName(QStringLiteral("frameBack"));
    _backButton->setToolTip(QStringLiteral("Indietro"));
    _backButton->setShape(SoftShadowStyle::Shape::Circle);
    _backButton->setPadding(8, 8);
    _backButton->hide();
    connect(_backButton, &QAbstractButton::clicked, this, [this] {
        if (_context.hasWindow())
            _context.navigator().back();
    });
    // A change of route can put a page under this one or take it away, and with it the need for a
    // back control.
    if (_context.hasWindow())
        connect(&_context.navigator(), &Navigator::routeChanged, this, &MainScaffold::_relayout);

    // Narrow: the app bar and the navigation drawer.
    _appBar = new NeumorphicContainer(this);
    _appBar->setDepth(2);
    _appBar->setColor(PaletteColor::Toolbar);
    _appBar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
    _appBar->setShadowRoom(0);
    _appBar->setFixedHeight(appBarHeight);
    auto* row = new QHBoxLayout(_appBar);
    row->setContentsMargins(4, 0, 8, 0);
    row->setSpacing(0);
    _drawerButton = new QToolButton(_appBar);
    _drawerButton->setAutoRaise(true);
    _drawerButton->setFixedSize(48, 48);
    _drawerButton->setIconSize(QSize(24, 24));
    _drawerButton->setToolTip(QStringLiteral("Menu"));
    SoftShadowPainter::ringWhenFocused(_drawerButton, 8);
    connect(_drawerButton, &QToolButton::clicked, this, &MainScaffold::openDrawer);
    row->addWidget(_drawerButton);
    _narrowBackButton = new NeumorphicButton(Icons::arrow_back, QString(), _appBar);
    _narrowBackButton->setObjectName(QStringLiteral("frameBack"));
    _narrowBackButton->setToolTip(QStringLiteral("Indietro"));
    _narrowBackButton->setShape(SoftShadowStyle::Shape::Circle);
    _narrowBackButton->setPadding(6, 6);
    _narrowBackButton->hide();
    // Goes through the wide layout's button, hidden at that time: click() works on a hidden
    // button, so going back has a single handler.
    connect(_narrowBackButton, &QAbstractButton::clicked, _backButton, &QAbstractButton::click);
    row->addWidget(_narrowBackButton);
    row->addSpacing(8);
    _iconLabel = new QLabel(_appBar);
    _iconLabel->setFont(MaterialIcons::font(24));
    _iconLabel->setText(MaterialIcons::text(_icon));
    row->addWidget(_iconLabel);
    row->addSpacing(8);
    _titleLabel = new QLabel(_title, _appBar);
    QFont titleFont = _titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    _titleLabel->setFont(titleFont);
    row->addWidget(_titleLabel);
    row->addStretch(1);
    _actionsBox = new QWidget(_appBar);
    auto* actions = new QHBoxLayout(_actionsBox);
    actions->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_actionsBox);

    _drawer = new SideDrawer(SideDrawer::Edge::Left, this);
    if (menus().drawer)
        _drawer->setContent(menus().drawer(_context, _employee, nullptr));

    _banner = new OfflineBanner(this);
    connect(_banner, &OfflineBanner::tapped, this, &MainScaffold::_handleBannerTap);

    // The offline flag starts from the current state; the stream gives only changes.
    _offline = _context.connectivity().isOffline();
    connect(&_context.connectivity(), &ConnectivityService::offlineStream, this, &MainScaffold::_setOffline);
    connect(&_context.theme(), &ThemeProvider::changed, this, &MainScaffold::_applyTheme);
    // The menu icon and the label colours are set nowhere else, so this has to run once before the
    // first paint.
    _applyTheme();
    // Comes last because it touches the drawer, the bars and the banner made above.
    _relayout();
}

MainScaffold::~MainScaffold() = default;

bool MainScaffold::focusNextPrevChild(bool next) {
    // The window's Tab order follows the order the widgets were made in: the body before the bars, a bar's entries
    // made anew after the body. Here the parts go in the order they show.
    QList<QWidget*> parts;
    // An open drawer keeps Tab to itself. If both are open, the right one, looked at last, has it.
    for (SideDrawer* drawer : {_drawer, _endDrawer})
        if (drawer && drawer->isOpen())
            parts = {drawer};
    if (parts.isEmpty())
        parts = {_backButton, _topMenuBar, _appBar, _body, _fab.data(), _banner};
    QList<QWidget*> stops;
    QWidget* top = window();
    for (QWidget* part : std::as_const(parts)) {
        // Both bars are in the list; the one hidden at this width drops out here, as does a
        // floating button that was never set.
        if (!part || !part->isVisible())
            continue;
        // The focus chain is a ring, so the walk ends when it is back at the window. It is made
        // once for each part: the parts set the order, the chain only the order inside a part. A
        // widget with a focus proxy is passed over, because the focus would land on the proxy and
        // not on the stop listed.
        for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
            if ((w == part || part->isAncestorOf(w)) && w->isVisible() && w->isEnabled() &&
                (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                stops << w;
    }
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // With five stops, forward from 4 gives 5 % 5 = 0 and back from 0 gives 4 % 5 = 4. When the
    // focus is on none of them, Tab starts at the first and Shift+Tab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : stops.size() - 1) : (at + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

QWidget* MainScaffold::appBar() const {
    return _appBar;
}

void MainScaffold::setTitle(const QString& title) {
    _title = title;
    if (_titleLabel)
        _titleLabel->setText(title);
}

// Adds to the actions already there. They sit in the app bar, so the wide layout does not show
// them.
void MainScaffold::setActions(const QList<QWidget*>& list) {
    for (QWidget* action : list) {
        action->setParent(_actionsBox);
        _actionsBox->layout()->addWidget(action);
    }
}

// The frame owns the button; null removes the present one. The old button is deleted later, not at
// once, so that it may be the sender of the signal that led here.
void MainScaffold::setFloatingActionButton(QWidget* button) {
    if (_fab)
        _fab->deleteLater();
    _fab = button;
    if (button) {
        button->setParent(this);
        // A child added to a parent already on screen stays hidden until it is shown.
        button->show();
    }
    _relayout();
}

void MainScaffold::setEndDrawer(QWidget* drawer) {
    if (!_endDrawer)
        _endDrawer = new SideDrawer(SideDrawer::Edge::Right, this);
    _endDrawer->setContent(drawer);
}

void MainScaffold::openDrawer() {
    // The wide layout has the top menu bar instead, and _relayout closes this drawer when the
    // window grows wide.
    if (_wide)
        return;
    _drawer->open();
    // Raised after the drawer has opened, so that the offline badge stays on top of it.
    _banner->raise();
}

void MainScaffold::openEndDrawer() {
    if (!_endDrawer)
        return;
    _endDrawer->open();
    _banner->raise();
}

void MainScaffold::closeDrawers() {
    _drawer->close();
    if (_endDrawer)
        _endDrawer->close();
}

bool MainScaffold::isDrawerOpen() const {
    return _drawer->isOpen();
}
bool MainScaffold::isEndDrawerOpen() const {
    return _endDrawer && _endDrawer->isOpen();
}

void MainScaffold::_setOffline(bool offline) {
    _offline = offline;
    _relayout();
}

void MainScaffold::_handleBannerTap() {
    // The frame's own flag is left as it is: the badge goes when offlineStream reports the change.
    _context.connectivity().resetLogicalOffline();
}

void MainScaffold::resizeEvent(QResizeEvent*) {
    _relayout();
}

void MainScaffold::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Seen where no child covers the frame, such as the strip kept under the body while offline.
    p.fillRect(rect(), NeumorphicConstants::getBaseColor());
}

bool MainScaffold::_hasPageBelow() const {
    if (!_context.hasWindow())
        return false;
    // The nearest Page above the frame decides. Index 0 is the bottom of the stack and -1 means
    // not in it, so both count as having nothing below.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w))
            return _context.navigator().pages().indexOf(page) > 0;
    return false;
}

// Tells the narrow layout that the page brings its own way back, so the frame's is left out. It is
// read at the next _relayout; marking alone changes nothing on screen.
void MainScaffold::markAsBackAction(QWidget* action) {
    action->setProperty(backActionProperty, true);
}

void MainScaffold::_relayout() {
    const int w = width();
    // While offline the badge keeps a strip of its own under the body: over the body it would cover the last row's
    // labels (a board's day or operator), which could never be scrolled out from under it.
    const int h = height() - (_offline ? OfflineBanner::side : 0);
    _wide = isWideWidth(w);
    if (_wide) {
        // A drawer left open from the narrow layout would otherwise stay over the wide one.
        _drawer->close();
        _appBar->hide();
        // The body starts at the fixed topOffset, not at the bar's measured height; the bar is
        // raised over it, so a taller bar covers the body's top. qMax keeps the height from going
        // negative in a very low window.
        _body->setGeometry(0, topOffset, w, qMax(0, h - topOffset));
        const int barHeight = qMax(_topMenuBar->sizeHint().height(), _topMenuBar->minimumHeight());
        const bool back = _hasPageBelow();
        // A control 40 px wide stands from 8 to 48, and the bar is asked to keep 40 + 8 = 48 px
        // free.
        const QSize backSize = _backButton->sizeHint();
        // The bar's entries start after the control.
        if (_menuBar)
            _menuBar->setLeadingRoom(back ? backSize.width() + 8 : 0);
        _topMenuBar->setGeometry(0, 0, w, barHeight);
        _topMenuBar->show();
        _topMenuBar->raise();
        _backButton->setVisible(back);
        if (back) {
            // Centred in the bar less its last 4 px: a bar of 60 and a control of 40 give (60 - 4
            // - 40) / 2 = 8. A control too tall for that starts at 0.
            _backButton->setGeometry(QRect(QPoint(8, qMax(0, (barHeight - 4 - backSize.height()) / 2)), backSize));
            // Must follow the bar's raise(), or the bar would cover the control.
            _backButton->raise();
        }
        _narrowBackButton->hide();
    } else {
        _backButton->hide();
        bool ownBack = false;
        // isHidden() asks about the action itself. isVisible() would be false for each action
        // while the app bar round it is hidden, as it still is here when coming from the wide
        // layout.
        for (const QWidget* w : _actionsBox->findChildren<QWidget*>())
            ownBack = ownBack || (w->property(backActionProperty).toBool() && !w->isHidden());
        _narrowBackButton->setVisible(_hasPageBelow() && !ownBack);
        _topMenuBar->hide();
        _appBar->setGeometry(0, 0, w, appBarHeight);
        _appBar->show();
        _body->setGeometry(0, appBarHeight, w, qMax(0, h - appBarHeight));
    }
    _body->show();
    if (_fab) {
        // The size limits win over the hint: a hint of 40 with a fixed size of 56 gives 56.
        const QSize s = _fab->sizeHint().expandedTo(_fab->minimumSize()).boundedTo(_fab->maximumSize());
        // Keeps 16 px from the right and bottom edges: at width 400 a 56 px button starts at 328.
        // It is measured from height(), not h, so it does not move when the offline strip appears.
        _fab->setGeometry(w - 16 - s.width(), height() - 16 - s.height(), s.width(), s.height());
        _fab->raise();
    }
    // An open drawer spans the whole frame and has to be raised again over the bar and the buttons
    // raised above.
    for (SideDrawer* d : {_drawer, _endDrawer})
        if (d && d->isOpen()) {
            d->setGeometry(rect());
            d->raise();
        }
    _banner->setVisible(_offline);
    if (_offline)
        _banner->place();
}

// Icon and labels keep the colours they were given, so they are set anew at each change of theme;
// the background is read at each paint and needs only update().
void MainScaffold::_applyTheme() {
    const QColor text = NeumorphicConstants::getTextColor();
    _drawerButton->setIcon(MaterialIcons::icon(Icons::menu, text, 24));
    for (QLabel* label : {_iconLabel, _titleLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
    update();
}
