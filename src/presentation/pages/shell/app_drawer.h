#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "presentation/pages/shell/drawer_row.h"
#include "presentation/pages/shell/menu_model.h"

#include <QWidget>

#include <optional>

class AppContext;
class NetworkImage;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The menu of narrow windows, inside the frame's side drawer: a header with the company's logo and name and the
// operator's name, then the entries of the menu table as a scrolling list. Its state starts afresh each time the
// drawer opens (company and menu style read again, groups closed). An entry closes the drawer and replaces only
// the route on screen, or does nothing more when that route is the entry's page by name; the new engagement is
// pushed over the page. Its logout leaves the window title as it is. The header and the rows are made when it first
// shows (the rows again at each showing); until then the accessors below give none.
class AppDrawer : public QWidget {
    Q_OBJECT
public:
    AppDrawer(AppContext& context, Employee employee, QWidget* parent = nullptr);

    const Employee& employee() const { return _employee; }
    const std::optional<Company>& company() const { return _company; }
    const std::optional<QString>& companyLogoUrl() const { return _companyLogoUrl; }
    QString menuType() const { return _menuType; }
    bool isRegistryExpanded() const { return _isExpanded(MenuGroup::registry); }
    bool isCalendarExpanded() const { return _isExpanded(MenuGroup::calendar); }
    bool isOtherExpanded() const { return _isExpanded(MenuGroup::other); }

    // The rows as built: labels, "—" for a divider, a group's entries between "Label {" and "}".
    QStringList shownItems() const;
    DrawerRow* row(const QString& label) const;
    QLabel* companyNameLabel() const { return _companyName; }
    QLabel* userLabel() const { return _userLabel; }
    // The logo's picture while an address is set; none while the grey box shows.
    NetworkImage* logoImage() const { return _logoImage; }
    QWidget* logoPlaceholder() const { return _logoPlaceholder; }

signals:
    // The company read ended (read or failed) and the header was redrawn.
    void companyLoaded();
    void menuTypeLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _loadCompanyData();
    QCoro::Task<> _loadMenuPreference();
    void _buildHeader();
    void _buildMenu();
    void _addEntries(QVBoxLayout* layout, const QList<MenuEntry>& entries, int indent, QWidget* parent);
    void _setGroupExpanded(MenuGroup group, bool expanded);
    bool _isExpanded(MenuGroup group) const;
    void _onRow(const MenuEntry& entry);
    void _closeDrawer();
    void _navigateTo(MenuDestination destination);
    void _pushEditor();
    void _performLogout();

    AppContext& _context;
    Employee _employee;
    std::optional<Company> _company;
    std::optional<QString> _companyLogoUrl;
    QString _menuType = QStringLiteral("standard");
    int _generation = 0;

    QWidget* _header = nullptr;
    QWidget* _logoBox = nullptr;
    NetworkImage* _logoImage = nullptr;
    QWidget* _logoPlaceholder = nullptr;
    QLabel* _companyName = nullptr;
    QLabel* _userLabel = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _list = nullptr;
    struct GroupRows {
        MenuGroup group;
        DrawerRow* row;
        QWidget* children;
    };
    QList<GroupRows> _groups;
    QList<QWidget*> _rows;
};
