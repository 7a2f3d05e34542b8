#include "presentation/pages/shell/top_menu_bar.h"

#include "core/providers/theme_provider.h"
#include "core/services/settings_service.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

void paintMenuIcon(QPainter& painter, const QRectF& rect, const MenuEntry& entry, const QColor& color,
                   const std::optional<QColor>& badgeDisc) {
    MaterialIcons::paint(painter, rect, entry.icon, color, int(rect.height()));
    if (!entry.badge)
        return;
    // The badge of the planning boards: 16 px, centred across, 6 px below the calendar's top edge.
    const double side = rect.height() * 16.0 / 24.0;
    const QRectF badge(rect.center().x() - side / 2, rect.top() + rect.height() * 6.0 / 24.0, side, side);
    if (badgeDisc) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(*badgeDisc);
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        painter.restore();
    }
    MaterialIcons::paint(painter, badge, *entry.badge, color, int(side));
}

namespace {
// The row's own margin at either end.
constexpr int rowEdge = 8;

// Sideways scrolling without a scroll bar; the wheel's vertical turns move the row across.
class SidewaysScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

class VerticalDivider : public QWidget {
public:
    explicit VerticalDivider(QWidget* parent) : QWidget(parent) {
        setFixedSize(2, 40);
        setObjectName(QStringLiteral("menuDivider"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        SoftShadowStyle style;
        style.depth = -1;
        style.color = NeumorphicConstants::getInputColor();
        style.lightShadow = NeumorphicConstants::getShadowLightColorInset();
        style.radius = 1;
        SoftShadowPainter::paint(p, QRectF(rect()), style);
    }
};

class PopupItem : public QAbstractButton {
public:
    PopupItem(const MenuEntry& entry, QWidget* parent) : QAbstractButton(parent), _entry(entry) {
        setText(entry.label);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
    }
    const MenuEntry& entry() const { return _entry; }
    QSize sizeHint() const override {
        QFont f = font();
        f.setPixelSize(14);
        return {QFontMetrics(f).horizontalAdvance(text()) + 24 + 20 + 32, 40};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = _entry.destination == MenuDestination::logout ? TopMenuBar::logoutColor
                                                                           : NeumorphicConstants::getTextColor();
        if (underMouse()) {
            QColor hover = color;
            hover.setAlphaF(0.08);
            p.fillRect(rect(), hover);
        }
        paintMenuIcon(p, QRectF(16, (height() - 20) / 2.0, 20, 20), _entry, color, std::nullopt);
        QFont f = font();
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(color);
        p.drawText(QRectF(16 + 20 + 12, 0, width() - 60, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    MenuEntry _entry;
};

class PopupDivider : public QWidget {
public:
    explicit PopupDivider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(9);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor line = NeumorphicConstants::getSubtitleColor();
        line.setAlphaF(0.25);
        p.fillRect(QRectF(8, height() / 2.0, width() - 16, 1), line);
    }
};
} // namespace

// ---- HoverToolbarButton ----

HoverToolbarButton::HoverToolbarButton(const MenuEntry& entry, QWidget* parent)
    : QAbstractButton(parent), _entry(entry) {
    setText(entry.label);
    setCursor(Qt::PointingHandCursor);
    setToolTip(entry.label);
}

void HoverToolbarButton::setSelected(bool selected) {
    if (_isSelected == selected)
        return;
    _isSelected = selected;
    update();
}

QColor HoverToolbarButton::contentColor() const {
    if (_fixedColor)
        return *_fixedColor;
    return _isSelected ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor();
}

QSize HoverToolbarButton::sizeHint() const {
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(true);
    const int advance = QFontMetrics(f).horizontalAdvance(text());
    return {qBound(64, advance + 20, 120), 58};
}

void HoverToolbarButton::enterEvent(QEnterEvent* event) {
    _isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverToolbarButton::leaveEvent(QEvent* event) {
    _isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    SoftShadowStyle style;
    style.depth = depth();
    style.intensity = intensity();
    style.color = NeumorphicConstants::getToolbarColor();
    style.lightShadow = NeumorphicConstants::getShadowLightColor();
    style.radius = 8;
    const QRectF surface = QRectF(rect()).adjusted(3, 3, -3, -3);
    SoftShadowPainter::paint(p, surface, style);

    const QColor color = contentColor();
    const QRectF icon(width() / 2.0 - 12, surface.top() + 6, 24, 24);
    paintMenuIcon(p, icon, _entry, color, std::nullopt);
    QFont f = font();
    f.setPixelSize(12);
    f.setBold(_isSelected);
    p.setFont(f);
    p.setPen(color);
    const QRectF label(surface.left() + 4, icon.bottom() + 2, surface.width() - 8, 18);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(label.width())));
}

// ---- GroupMenuPopup ----

GroupMenuPopup::GroupMenuPopup(const QList<MenuEntry>& entries, QWidget* parent) : QWidget(parent, Qt::Popup) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    for (const MenuEntry& e : entries) {
        if (e.isDivider()) {
            auto* divider = new PopupDivider(this);
            _rows << divider;
            layout->addWidget(divider);
            continue;
        }
        auto* item = new PopupItem(e, this);
        const QString value = e.value;
        connect(item, &QAbstractButton::clicked, this, [this, value] {
            close();
            emit chosen(value);
        });
        _rows << item;
        layout->addWidget(item);
    }
    setMinimumWidth(220);
}

QStringList GroupMenuPopup::shownItems() const {
    QStringList out;
    for (QWidget* row : _rows)
        if (auto* item = dynamic_cast<PopupItem*>(row))
            out << item->text();
        else
            out << QStringLiteral("—");
    return out;
}

QAbstractButton* GroupMenuPopup::item(const QString& label) const {
    for (QWidget* row : _rows)
        if (auto* item = dynamic_cast<PopupItem*>(row); item && item->text() == label)
            return item;
    return nullptr;
}

void GroupMenuPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, NeumorphicConstants::getBaseColor());
    QColor edge = NeumorphicConstants::getSubtitleColor();
    edge.setAlphaF(0.2);
    p.setPen(edge);
    p.drawPath(path);
}

void GroupMenuPopup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TopMenuBar ----

TopMenuBar::TopMenuBar(AppContext& context, Employee employee, QWidget* parent)
    : QWidget(parent), _context(context), _employee(std::move(employee)) {
    setFixedHeight(barHeight);
    _scroll = new SidewaysScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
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
    layout->setContentsMargins(0, 2, 0, 6);
    layout->addWidget(_scroll);

    connect(&_context.theme(), &ThemeProvider::changed, this, [this] {
        update();
        for (QWidget* item : std::as_const(_items))
            item->update();
    });
    _rebuild();
    auto load = _loadMenuPreference();
}

TopMenuBar::~TopMenuBar() {
    if (_popup)
        _popup->deleteLater();
}

QCoro::Task<> TopMenuBar::_loadMenuPreference() {
    QPointer<TopMenuBar> self(this);
    QString type;
    try {
        auto read = SettingsService::getMenuType();
        type = co_await read;
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("Menu style unreadable: ") + QString::fromUtf8(error.what());
        co_return;
    }
    if (!self)
        co_return;
    self->_menuType = type;
    self->_rebuild();
    emit self->menuTypeLoaded();
}

QString TopMenuBar::currentPageType() const {
    if (_currentPageType)
        return *_currentPageType;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w))
            return page->routeName();
    return QStringLiteral("MainScaffold");
}

void TopMenuBar::setCurrentPageType(const QString& type) {
    _currentPageType = type;
    _updateSelection();
}

void TopMenuBar::_rebuild() {
    // Hidden at once: the old buttons would otherwise paint over the new row until the event loop deletes them.
    for (QWidget* item : std::as_const(_items)) {
        item->hide();
        item->deleteLater();
    }
    _items.clear();
    while (QLayoutItem* item = _rowLayout->takeAt(0))
        delete item;

    _rowLayout->addStretch(1);
    const QList<MenuEntry> entries = MenuModel::entries(MenuPlace::topMenuBar, _employee, _menuType);
    for (const MenuEntry& entry : entries) {
        QWidget* item = nullptr;
        switch (entry.kind) {
        case MenuEntry::Kind::divider:
            item = new VerticalDivider(_row);
            break;
        case MenuEntry::Kind::logoutButton: {
            _rowLayout->addSpacing(20);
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
            connect(button, &QAbstractButton::clicked, this, [this, entry] { _onEntryTapped(entry); });
            item = button;
            break;
        }
        }
        _items << item;
        _rowLayout->addWidget(item, 0, Qt::AlignVCenter);
        _rowLayout->addSpacing(6);
    }
    _rowLayout->addStretch(1);
    _updateSelection();
}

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
    margins.setLeft(rowEdge + width);
    if (margins != _rowLayout->contentsMargins())
        _rowLayout->setContentsMargins(margins);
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
    SoftShadowPainter::paint(p, QRectF(0, 0, width(), height() - 4), style);
}

void TopMenuBar::_onEntryTapped(const MenuEntry& entry) {
    const bool isPush = entry.destination == MenuDestination::newEngagement;
    if (!isPush && _isCurrent(entry))
        return;
    _navigate(entry.destination, isPush);
}

void TopMenuBar::_navigate(MenuDestination destination, bool isPush) {
    if (_isNavigating)
        return;
    _isNavigating = true;
    update();
    // After the current event: the tap's own handling ends before the bar's page goes away.
    QTimer::singleShot(0, this, [this, destination, isPush] {
        if (!_context.hasWindow()) {
            _isNavigating = false;
            return;
        }
        if (isPush) {
            auto pushed = _pushEditor(destination);
            return;
        }
        Page* page = MenuModel::makePage(_context, _employee, destination);
        MenuModel::replaceStack(_context.navigator(), page);
    });
}

QCoro::Task<> TopMenuBar::_pushEditor(MenuDestination destination) {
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
    const MenuEntry group = button->entry();
    auto* popup = new GroupMenuPopup(group.entries, this);
    _popup = popup;
    connect(popup, &GroupMenuPopup::chosen, this,
            [this, group](const QString& value) { _onGroupChoice(group, value); });
    popup->adjustSize();
    popup->move(button->mapToGlobal(QPoint(0, button->height())));
    popup->show();
}

void TopMenuBar::_onGroupChoice(const MenuEntry& group, const QString& value) {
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
    if (kind == MenuModel::LogoutKind::topMenuBar) {
        if (_isNavigating)
            return;
        _isNavigating = true;
    }
    QPointer<QObject> self(this);
    auto task = MenuModel::logout(_context, kind, self);
}
