/*
 * Seeds a company with its employees, opens the settings page for one of them, acts on it with
 * mouse and keyboard, and reads back its notices and painted pixels. The waits keep the event loop
 * running, because loading, dialogs and logins go on while the test waits. The checks inside these
 * helpers are QtTest macros: a failed one marks the test failed but returns only from the helper,
 * so a caller that must not go on has to check for that itself.
 */
#pragma once

#include "core/api/api_client.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/settings/appearance_section.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/engagement_colors_section.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/storage_drive_section.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/shell/menu_model.h"
#include "presentation/pages/shell/top_menu_bar.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "support/drive_login_browser.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpServer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

// How the settings page's tests drive it: its world, opening it for a user, tapping its tiles, choosing in its
// dialogs, and looking at what it paints.
namespace SettingsPageDriver {
using Json = nlohmann::ordered_json;

// The id also makes the phone number and the position, so rows with different ids differ in both:
// id 2 gives "333002" and 2.0.
inline Json employeeRow(int id, int company, int admin, int creator = 0, int active = 1) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", company},
            {"EM01_MOBILE_PHONE", "33300" + std::to_string(id)},
            {"EM01_ISACTIVE", active},
            {"EM01_ISADMIN", admin},
            {"EM01_NAME", "Nome"},
            {"EM01_SURNAME", "Cognome"},
            {"EM01_HIDDEN", 0},
            {"EM01_ISDELETED", 0},
            {"EM01_POSITION", double(id)},
            {"EM01_COMPANY_CREATOR", creator},
            {"EM01_IMG_EXT", ""}};
}

// Company 5 has employee 1 (admin and creator), employee 2 (admin) and employee 3 (no admin). With
// secondAdminActive 0, employee 1 is the only active admin left.
inline Json seed(int secondAdminActive = 1) {
    return {{"CM01",
             {{{"CM01_ID", 5},
               {"CM01_COMPANY_NAME", "Trasporti Rossi"},
               {"CM01_ISDELETED", 0},
               {"CM01_STORAGE_SERVICE", 1},
               {"CM01_GOOGLEDRIVE_ACTIVE", 1},
               {"CM01_GOOGLEDRIVE_ID", "root-1"},
               {"CM01_GOOGLEDRIVE_TOKEN", "token-1"}}}},
            {"EM01", {employeeRow(1, 5, 1, 1), employeeRow(2, 5, 1, 0, secondAdminActive), employeeRow(3, 5, 0)}}};
}

// Builds the user in memory and touches no store. To act as a seeded employee, the arguments must
// repeat that row: person(1, 5, true, true) matches the first row of seed().
inline Employee person(int id, int company, bool admin, bool creator = false) {
    Employee e;
    e.id = id;
    e.companyId = company;
    e.isAdmin = admin;
    e.isActive = true;
    e.companyCreator = creator;
    e.name = "Nome";
    e.surname = "Cognome";
    return e;
}

inline SettingsPage* open(PageTestContext& t, const Employee& who) {
    // The cast is not checked at run time, so it holds only while the factory makes a SettingsPage
    // here.
    auto* page = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, who));
    t.show(page);
    // Being loaded is not enough: a task still running could change the page under the test's next
    // click. A time-out only warns, and the page is returned all the same.
    if (!waitUntil([&] { return page->isLoaded() && page->runningTasks() == 0; }, 30000))
        qWarning("the settings did not load");
    return page;
}

// Searches below the test window, so the dialog must be a descendant of it. A dialog that exists
// but is not yet visible keeps the wait going, since clicks on it would come too early.
template <class Dialog> Dialog* waitFor(PageTestContext& t) {
    Dialog* found = nullptr;
    waitUntil([&] { return (found = t.window->findChild<Dialog*>()) != nullptr && found->isVisible(); }, 30000);
    return found;
}

inline void tap(SettingsPage* page, const QString& title) {
    // An unknown title fails here with the title as its message, before the null tile would be
    // clicked.
    QVERIFY2(page->tile(title), qPrintable(title));
    QTest::mouseClick(page->tile(title), Qt::LeftButton);
}

// Picks the storage in the drop-down list with the keyboard, as a user does.
inline void chooseStorage(SettingsPage* page, const QString& name) {
    QComboBox* box = page->storage()->storageBox();
    // findText gives -1 for a name that is not in the list.
    const int wanted = box->findText(name);
    QVERIFY(wanted >= 0);
    box->setFocus();
    while (box->currentIndex() != wanted) {
        // A key press that leaves the index where it was would repeat for ever, so it fails the
        // test instead. From index 0 to 2 the loop presses Down twice.
        const int before = box->currentIndex();
        QTest::keyClick(box, wanted < before ? Qt::Key_Up : Qt::Key_Down);
        QVERIFY(box->currentIndex() != before);
    }
}

inline QString lastNotice(PageTestContext& t) {
    const auto texts = t.notices().historyTexts();
    // An empty history gives an empty string, because last() must not be called on an empty list.
    return texts.isEmpty() ? QString() : texts.last();
}

// Picks the colour in the dialog the tile opened.
inline void pickColor(PageTestContext& t, SettingsPage* page, const QString& title, const QColor& color) {
    tap(page, title);
    auto* dialog = waitFor<NeumorphicColorPickerDialog>(t);
    QVERIFY(dialog);
    // The colour is handed straight to the dialog, so the picker's own controls are not exercised.
    dialog->closeWith(color);
    // The dialog is looked up again at each poll instead of through the pointer above, which would
    // dangle once the dialog is deleted. Gone and hidden both count as closed.
    QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<NeumorphicColorPickerDialog*>() ||
                                 !t.window->findChild<NeumorphicColorPickerDialog*>()->isVisible(),
                             30000);
    // Lets events still queued after the closing reach the page before the caller looks at it.
    QCoreApplication::processEvents();
}
// Compares red, green and blue separately and ignores alpha. The tolerance is inclusive: with 3, a
// channel of 100 matches 103 but not 104.
inline bool near(QRgb a, QRgb b, int tolerance = 3) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Every opaque pixel of a label's pixmap has this colour (give or take the scaling of the icon): an icon drawn in
// it.
inline bool drawnIn(const QLabel* label, const QColor& color) {
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Smoothed edges are partly transparent and may not carry the exact colour, so only
            // pixels with alpha 250 or more are judged.
            if (qAlpha(pixel) < 250)
                continue;
            ++opaque;
            if (!near(pixel, color.rgb(), 10))
                return false;
        }
    // An empty or wholly transparent pixmap has no pixel to contradict the colour, yet must not
    // pass as drawn.
    return opaque > 0;
}

// Counts exact matches, alpha included and without the tolerance of near(), so smoothed edge
// pixels are left out.
inline int pixelsOf(const QImage& image, const QColor& color) {
    // One known format gives pixel values that compare directly with rgba().
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            count += argb.pixel(x, y) == color.rgba() ? 1 : 0;
    return count;
}

// One line about a widget, such as "QLabel 'Tema' 10,20 80x16": class, text, position in its
// parent, size. The text stays empty for a widget that is not a label.
inline QString describe(const QWidget* widget) {
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(widget))
        text = label->text();
    return QStringLiteral("%1 '%2' %3,%4 %5x%6")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text)
        .arg(widget->x())
        .arg(widget->y())
        .arg(widget->width())
        .arg(widget->height());
}

// The frame's top menu bar, in the toolbar colour of `theme` beside its buttons, its entries in the theme's text
// colour (the current page's in the accent).
inline void checkTopMenuBar(Page* page, const ThemeData& theme) {
    auto* scaffold = page->findChild<MainScaffold*>();
    QVERIFY(scaffold);
    auto* bar = qobject_cast<TopMenuBar*>(scaffold->topMenuBar());
    QVERIFY(bar);
    const QImage image = bar->grab().toImage();
    // The point sampled, 12 pixels from the left at half height, must stay clear of the buttons,
    // or a button's colour would be compared with the toolbar's.
    const QRgb beside = image.pixel(12, TopMenuBar::barHeight / 2);
    const QColor toolbar = NeumorphicConstants::getToolbarColor(theme);
    QVERIFY2(near(beside, toolbar.rgb()), qPrintable(QColor(beside).name() + " for " + toolbar.name()));
    for (HoverToolbarButton* button : bar->buttons()) {
        // The log-out button is exempt from the text colour rule checked below.
        if (button->entry().kind == MenuEntry::Kind::logoutButton)
            continue;
        QCOMPARE(button->contentColor(),
                 button->isSelected() ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor(theme));
    }
}

// A settings page whose reconnection logs in to the fake drive through a browser that follows every redirect, or
// that never comes back (the login then waits for its time-out or the user).
class DriveSettingsPage : public SettingsPage {
public:
    // The default of five seconds is well below the 30-second waits used here, so a login that
    // runs into its time-out ends before they do.
    DriveSettingsPage(AppContext& context, Employee employee, FakeDriveServer& drive, bool browserReturns = true,
                      std::chrono::milliseconds loginTimeout = std::chrono::seconds(5))
        : SettingsPage(context, std::move(employee)), browser(drive, browserReturns), _loginTimeout(loginTimeout) {}
    DriveLoginBrowser browser;

protected:
    // Replaces the service the base page would make. A call from the SettingsPage constructor
    // would not reach this override, as the derived part does not exist yet at that point.
    std::unique_ptr<GoogleDriveService> _makeDriveService() override { return browser.driveService(_loginTimeout); }

private:
    std::chrono::milliseconds _loginTimeout;
};

// Shows the page, presses "Ricollega o Cambia Account" and confirms: the drive login starts.
inline void startReconnection(PageTestContext& t, DriveSettingsPage* page) {
    // Takes a page that is built but not yet shown, unlike open(), which makes its own.
    t.show(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->isLoaded() && page->runningTasks() == 0, 30000);
    QTest::mouseClick(page->storage()->reconnectButton(), Qt::LeftButton);
    auto* ask = waitFor<NeumorphicConfirmAlert>(t);
    QVERIFY(ask);
    // Returns right after the click, without waiting for the login's outcome; the test has to wait
    // for that itself.
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
}

} // namespace SettingsPageDriver
