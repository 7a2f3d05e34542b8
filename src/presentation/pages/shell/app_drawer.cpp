/*
 * Builds the side menu: a header with the company and the user above a scrolling list of rows and
 * collapsible groups. Each opening resets the state, shows the header and menu with defaults, and
 * starts two independent reads, one for the company and one for the menu style; each rebuilds its
 * own part when it arrives. The generation counter ties a read to the opening that started it, so
 * a late result cannot overwrite a newer one. Clicks on plain rows go through _onRow() to a page,
 * the editor or the logout, while group rows only open and close.
 */
#include "presentation/pages/shell/app_drawer.h"

#include "core/api/api_client.h"
#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/task_group.h"
#include "core/utils/visible_text.h"
#include "data/repositories/company_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/vertical_scroll_area.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// A one-line label that cuts its text with an ellipsis at whatever width the header gives it.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        // The ignored width hint stops a long name from widening the header; the layout decides
        // the width and the text is cut to it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(20);
    }
    void setFullText(const QString& text) {
        // The whole text is kept apart because setText() holds only the cut version; a label that
        // grows again could not recover the rest from it.
        _full = text;
        setToolTip(text);
        _elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        _elide();
    }
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        // The same text takes another width in another font, so the cut has to be measured again.
        if (event->type() == QEvent::FontChange)
            _elide();
    }

private:
    void _elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width())); }
    QString _full;
};

// These object names are how collect() recognises dividers and group containers; the widgets and
// the search must use the same constants.
const char* dividerName = "drawerDivider";
const char* groupChildrenName = "drawerGroupChildren";

class HorizontalDivider : public QWidget {
public:
    explicit HorizontalDivider(QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(dividerName));
        setFixedHeight(9);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor line = NeumorphicConstants::getSubtitleColor();
        line.setAlphaF(0.25);
        // The line is inset by 16 on both sides: a drawer 300 wide gets a line of 268 starting at
        // x = 16.
        p.fillRect(QRectF(16, height() / 2.0, width() - 32, 1), line);
    }
};

// The business icon on a grey box, while no logo address is set.
class LogoPlaceholder : public QWidget {
public:
    explicit LogoPlaceholder(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor grey(Qt::gray);
        grey.setAlphaF(0.2);
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        MaterialIcons::paint(p, QRectF(rect()), Icons::business, NeumorphicConstants::getIconColor(), 32);
    }
};

// The icon without the grey box, handed to the network image for an address whose picture does not
// load.
class LogoFallback : public QWidget {
public:
    explicit LogoFallback(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        MaterialIcons::paint(p, QRectF(rect()), Icons::business, NeumorphicConstants::getIconColor(), 32);
    }
};

// Writes the menu as a flat list of texts by walking the children in the order they were created.
// A group's container follows its row, so a group G holding one row C gives "G {", "C", "}".
// Closed groups are listed too, since visibility is not looked at.
void collect(QWidget* container, QStringList& out) {
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        if (auto* row = qobject_cast<DrawerRow*>(w)) {
            if (row->entry().kind == MenuEntry::Kind::group)
                out << row->text() + QStringLiteral(" {");
            else
                out << row->text();
        } else if (w->objectName() == QLatin1String(dividerName)) {
            out << QStringLiteral("—");
        } else if (w->objectName() == QLatin1String(groupChildrenName)) {
            collect(w, out);
            out << QStringLiteral("}");
        }
    }
}
} // namespace

// ---- AppDrawer ----

AppDrawer::AppDrawer(AppContext& context, Employee employee, QWidget* parent)
    : QWidget(parent), _context(context), _employee(std::move(employee)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _scroll = new VerticalScrollArea(this);
    layout->addWidget(_scroll, 1);
    // The header and the menu's rows are made when the drawer shows, the rows afresh each time: every page's frame
    // makes a drawer, and most are never opened.
    connect(&_context.theme(), &ThemeProvider::changed, this, [this] {
        // The header's labels hold their colours in palettes, so they must be set again; before
        // the first opening there is no header to refresh.
        if (_header)
            _buildHeader();
        update();
    });
}

void AppDrawer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The drawer opened: its state starts afresh and reads the company and the menu style again.
    ++_generation;
    _company.reset();
    _companyLogoUrl.reset();
    _menuType = QStringLiteral("standard");
    // Until the reads finish, the header shows "Menu" with the placeholder icon, and the list
    // follows the standard style.
    _buildHeader();
    _buildMenu();
    _context.tasks().start(_loadCompanyData());
    _context.tasks().start(_loadMenuPreference());
}

QCoro::Task<> AppDrawer::_loadCompanyData() {
    // The drawer can be destroyed during the wait, so after it the members are reached only
    // through this pointer.
    QPointer<AppDrawer> self(this);
    const int generation = _generation;
    // What the read needs is copied out before the wait, when the drawer is certain to exist.
    const int companyId = _employee.companyId;
    auto repos = _context.repositories();
    auto companies = repos.make<CompanyRepository>();
    auto read = companies.getCompanyById(companyId);
    auto settled = settle(std::move(read));
    const Settled<Company> company = co_await settled;
    if (!company.ok()) {
        qInfo().noquote() << QStringLiteral("Errore nel caricamento dei dati azienda per il drawer: ") +
                                 AppException::describe(company.failure);
        // The signal is sent after a failure as well, so a listener is not left waiting; the
        // header keeps its defaults.
        if (self)
            emit self->companyLoaded();
        co_return;
    }
    // If the drawer is opened again during the wait, the first read holds 1 while the counter is
    // at 2, and its result is dropped.
    if (!self || self->_generation != generation)
        co_return;
    self->_company = company.value;
    const Company& shown = *company.value;
    // Without an image extension no address is made, and the placeholder stays.
    if (shown.imageExtension && !shown.imageExtension->isEmpty())
        self->_companyLogoUrl =
            ApiClient::getImageUrl(QStringLiteral("companies/") + QString::number(shown.id), shown.imageExtension);
    self->_buildHeader();
    emit self->companyLoaded();
}

QCoro::Task<> AppDrawer::_loadMenuPreference() {
    QPointer<AppDrawer> self(this);
    const int generation = _generation;
    auto read = MenuModel::readMenuType();
    const std::optional<QString> type = co_await read;
    // With no stored preference the standard menu already on screen remains, and menuTypeLoaded()
    // is not sent.
    if (!type || !self || self->_generation != generation)
        co_return;
    self->_menuType = *type;
    // The rows are made anew, so a group opened in the meantime is closed again.
    self->_buildMenu();
    emit self->menuTypeLoaded();
}

// Creates the widgets on the first call only; later calls bring the logo, texts and colours up to
// date, which makes it usable for an opening, a loaded company and a theme change alike.
void AppDrawer::_buildHeader() {
    if (!_header) {
        auto* panel = new NeumorphicContainer(this);
        panel->setDepth(4);
        panel->setColor(PaletteColor::Input);
        panel->setShape(SoftShadowStyle::Shape::RoundRect, 0);
        panel->setPadding(16);
        _header = panel;
        auto* row = new QHBoxLayout(panel);
        row->setSpacing(12);
        _logoBox = new QWidget(panel);
        _logoBox->setFixedSize(56, 56);
        row->addWidget(_logoBox);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        _companyName = new ElidedLabel(panel);
        QFont nameFont = _companyName->font();
        nameFont.setPixelSize(16);
        nameFont.setBold(true);
        _companyName->setFont(nameFont);
        _userLabel = new ElidedLabel(panel);
        QFont userFont = _userLabel->font();
        userFont.setPixelSize(14);
        _userLabel->setFont(userFont);
        column->addStretch(1);
        column->addWidget(_companyName);
        column->addWidget(_userLabel);
        column->addStretch(1);
        row->addLayout(column, 1);
        // The scroll area has been in the layout since the constructor, so the header has to be
        // inserted before it.
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, _header);
    }

    // The logo: the picture while an address is set (the business icon when it cannot be loaded), else a grey box.
    const bool wantsImage = _companyLogoUrl.has_value();
    // An image whose address is unchanged is kept, so a theme change does not create it again.
    if (_logoImage && (!wantsImage || _logoImage->url() != *_companyLogoUrl)) {
        delete _logoImage;
        _logoImage = nullptr;
    }
    if (wantsImage && !_logoImage) {
        _logoImage = new NetworkImage(*_companyLogoUrl, _logoBox);
        _logoImage->setCornerRadius(10);
        _logoImage->setFallbackView(new LogoFallback);
        _logoImage->setGeometry(0, 0, 56, 56);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        _logoImage->show();
    }
    if (!wantsImage && !_logoPlaceholder) {
        _logoPlaceholder = new LogoPlaceholder(_logoBox);
        _logoPlaceholder->setGeometry(0, 0, 56, 56);
        _logoPlaceholder->show();
    } else if (wantsImage && _logoPlaceholder) {
        delete _logoPlaceholder;
        _logoPlaceholder = nullptr;
    }

    // A missing company, a missing name and an empty name all give "Menu".
    const QString name = _company && _company->companyName && !_company->companyName->isEmpty()
                             ? VisibleText::of(*_company->companyName)
                             : QStringLiteral("Menu");
    static_cast<ElidedLabel*>(_companyName)->setFullText(name);
    static_cast<ElidedLabel*>(_userLabel)
        ->setFullText(QStringLiteral("Utente: ") +
                      VisibleText::of(_employee.name.value_or(QString()) + QStringLiteral(" ") +
                                      _employee.surname.value_or(QString())));
    QPalette namePalette = _companyName->palette();
    namePalette.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    _companyName->setPalette(namePalette);
    QPalette userPalette = _userLabel->palette();
    userPalette.setColor(QPalette::WindowText, NeumorphicConstants::getSubtitleColor());
    _userLabel->setPalette(userPalette);
}

void AppDrawer::_buildMenu() {
    // Both lists point into the old widget tree, which setWidget() deletes below; they are emptied
    // first so that no stale pointer remains.
    _groups.clear();
    _rows.clear();
    _list = new BaseColorWidget;
    auto* layout = new QVBoxLayout(_list);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(0);
    const QList<MenuEntry> entries = MenuModel::entries(MenuPlace::drawer, _employee, _menuType);
    _addEntries(layout, entries, 0, _list);
    // Takes the height left over, so a short menu stays at the top.
    layout->addStretch(1);
    _scroll->setWidget(_list); // deletes the old list
}

// Adds a row for each entry and calls itself for a group's entries, 24 further in at each level:
// 0, 24, 48. The children go into a container of their own, so one setVisible() opens or closes
// the whole group.
void AppDrawer::_addEntries(QVBoxLayout* layout, const QList<MenuEntry>& entries, int indent, QWidget* parent) {
    for (const MenuEntry& entry : entries) {
        if (entry.isDivider()) {
            layout->addWidget(new HorizontalDivider(parent));
            continue;
        }
        auto* row = new DrawerRow(entry, indent, parent);
        _rows << row;
        layout->addWidget(row);
        if (entry.kind != MenuEntry::Kind::group) {
            // The entry is captured by value, because the list it comes from is gone by the time
            // the row is clicked.
            connect(row, &QAbstractButton::clicked, this, [this, entry] { _onRow(entry); });
            continue;
        }
        auto* children = new QWidget(parent);
        children->setObjectName(QString::fromLatin1(groupChildrenName));
        auto* childLayout = new QVBoxLayout(children);
        childLayout->setContentsMargins(0, 0, 0, 0);
        childLayout->setSpacing(0);
        _addEntries(childLayout, entry.entries, indent + 24, children);
        // Groups start closed, to match a new row that has not been expanded.
        children->setVisible(false);
        layout->addWidget(children);
        _groups << GroupRows{entry.group, row, children};
        const MenuGroup group = entry.group;
        // The row's state is read at the click, not when connecting, so the toggle stays right
        // after another group has closed this one.
        connect(row, &QAbstractButton::clicked, this,
                [this, group, row] { _setGroupExpanded(group, !row->isExpanded()); });
    }
}

void AppDrawer::_setGroupExpanded(MenuGroup group, bool expanded) {
    for (GroupRows& g : _groups) {
        if (g.group == group) {
            g.row->setExpanded(expanded);
            g.children->setVisible(expanded);
        } else if (expanded && group != MenuGroup::other && g.group != MenuGroup::other) {
            // "Anagrafiche" and "Calendari" are open one at a time.
            g.row->setExpanded(false);
            g.children->setVisible(false);
        }
    }
}

bool AppDrawer::_isExpanded(MenuGroup group) const {
    for (const GroupRows& g : _groups)
        if (g.group == group)
            return g.row->isExpanded();
    return false;
}

// Empty before the first opening, when the list has not been built.
QStringList AppDrawer::shownItems() const {
    QStringList out;
    if (_list)
        collect(_list, out);
    return out;
}

// Finds rows inside closed groups too, as _addEntries() records those of every level; with equal
// labels the first one added wins.
DrawerRow* AppDrawer::row(const QString& label) const {
    for (QWidget* w : _rows)
        if (auto* r = qobject_cast<DrawerRow*>(w); r && r->text() == label)
            return r;
    return nullptr;
}

void AppDrawer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), NeumorphicConstants::getBaseColor());
}

// The editor is pushed on top of the current page, whereas an ordinary destination replaces it.
void AppDrawer::_onRow(const MenuEntry& entry) {
    switch (entry.destination) {
    case MenuDestination::newEngagement:
        _pushEditor();
        return;
    case MenuDestination::logout:
        _performLogout();
        return;
    default:
        _navigateTo(entry.destination);
    }
}

// The scaffold is looked up among the ancestors rather than stored; without one the call does
// nothing.
void AppDrawer::_closeDrawer() {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* scaffold = qobject_cast<MainScaffold*>(w)) {
            scaffold->closeDrawers();
            return;
        }
}

void AppDrawer::_navigateTo(MenuDestination destination) {
    _closeDrawer();
    // Without a window there is no navigation, and the click ends with the drawer closed.
    if (!_context.hasWindow())
        return;
    MenuModel::replaceCurrent(_context.navigator(), _context, _employee, destination);
}

void AppDrawer::_pushEditor() {
    _closeDrawer();
    if (!_context.hasWindow())
        return;
    Page* page = MenuModel::makePage(_context, _employee, MenuDestination::newEngagement);
    auto pushed = _context.navigator().push(page);
}

void AppDrawer::_performLogout() {
    // The logout task can outlast the drawer; the guarded pointer becomes null when the drawer is
    // destroyed.
    QPointer<QObject> self(this);
    _context.tasks().start(MenuModel::logout(_context, MenuModel::LogoutKind::drawer, self));
}
