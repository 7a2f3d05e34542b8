#pragma once

#include "data/models/employee.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class AppContext;
class NeumorphicButton;
class NeumorphicContainer;
class OfflineBanner;
class QLabel;
class QToolButton;
class SideDrawer;
class TopMenuBar;

// The frame of every page after login. A page builds its body and hands it to a scaffold that fills the page:
//
//     auto* scaffold = new MainScaffold(context(), _employee, body, "Calendari", Icons::calendar_today, this);
//     scaffold->setActions({refreshButton});          // narrow layout only
//     scaffold->setFloatingActionButton(addButton);   // both layouts
//     scaffold->setEndDrawer(filterDrawer);           // both layouts, from the right edge
//     auto* layout = new QVBoxLayout(this);
//     layout->setContentsMargins(0, 0, 0, 0);
//     layout->addWidget(scaffold);
//
// At 700 px or more (fractions count) the top menu bar lies over the top edge and the body starts 75 px down; below
// 700 px an app bar of 56 px shows the page's icon, title and actions and a button that opens the navigation
// drawer from the left. The body is one widget for the frame's whole life: crossing 700 px moves it, never builds
// it again, so typed text and scroll positions stay. While the app is offline the offline badge lies in the
// bottom-left corner, on a strip of its own height under the body (it covers nothing of the page); a tap on it
// clears the logical offline flag only.
//
// In the wide layout a round back control sits at the left end of the top menu bar whenever the frame's page has a
// page below it on the Navigator; it is the user's back (Navigator::back). The narrow layout keeps the page's own
// back action.
//
// The top menu bar and the navigation drawer are made by the menus (setMenus); until they are set, empty bars.
class MainScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr double wideBreakpoint = 700;
    static constexpr int topOffset = 75;
    static constexpr int appBarHeight = 56;

    // Makes the top menu bar or the drawer's content for the logged-in operator; the scaffold owns the result.
    using MenuMaker = std::function<QWidget*(AppContext& context, const Employee& employee, QWidget* parent)>;
    struct Menus {
        MenuMaker topMenuBar;
        MenuMaker drawer;
    };
    static void setMenus(Menus menus);

    MainScaffold(AppContext& context, Employee employee, QWidget* body, QString title, IconData icon,
                 QWidget* parent = nullptr);
    ~MainScaffold() override;

    static bool isWideWidth(double availableWidth) { return availableWidth >= wideBreakpoint; }
    bool isWide() const { return _wide; }

    void setActions(const QList<QWidget*>& actions);
    void setFloatingActionButton(QWidget* button);
    void setEndDrawer(QWidget* drawer);

    const Employee& employee() const { return _employee; }
    QWidget* body() const { return _body; }
    QString title() const { return _title; }
    // A page that comes to show something else (a new record, once stored, is edited) names it anew.
    void setTitle(const QString& title);
    QWidget* topMenuBar() const { return _topMenuBar; }
    NeumorphicButton* backButton() const { return _backButton; }
    // The narrow frame's back control, beside the menu button: shown over another page when the page's own actions
    // have no back.
    NeumorphicButton* narrowBackButton() const { return _narrowBackButton; }
    // Marks a page's own action as its way back, so that the narrow frame adds none.
    static void markAsBackAction(QWidget* action);
    QWidget* appBar() const;
    QToolButton* drawerButton() const { return _drawerButton; }
    QLabel* titleLabel() const { return _titleLabel; }
    QWidget* floatingActionButton() const { return _fab; }
    OfflineBanner* offlineBanner() const { return _banner; }
    bool isOffline() const { return _offline; }

    void openDrawer();
    void openEndDrawer();
    void closeDrawers();
    bool isDrawerOpen() const;
    bool isEndDrawerOpen() const;
    SideDrawer* drawer() const { return _drawer; }
    SideDrawer* endDrawer() const { return _endDrawer; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Tab goes as one reads: the back control and the bar's entries (or the app bar's), the body, the floating
    // button, the offline badge, each part in its own Tab order; an open drawer holds Tab as a dialog does.
    bool focusNextPrevChild(bool next) override;

private:
    void _setOffline(bool offline);
    void _handleBannerTap();
    void _relayout();
    void _applyTheme();
    // The page below ours on the Navigator exists.
    bool _hasPageBelow() const;

    AppContext& _context;
    Employee _employee;
    QWidget* _body;
    QString _title;
    IconData _icon;
    bool _wide = true;
    bool _offline = false;
    QWidget* _topMenuBar = nullptr;
    // The same bar when it is the menus' top menu bar (not an empty one), told where its entries start.
    TopMenuBar* _menuBar = nullptr;
    NeumorphicButton* _backButton = nullptr;
    NeumorphicButton* _narrowBackButton = nullptr;
    NeumorphicContainer* _appBar = nullptr;
    QToolButton* _drawerButton = nullptr;
    QLabel* _iconLabel = nullptr;
    QLabel* _titleLabel = nullptr;
    QWidget* _actionsBox = nullptr;
    QPointer<QWidget> _fab;
    SideDrawer* _drawer = nullptr;
    SideDrawer* _endDrawer = nullptr;
    OfflineBanner* _banner = nullptr;
};
