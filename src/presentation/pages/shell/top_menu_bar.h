#pragma once

#include "data/models/employee.h"
#include "presentation/pages/shell/group_menu_popup.h"
#include "presentation/pages/shell/hover_toolbar_button.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
class QHBoxLayout;
class QPainter;
class QScrollArea;
class QSpacerItem;

// A menu entry's icon in `rect`; the planning boards' is a calendar with a badge 6/24 of its height below its top,
// on a disc when one is given.
void paintMenuIcon(QPainter& painter, const QRectF& rect, const MenuEntry& entry, const QColor& color,
                   const std::optional<QColor>& badgeDisc);

// The menu of wide windows: one raised strip of toolbar buttons across the top of the page, drawn from the menu
// table. The entry of the page on screen (and its group button) shows accented and pressed in, and tapping it
// does nothing. Every navigation waits until the current event is handled; a busy flag drops taps meanwhile. The
// flag stays set while a pushed engagement editor is open and clears when it closes; every other navigation
// replaces the stack and with it the bar. It is the tab list of its entries.
class TopMenuBar : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static inline const QColor logoutColor = QColor(0xEA, 0x28, 0x28);
    static constexpr int barHeight = 72;

    TopMenuBar(AppContext& context, Employee employee, QWidget* parent = nullptr);
    ~TopMenuBar() override;

    const Employee& employee() const { return _employee; }
    bool isNavigating() const { return _isNavigating; }
    QString menuType() const { return _menuType; }
    // The class name of the page the bar sits in ("MainScaffold" outside a page) unless set.
    QString currentPageType() const;
    void setCurrentPageType(const QString& type);

    // The row as shown: button labels, "|" for a divider, "[Logout]" for the logout button.
    QStringList shownItems() const;
    HoverToolbarButton* button(const QString& label) const;
    QList<HoverToolbarButton*> buttons() const;
    GroupMenuPopup* openPopup() const { return _popup; }
    QScrollArea* scrollArea() const { return _scroll; }
    // Room kept free before the first entry, for a control the frame lays over the bar's start.
    void setLeadingRoom(int width);
    // Whether the entries stand closer and narrower to fit the bar's width.
    bool isCompact() const { return _compact; }

    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }

signals:
    // The menu style was read and the row rebuilt.
    void menuTypeLoaded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> _loadMenuPreference();
    void _rebuild();
    void _updateSelection();
    bool _isCurrent(const MenuEntry& entry) const;
    void _onEntryTapped(const MenuEntry& entry);
    void _openGroup(HoverToolbarButton* button);
    void _onGroupChoice(const MenuEntry& group, const QString& value);
    void _navigate(MenuDestination destination, bool isPush);
    QCoro::Task<> _pushEditor(MenuDestination destination);
    void _logout(MenuModel::LogoutKind kind);
    // The row's width with its entries as wide and as far apart as in the given look.
    int _rowWidth(bool compact) const;
    void _fit();

    AppContext& _context;
    Employee _employee;
    bool _isNavigating = false;
    QString _menuType = QStringLiteral("standard");
    std::optional<QString> _currentPageType;
    QScrollArea* _scroll = nullptr;
    QWidget* _row = nullptr;
    QHBoxLayout* _rowLayout = nullptr;
    QList<QWidget*> _items;
    // The gaps of the row that narrow with it: after each entry, and before the logout.
    QList<QSpacerItem*> _gaps;
    QSpacerItem* _logoutGap = nullptr;
    bool _compact = false;
    QPointer<GroupMenuPopup> _popup;
};
