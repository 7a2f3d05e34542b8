/*
 * Builds a row of toolbar buttons from the menu table and carries out what they ask for.
 * _rebuild() runs once with the default menu style and again when the stored one has been read; it
 * fills _items and the gaps, which _fit() narrows when the bar is too small and _updateSelection()
 * marks against the current page. Taps on entries and choices from a group's popup meet in
 * _navigate(), which either pushes an editor or replaces the page stack. _isNavigating is shared
 * by navigation and the bar's own logout, so a second tap is dropped while one is under way.
 */
#include "presentation/pages/shell/top_menu_bar.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/pages/inset_rule.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

void paintMenuIcon(QPainter& painter, const QRectF& rect, const MenuEntry& entry, const QColor& color,
                   const std::optional<QColor>& badgeDisc) {
    // The order matters: icon first, then the disc that clears a patch of it, then the badge on
    // that patch.
    MaterialIcons::paint(painter, rect, entry.icon, color, int(rect.height()));
    if (!entry.badge)
        return;
    // The badge of the planning boards: 16 px, centred across, 6 px below the calendar's top edge.
    const double side = rect.height() * 16.0 / 24.0;
    // For a 24 px icon the badge is 16 px wide and high, 4 px in from the left and 6 px down, so
    // it ends 2 px above the bottom.
    const QRectF badge(rect.center().x() - side / 2, rect.top() + rect.height() * 6.0 / 24.0, side, side);
    if (badgeDisc) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(*badgeDisc);
        // One pixel smaller on each side than the badge's box, 14 px across for a 16 px badge.
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        painter.restore();
    }
    MaterialIcons::paint(painter, badge, *entry.badge, color, int(side));
}

namespace {
// The row's own margin at either end.
constexpr int rowEdge = 8;
// The gaps after each entry and before the logout, as drawn and where the bar is short of room.
constexpr int entryGap = 6;
constexpr int compactEntryGap = 0;
constexpr int logoutGap = 20;
constexpr int compactLogoutGap = 6;

// Sideways scrolling without a scroll bar; the wheel's vertical turns move the row across.
class SidewaysScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        // A sideways turn wins over a vertical one. A usual wheel notch of 120 moves the row 60
        // px, and the scroll bar clamps the value at both ends.
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

} // namespace

// ---- TopMenuBar ----

TopMenuBar::TopMenuBar(AppContext& context, Employee employee, QWidget* parent)
    : QWidget(parent), _context(context), _employee(std::move(employee)) {
    setFixedHeight(barHeight);
    _scroll = new SidewaysScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row grows to the view's width, which gives the stretches at its two ends room to centre
    // the entries.
    _scroll->setWidgetResizable(true);
    // Its entries take Tab, and the row follows the one that has it; the row itself is no stop.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _row = new QWidget;
    _rowLayout = new QHBoxLayout(_row);
    _rowLayout->setContentsMargins(rowEdge, 0, rowEdge, 0);
    _rowLayout->setSpacing(0);
    _scroll->setWidget(_row);
    // The bar paints its own surface, read at paint time; a filled row or viewport (setWidget turns the row's fill
    // on) would lay the palette's window colour over it, and keep an old one after a theme change.
    _scroll->viewport()->setAutoFillBackground(false);
    _row->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    // Of the bar's 72 px the row gets 64, from 2 to 66, inside the 68 px high surface that
    // paintEvent draws.
    layout->setContentsMargins(0, 2, 0, 6);
    layout->addWidget(_scroll);

    connect(&_context.theme(), &ThemeProvider::changed, this, [this] {
        update();
        for (QWidget* item : std::as_const(_items))
            item->update();
    });
    // The bar is usable at once in the default style; the stored preference arrives later and
    // rebuilds the row.
    _rebuild();
    _context.tasks().start(_loadMenuPreference());
}

TopMenuBar::~TopMenuBar() {
    // The popup may still be open when the bar goes. The pointer is null if it has already been
    // deleted.
    if (_popup)
        _popup->deleteLater();
}

QCoro::Task<> TopMenuBar::_loadMenuPreference() {
    // The bar can be destroyed while the read is awaited, so after co_await members are touched
    // only through this guarded pointer.
    QPointer<TopMenuBar> self(this);
    auto read = MenuModel::readMenuType();
    const std::optional<QString> type = co_await read;
    // A failed read leaves the row as the constructor built it, and menuTypeLoaded is not emitted.
    if (!type || !self)
        co_return;
    self->_menuType = *type;
    self->_rebuild();
    emit self->menuTypeLoaded();
}

QString TopMenuBar::currentPageType() const {
    if (_currentPageType)
        return *_currentPageType;
    // The nearest enclosing page wins. The walk is repeated on each call, so moving the bar to
    // another page is noticed.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w))
            return page->routeName();
    return QStringLiteral("MainScaffold");
}

void TopMenuBar::setCurrentPageType(const QString& type) {
    _currentPageType = type;
    _updateSelection();
}

// Throws the row away and builds it anew from the menu table, then fits and marks it. _items keeps
// the order of the layout, dividers included, since shownItems() and _rowWidth() read it.
void TopMenuBar::_rebuild() {
    // Hidden at once: the old buttons would otherwise paint over the new row until the event loop deletes them.
    for (QWidget* item : std::as_const(_items)) {
        item->hide();
        item->deleteLater();
    }
    // These lists point at spacers the layout owns, so they are emptied before the loop below
    // deletes the spacers. Deleting a widget's layout item leaves the widget itself alone.
    _items.clear();
    _gaps.clear();
    _logoutGap = nullptr;
    while (QLayoutItem* item = _rowLayout->takeAt(0))
        delete item;

    // With its twin after the loop this centres the entries when the bar is wider than the row.
    _rowLayout->addStretch(1);
    const QList<MenuEntry> entries = MenuModel::entries(MenuPlace::topMenuBar, _employee, _menuType);
    for (const MenuEntry& entry : entries) {
        QWidget* item = nullptr;
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            // Not a HoverToolbarButton, so the casts elsewhere skip it: it is never selected or
            // made compact and counts with its fixed 2 px.
            item = new InsetRule(-1, PaletteColor::Input, _row);
            item->setFixedSize(2, 40);
            item->setObjectName(QStringLiteral("menuDivider"));
            break;
        case MenuEntry::Kind::logoutButton: {
            // Comes on top of the gap after the previous entry: 6 + 20 = 26 px as drawn, 0 + 6 = 6
            // px when compact.
            _logoutGap = new QSpacerItem(logoutGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            _rowLayout->addSpacerItem(_logoutGap);
            auto* button = new HoverToolbarButton(entry, _row);
            button->setFixedContentColor(logoutColor);
            connect(button, &QAbstractButton::clicked, this, [this] { _logout(MenuModel::LogoutKind::topMenuBar); });
            item = button;
            break;
        }
        case MenuEntry::Kind::group: {
            auto* button = new HoverToolbarButton(entry, _row);
            connect(button, &QAbstractButton::clicked, this, [this, button] { _openGroup(button); });
            item = button;
            break;
        }
        case MenuEntry::Kind::entry: {
            auto* button = new HoverToolbarButton(entry, _row);
            // The entry is captured by value, because the list it comes from ends with this
            // method.
            connect(button, &QAbstractButton::clicked, this, [this, entry] { _onEntryTapped(entry); });
            item = button;
            break;
        }
        }
        _items << item;
        _rowLayout->addWidget(item, 0, Qt::AlignVCenter);
        auto* gap = new QSpacerItem(entryGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
        _gaps << gap;
        _rowLayout->addSpacerItem(gap);
    }
    _rowLayout->addStretch(1);
    // The new gaps have their full widths. With an old true left here, _fit() could see no change
    // and leave them wide.
    _compact = false;
    _fit();
    _updateSelection();
}

// Adds up what the row would need in either look without changing it. With five entries and a
// logout, margins and gaps alone take 16 + 36 + 20 = 72 px as drawn and 16 + 0 + 6 = 22 px when
// compact.
int TopMenuBar::_rowWidth(bool compact) const {
    const QMargins margins = _rowLayout->contentsMargins();
    int width = margins.left() + margins.right();
    for (QWidget* item : _items) {
        auto* button = qobject_cast<HoverToolbarButton*>(item);
        width += (button ? button->widthFor(compact) : item->width()) + (compact ? compactEntryGap : entryGap);
    }
    if (_logoutGap)
        width += compact ? compactLogoutGap : logoutGap;
    return width;
}

void TopMenuBar::_fit() {
    // Every entry in view from the narrowest wide window on, the back control's room included: closer and
    // narrower when the row as drawn is wider than the bar; past that the row scrolls sideways.
    // The row's area spans the bar (its view's own size may not have followed yet while the bar is hidden).
    const bool compact = _rowWidth(false) > width();
    if (compact == _compact)
        return;
    _compact = compact;
    for (QWidget* item : std::as_const(_items))
        if (auto* button = qobject_cast<HoverToolbarButton*>(item))
            button->setCompact(compact);
    for (QSpacerItem* gap : std::as_const(_gaps))
        gap->changeSize(compact ? compactEntryGap : entryGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    if (_logoutGap)
        _logoutGap->changeSize(compact ? compactLogoutGap : logoutGap, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // A layout does not notice changeSize() on its spacers until it is invalidated.
    _rowLayout->invalidate();
}

void TopMenuBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fit();
}

// An entry matches by its route name, a group when the current page is among its pages; dividers
// and the logout never match.
bool TopMenuBar::_isCurrent(const MenuEntry& entry) const {
    const QString current = currentPageType();
    switch (entry.kind) {
    case MenuEntry::Kind::entry:
        return MenuModel::routeName(entry.destination) == current;
    case MenuEntry::Kind::group:
        return MenuModel::groupPages(entry.group).contains(current);
    default:
        return false;
    }
}

void TopMenuBar::_updateSelection() {
    for (HoverToolbarButton* button : buttons())
        button->setSelected(_isCurrent(button->entry()));
}

void TopMenuBar::showEvent(QShowEvent* event) {
    // The constructor may run before the bar sits in its page, so the selection is worked out
    // again before it is seen.
    _updateSelection();
    QWidget::showEvent(event);
}

QStringList TopMenuBar::shownItems() const {
    QStringList out;
    for (QWidget* item : _items) {
        if (auto* button = qobject_cast<HoverToolbarButton*>(item))
            out << (button->entry().kind == MenuEntry::Kind::logoutButton ? QStringLiteral("[Logout]")
                                                                          : button->text());
        else
            out << QStringLiteral("|");
    }
    return out;
}

// Returns the first button with that label, or null when there is none.
HoverToolbarButton* TopMenuBar::button(const QString& label) const {
    for (HoverToolbarButton* b : buttons())
        if (b->text() == label)
            return b;
    return nullptr;
}

QList<HoverToolbarButton*> TopMenuBar::buttons() const {
    QList<HoverToolbarButton*> out;
    for (QWidget* item : _items)
        if (auto* button = qobject_cast<HoverToolbarButton*>(item))
            out << button;
    return out;
}

void TopMenuBar::setLeadingRoom(int width) {
    QMargins margins = _rowLayout->contentsMargins();
    // Set from rowEdge rather than added to the old margin, so repeated calls do not pile up: 48
    // gives 56, and 0 goes back to 8.
    margins.setLeft(rowEdge + width);
    if (margins != _rowLayout->contentsMargins()) {
        _rowLayout->setContentsMargins(margins);
        // The left margin is part of _rowWidth(), so more leading room can tip the row into the
        // compact look.
        _fit();
    }
}

QSize TopMenuBar::sizeHint() const {
    return {QWidget::sizeHint().width(), barHeight};
}

void TopMenuBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), NeumorphicConstants::getBaseColor());
    SoftShadowStyle style;
    style.depth = 2;
    style.color = NeumorphicConstants::getToolbarColor();
    style.lightShadow = NeumorphicConstants::getShadowLightColor();
    style.radius = 0;
    // The raised strip stops 4 px above the bottom, leaving room for its shadow on the base
    // colour.
    SoftShadowPainter::paint(p, QRectF(0, 0, width(), height() - 4), style);
}

void TopMenuBar::_onEntryTapped(const MenuEntry& entry) {
    const bool isPush = entry.destination == MenuDestination::newEngagement;
    // A new engagement opens on top of the page instead of replacing it, so the check for the
    // current page does not hold it back.
    if (!isPush && _isCurrent(entry))
        return;
    _navigate(entry.destination, isPush);
}

void TopMenuBar::_navigate(MenuDestination destination, bool isPush) {
    if (_isNavigating)
        return;
    // Set before the timer is started, so a second tap in between finds the flag and is dropped.
    _isNavigating = true;
    update();
    // After the current event: the tap's own handling ends before the bar's page goes away.
    QTimer::singleShot(0, this, [this, destination, isPush] {
        if (!_context.hasWindow()) {
            // Nothing was opened, so the bar has to accept taps again.
            _isNavigating = false;
            return;
        }
        if (isPush) {
            // The coroutine runs on after its returned task is dropped, and clears the flag itself
            // at the end.
            auto pushed = _pushEditor(destination);
            return;
        }
        Page* page = MenuModel::makePage(_context, _employee, destination);
        // The flag stays set here, as the bar goes away with the page being replaced.
        MenuModel::replaceStack(_context.navigator(), page);
    });
}

QCoro::Task<> TopMenuBar::_pushEditor(MenuDestination destination) {
    // The bar may be gone by the time the editor closes, and the flag with it.
    QPointer<TopMenuBar> self(this);
    Page* page = MenuModel::makePage(_context, _employee, destination);
    auto pushed = _context.navigator().push(page);
    co_await pushed;
    if (self)
        self->_isNavigating = false;
}

void TopMenuBar::_openGroup(HoverToolbarButton* button) {
    if (_popup)
        _popup->close();
    // A copy, since a rebuild can delete the button while its popup is still open.
    const MenuEntry group = button->entry();
    auto* popup = new GroupMenuPopup(group.entries, this);
    _popup = popup;
    connect(popup, &GroupMenuPopup::chosen, this,
            [this, group](const QString& value) { _onGroupChoice(group, value); });
    popup->openBelow(button);
}

void TopMenuBar::_onGroupChoice(const MenuEntry& group, const QString& value) {
    // Logout is checked first because it leads to no page. A value that matches no entry does
    // nothing.
    if (value == QStringLiteral("logout")) {
        _logout(MenuModel::LogoutKind::quickMenu);
        return;
    }
    for (const MenuEntry& e : group.entries)
        if (!e.isDivider() && e.value == value) {
            _navigate(e.destination, false);
            return;
        }
}

void TopMenuBar::_logout(MenuModel::LogoutKind kind) {
    // Only the bar's own logout button takes part in the busy flag; a logout chosen from a group's
    // popup neither checks nor sets it.
    if (kind == MenuModel::LogoutKind::topMenuBar) {
        if (_isNavigating)
            return;
        _isNavigating = true;
    }
    // The pointer turns null if the bar is deleted while the logout task is still running.
    QPointer<QObject> self(this);
    _context.tasks().start(MenuModel::logout(_context, kind, self));
}
