/*
 * Works the settings page's storage drop-down and reconnect button as a user would, then checks
 * what the page shows, which notices appeared and what the company's row at the test service
 * holds. A PageTestContext built in each test carries its service, connectivity, notices and
 * window. The plain cases open the page with open(); the login cases build a DriveSettingsPage
 * around a FakeDriveServer and begin with startReconnection(). Results that arrive through the
 * event loop are polled for up to 30 seconds, so a comparison without a wait demands a result that
 * is already there.
 */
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
#include "support/settings_page_driver.h"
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

using namespace SettingsPageDriver;

// The company's storage choice and its cloud drive: saved, reverted on failure, reconnected, the login's end said.
class TestSettingsStorageDrive : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. The accent colour is static,
    // so one left by an earlier row would otherwise still be in force.
    void init() { NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor(); }

    void storageChoiceIsSavedAndRevertedOnFailure() {
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(page->values().storageService, 1);
        QVERIFY(page->storage()->reconnectButton()->isVisibleTo(page));

        t.service.faults().failWith("PUT", "CM01_COMPANY", 500);
        chooseStorage(page, "Nessuno");
        // No wait stands before this check: the page shows the new choice before the save has
        // succeeded, which is why a refusal has to bring back the value, the box's text and the
        // button.
        QVERIFY(!page->storage()->reconnectButton()->isVisibleTo(page));
        QTRY_VERIFY_WITH_TIMEOUT(lastNotice(t).startsWith("Errore salvataggio impostazione: "), 30000);
        QCOMPARE(page->values().storageService, 1);
        QCOMPARE(page->storage()->storageBox()->currentText(), QString("Google Drive"));
        QVERIFY(page->storage()->reconnectButton()->isVisibleTo(page));

        t.service.faults().clear();
        chooseStorage(page, "Nessuno");
        QTRY_COMPARE_WITH_TIMEOUT(lastNotice(t), QString("Storage Drive impostato su Nessuno"), 30000);
        // Choosing no storage writes 0 to both the service and the active flag but leaves the
        // token, so switching the storage off does not lose the stored drive login.
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(row["CM01_STORAGE_SERVICE"].get<int>(), 0);
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 0);
        QCOMPARE(QString::fromStdString(row["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>()), QString("token-1"));
    }

    // Offline the company comes from the cache: the storage shows the company's stored choice and takes no choice
    // until the service is reached again.
    void offlineStorageShowsTheStoredChoice_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Google Drive") << 1 << "Google Drive";
        QTest::newRow("none") << 0 << "Nessuno";
    }
    void offlineStorageShowsTheStoredChoice() {
        QFETCH(int, storage);
        QFETCH(QString, shown);
        Json stored = seed();
        stored["CM01"][0]["CM01_STORAGE_SERVICE"] = storage;
        PageTestContext t(stored);
        // Read once online, which leaves the company in the cache.
        QCOMPARE(open(t, person(1, 5, true, true))->storage()->storageBox()->currentText(), shown);
        t.connectivity.service().setLogicalOffline(true);
        // Counted after the online opening, so an equal count after the second one proves that the
        // page was built without asking the service.
        const int before = t.service.requestCount();
        auto* page = open(t, person(1, 5, true, true));
        QCOMPARE(t.service.requestCount(), before);
        QComboBox* box = page->storage()->storageBox();
        QCOMPARE(page->values().storageService, storage);
        QCOMPARE(box->currentText(), shown);
        QVERIFY(!box->isEnabled());
        QVERIFY(!page->storage()->reconnectButton()->isEnabled());
        // Visibility and enabling follow different rules: the button is shown only for the stored
        // value 1, even offline, while being offline disables it in both rows.
        QCOMPARE(page->storage()->reconnectButton()->isVisibleTo(page), storage == 1);
        // Keys on the box change nothing.
        box->setFocus();
        // A key towards an end of the list would change nothing even on an enabled box, so the
        // direction depends on the stored choice: Up for 1, Down for 0.
        QTest::keyClick(box, storage == 1 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(box->currentText(), shown);
        QCOMPARE(page->runningTasks(), 0);

        t.connectivity.service().resetLogicalOffline();
        // The page is not opened again: the one already shown has to notice the returned
        // connection and free both controls.
        QTRY_VERIFY_WITH_TIMEOUT(box->isEnabled(), 30000);
        QVERIFY(page->storage()->reconnectButton()->isEnabled());
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    // Scrolling the page down to its end and back passes the drop-down under the pointer, also right after the user
    // chose its entry (it keeps the focus then): the company's storage must stay as it was, here and at the service.
    void scrollingPastTheStorageDriveSavesNothing_data() {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("passing by") << false;
        QTest::newRow("just chosen, focused") << true;
    }
    void scrollingPastTheStorageDriveSavesNothing() {
        QFETCH(bool, chosen);
        PageTestContext t(seed());
        auto* page = open(t, person(1, 5, true, true));
        QComboBox* box = page->storage()->storageBox();
        QCOMPARE(box->currentText(), QString("Google Drive"));
        // Its entry shows the drive's icon.
        QVERIFY(!box->itemIcon(box->findText("Google Drive")).pixmap(16, 16).isNull());
        if (chosen) {
            // The box keeps the focus after a choice.
            chooseStorage(page, "Google Drive");
            QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 30000);
        }
        // What the choice itself said and sent, if anything; the wheel must add nothing to either.
        const QStringList told = t.notices().historyTexts();
        const int sent = t.service.requestCount("CM01_COMPANY");
        QScrollBar* bar = nullptr;
        for (QWidget* w = box->parentWidget(); w && !bar; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w))
                bar = area->verticalScrollBar();
        QVERIFY(bar);
        // Sends the event to the box itself, as if the pointer rested on its centre. Qt passes a
        // wheel event on to the parent widgets when the receiver does not accept it, so the box
        // has to ignore it for the page to scroll. A positive count scrolls down: notch(1) sends a
        // delta of -120, one step of an ordinary wheel.
        const auto notch = [box](int notches) {
            const QPointF at = QRectF(box->rect()).center();
            QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &event);
        };
        const int before = bar->value();
        // Both directions are tried because an entry at one end of the list could change only one
        // way. The steps add up to zero, yet the bar need not return to its start: from 0, two
        // down and three up stop at 0, and the last step leaves it one notch down.
        for (int notches : {1, 1, -1, -1, -1, 1})
            notch(notches);
        // A page that fits its window has a maximum of 0 and nothing to scroll. On a longer one, a
        // further notch down must leave the bar away from its start or at its end.
        if (bar->maximum() > 0) {
            notch(1);
            QVERIFY(bar->value() != before || bar->value() == bar->maximum());
        }
        QCOMPARE(box->currentText(), QString("Google Drive"));
        QCOMPARE(page->values().storageService, 1);
        QCOMPARE(page->runningTasks(), 0);
        // The wheel must neither give the box the focus nor take it away, so focus is expected
        // exactly in the row where the entry was chosen.
        QCOMPARE(chosen, box->hasFocus());
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(row["CM01_STORAGE_SERVICE"].get<int>(), 1);
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 1);
        QCOMPARE(t.notices().historyTexts(), told);
        QCOMPARE(t.service.requestCount("CM01_COMPANY"), sent);
        if (!chosen)
            QVERIFY(told.isEmpty());
    }

    void reconnectionStoresTheNewDrive_data() {
        QTest::addColumn<bool>("grantRefreshToken");
        QTest::newRow("granted") << true;
        QTest::newRow("no refresh token") << false;
    }
    void reconnectionStoresTheNewDrive() {
        QFETCH(bool, grantRefreshToken);
        PageTestContext t(seed());
        FakeDriveServer drive;
        drive.grantRefreshToken = grantRefreshToken;
        auto* page = new DriveSettingsPage(*t.context, person(1, 5, true, true), drive);
        startReconnection(t, page);
        // The ring's appearance is awaited before its end. The second wait alone could pass before
        // the login had begun, when there is no ring yet.
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<BusyDialog*>(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>(), 30000);
        const auto row = [&] { return t.service.rows("CM01_COMPANY")[0]; };
        if (!grantRefreshToken) {
            // The ring can be gone while the page's task is still finishing, so the stored values
            // are compared only once no task runs.
            QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
            QCOMPARE(QString::fromStdString(row()["CM01_GOOGLEDRIVE_ID"].get<std::string>()), QString("root-1"));
            QCOMPARE(QString::fromStdString(row()["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>()), QString("token-1"));
            // The login that did not connect says why, and nothing else is said.
            QCOMPARE(t.notices().historyTexts(),
                     QStringList{"Accesso a Google Drive non riuscito: Il login non ha concesso un refresh token."});
            return;
        }
        auto* done = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(done);
        const QString folder = QString::fromStdString(row()["CM01_GOOGLEDRIVE_ID"].get<std::string>());
        QVERIFY(folder != "root-1" && !folder.isEmpty());
        const QString token = QString::fromStdString(row()["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>());
        QVERIFY(drive.refreshTokens().contains(token));
        QCOMPARE(row()["CM01_STORAGE_SERVICE"].get<int>(), 1);
        // The page's own copy of the company must follow the stored row, or the open page would go
        // on with the old folder.
        QCOMPARE(page->values().company->googleDriveId, std::optional<QString>(folder));
    }

    // The login waits for a browser that never comes back: the busy ring can be given up by Escape or by its
    // button, or ends by the login's time-out (the test's own), or at once when another program holds the port;
    // each time the ring goes, the page says why, and the company keeps its drive.
    void driveLoginEndsAndSaysWhy_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Escape") << "escape"
                                << "Accesso a Google Drive annullato.";
        QTest::newRow("the ring's button") << "button"
                                           << "Accesso a Google Drive annullato.";
        QTest::newRow("no answer in time")
            << "time-out"
            << "Accesso a Google Drive non completato: il browser non ha risposto in tempo.";
        QTest::newRow("port taken") << "port"
                                    << "Impossibile avviare l'accesso a Google Drive: la porta %1 è usata da un altro "
                                       "programma. Chiudilo e riprova.";
    }
    void driveLoginEndsAndSaysWhy() {
        QFETCH(QString, how);
        QFETCH(QString, notice);
        PageTestContext t(seed());
        FakeDriveServer drive;
        // Listens in every row, but only the port row sends the login to it. Port 0 lets the
        // system pick a free port, which keeps the test independent of those in use on the
        // machine.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // An hour is far beyond the 30-second waits, so in the other rows the time-out cannot end
        // the login in place of the cause under test; 50 ms ends the time-out row quickly.
        const auto timeout = how == "time-out" ? std::chrono::milliseconds(50) : std::chrono::hours(1);
        auto* page = new DriveSettingsPage(*t.context, person(1, 5, true, true), drive, false, timeout);
        if (how == "port")
            page->browser.loopbackPort = holder.serverPort();
        startReconnection(t, page);
        if (how == "escape" || how == "button") {
            QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<BusyDialog*>(), 30000);
            auto* busy = t.window->findChild<BusyDialog*>();
            QVERIFY(busy->cancelButton());
            // The cancel must come after the browser was opened: cancelled earlier, the login
            // might not open it, and the count of 1 checked at the end would fail.
            QTRY_COMPARE_WITH_TIMEOUT(page->browser.opened, 1, 30000);
            if (how == "escape")
                QTest::keyClick(busy->focusWidget() ? busy->focusWidget() : busy, Qt::Key_Escape);
            else
                QTest::mouseClick(busy->cancelButton(), Qt::LeftButton);
        }
        // The time-out and port rows come here without waiting for the ring, which may come and go
        // too quickly to be seen. The running tasks are part of the condition so that the notice
        // is read after the login has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!t.window->findChild<BusyDialog*>() && page->runningTasks() == 0, 30000);
        // Comparing the whole history proves that exactly one notice was given. The port number
        // fills the %1 of the port row; the other texts have no placeholder.
        QCOMPARE(t.notices().historyTexts(), QStringList{notice.arg(holder.serverPort())});
        const auto row = t.service.rows("CM01_COMPANY")[0];
        QCOMPARE(QString::fromStdString(row["CM01_GOOGLEDRIVE_ID"].get<std::string>()), QString("root-1"));
        // A taken port has to be noticed before the browser is opened, so that row expects no
        // opening at all.
        QCOMPARE(page->browser.opened, how == "port" ? 0 : 1);
    }
};

QTEST_MAIN(TestSettingsStorageDrive)
#include "tst_settings_storage_drive.moc"
