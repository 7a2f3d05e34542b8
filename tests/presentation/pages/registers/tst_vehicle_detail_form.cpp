/*
 * Drives the vehicle editor against a local test service and checks both what appears on screen
 * and what ends up in the service's tables. Tests build a fresh context from the base seed, load a
 * form through a shared helper, act on its fields or buttons and then wait for the asynchronous
 * work to end before comparing. Outcomes come back over separate routes: the form's callback
 * (false for a save, true for a deletion), the notice history, the stored rows and the request
 * counts. Faults, offline mode, the picker and the confirm code are replaced per test, so their
 * order relative to opening the form matters.
 */
#include "core/api/api_client.h"
#include "core/services/connectivity_service.h"
#include "core/theme/neumorphic_constants.h"
#include "data_store.h"
#include "picture_files.h"
#include "presentation/app/image_picker.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "register_fixture.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace RegisterFixture;

// The vehicle editor over the stand-in service: typing, what a save sends, rights, deletion and the photo.
class TestVehicleDetailForm : public QObject {
    Q_OBJECT

    // The form alone as the page on screen, at the given width.
    static VehicleDetailForm* open(PageTestContext& t, std::optional<int> id, bool admin, int width,
                                   QList<bool>* saved = nullptr, std::optional<double> position = std::nullopt) {
        // The callback writes through the pointer the caller passes, so that list must still exist
        // whenever the form reports a save or deletion. Without a list the report is dropped.
        auto* form = new VehicleDetailForm(*t.context, id, 1, user(admin), position, [saved](bool deleted) {
            if (saved)
                saved->append(deleted);
        });
        t.show(form);
        // The window gets its size before the form, whose own width is then set exactly. The
        // layout tests depend on that width, where 699 and 700 give different results.
        t.window->resize(width + 0, 800);
        form->resize(width, 700);
        // Waits for the end of loading, not for its success: a form whose read failed is returned
        // too, with its error message set. The result of the wait is not checked here, so the
        // callers' own comparisons have to catch a form that never finished.
        waitUntil([form] { return !form->isLoading(); }, 30000);
        return form;
    }

    // Fields are found by the label shown to the user, so a changed label breaks the tests that
    // use it.
    static QLineEdit* edit(VehicleDetailForm* form, const QString& label) { return form->field(label)->lineEdit(); }

private slots:
    void init() {
        // Gives the confirm dialog a known code before each test, cut to the length the dialog
        // asks for.
        NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("4821").left(length); });
    }
    // The picker backend is static and outlives a test, so it is cleared to keep one test's chosen
    // file, or its fatal stub, out of the next.
    void cleanup() { ImagePicker::setBackend({}); }

    // A file that is no picture or is too large is refused in the app's words; nothing reaches the image store.
    void refusedPicturesStoreNothing_data() { PictureFiles::addRefusalRows(); }
    void refusedPicturesStoreNothing() {
        QFETCH(QString, file);
        QFETCH(QString, words);
        PageTestContext t(baseSeed());
        const QString picked = PictureFiles::writeRefused(file, t.dir.path());
        QVERIFY(!picked.isEmpty());
        auto* form = open(t, 2, true, 900);
        // Answers the picker with the prepared path at once; the path is captured by value because
        // the backend stays installed after this scope ends.
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        // Counting restarts after the form has loaded, so the zero expected for IMAGES below
        // covers the refused attempt alone.
        t.service.faults().resetCounts();
        QTest::mouseClick(form->changePhotoButton(), Qt::LeftButton);
        // The notice is awaited first: isSaving() is also false before the attempt begins, so on
        // its own it would not prove that the attempt was made.
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!form->isSaving(), 30000);
        QCOMPARE(t.notices().historyTexts(), QStringList{"Errore durante la modifica dell'immagine: " + words});
        QCOMPARE(t.service.requestCount("IMAGES"), 0);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/vehicles/2.jpg"));
        // Row 1 is vehicle 2, as the rows come in seed order. Its extension stays empty, so the
        // record does not point to a picture that was never stored.
        QCOMPARE(QString::fromStdString(t.service.rows("VE01_VEHICLES")[1]["VE01_IMG_EXT"].get<std::string>()),
                 QString());
    }

    void typedDates_data() {
        // The date is what the form keeps from the text, the error what a save then shows. They
        // are separate results: a text can set a date and still be refused.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("error");
        // Read as day 1, month 2, so the form holds 1 February 2024, but the save insists on
        // two-digit day and month.
        QTest::newRow("short form sets, refused")
            << "1/2/2024" << QDate(2024, 2, 1) << "Formato data non valido (gg/mm/aaaa)";
        // February 2024 has 29 days, so day 31 runs two days over into 2 March; the save still
        // refuses it.
        QTest::newRow("no such day") << "31/02/2024" << QDate(2024, 3, 2) << "Data non valida";
        QTest::newRow("right") << "01/02/2024" << QDate(2024, 2, 1) << "";
        // January has 31 days, so day 32 becomes 1 February.
        QTest::newRow("day rolls") << "32/01/2024" << QDate(2024, 2, 1) << "Data non valida";
        // Month 13 of 2024 becomes January 2025.
        QTest::newRow("month rolls") << "01/13/2024" << QDate(2025, 1, 1) << "Data non valida";
        // Text without any date in it leaves the date the form already had, 30 June 2026.
        QTest::newRow("letters keep") << "ab/cd/efgh" << QDate(2026, 6, 30) << "Formato data non valido (gg/mm/aaaa)";
        // Empty text is different from unreadable text: it removes the date and is accepted.
        QTest::newRow("empty") << "" << QDate() << "";
    }
    void typedDates() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QFETCH(QString, error);
        PageTestContext t(baseSeed());
        auto* form = open(t, 2, true, 900);
        const QString label = QStringLiteral("Data Prossima Revisione");
        // The whole text arrives as one change, so no half-typed version of it is read on the way.
        edit(form, label)->setText(text);
        const auto typed = form->dateOf(label);
        QCOMPARE(typed ? typed->date() : QDate(), date);
        // Taken after loading, so that a later difference can only come from the save.
        const int before = t.service.requestCount("VE01_VEHICLES");
        form->saveVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(form->runningTasks(), 0, 30000);
        QCOMPARE(form->field(label)->errorText().value_or(QString()), error);
        // Checked for refused texts only, since the accepted rows do send the record.
        if (!error.isEmpty())
            QCOMPARE(t.service.requestCount("VE01_VEHICLES"), before); // nothing sent
        // The pure parse agrees with what the form keeps.
        if (text.startsWith(u'3'))
            QCOMPARE(RegisterRules::parseLenientDate(text)->date(), date);
    }

    void createSendsRecordAndLinks_data() {
        // switchOn holds the calendar ids to switch on; Default, id 0, starts on and goes off only
        // with defaultOff. The main calendar is stored in the vehicle's own row and the others as
        // links. With Default left on, the main calendar is 0 and the only link is 5; with 5 and 7
        // alone, the main calendar is 5 and both are linked, so 0 never appears as a link.
        QTest::addColumn<QList<int>>("switchOn");
        QTest::addColumn<bool>("defaultOff");
        QTest::addColumn<int>("mainCalendar");
        QTest::addColumn<QList<int>>("links");
        QTest::newRow("5 and Default") << QList<int>{5} << false << 0 << QList<int>{5};
        QTest::newRow("5 and 7") << QList<int>{5, 7} << true << 5 << QList<int>{5, 7};
    }
    void createSendsRecordAndLinks() {
        QFETCH(QList<int>, switchOn);
        QFETCH(bool, defaultOff);
        QFETCH(int, mainCalendar);
        QFETCH(QList<int>, links);
        PageTestContext t(baseSeed());
        QList<bool> saved;
        auto* form = open(t, std::nullopt, true, 900, &saved, 30.0);
        // Photo, info block and deletion need a stored record, so a new vehicle's form has none of
        // them.
        QVERIFY(!form->photoSection());
        QVERIFY(!form->infoBlock());
        QVERIFY(!form->deleteButton());
        QCOMPARE(form->calendarField()->text(), QStringLiteral("Default"));
        QTest::keyClicks(edit(form, "Nome Veicolo"), "Scania R450");
        setText(edit(form, "Data Prossima Revisione"), "15/09/2026");
        // The spaces around the number must not make it unreadable: 20 is what gets stored.
        setText(edit(form, "Giorni di preavviso per la revisione"), " 20 ");

        // The signal is emitted directly, and the picker opens as a dialog that the test then has
        // to wait for and operate.
        emit form->calendarField()->tapped();
        auto* selector = waitForDialog<NeumorphicCalendarSelector>();
        QVERIFY(selector);
        // Clicks sent before the window is on screen could be lost.
        QVERIFY(QTest::qWaitForWindowExposed(selector));
        // Rows: Default, Cantieri (5), Traslochi (7).
        for (int id : switchOn)
            QTest::mouseClick(selector->rowSwitch(id == 5 ? 1 : 2), Qt::LeftButton);
        if (defaultOff)
            QTest::mouseClick(selector->rowSwitch(0), Qt::LeftButton);
        QTest::mouseClick(selector->confirmButton(), Qt::LeftButton);
        // The choice reaches the form after the dialog closes. Both rows end with two calendars, 0
        // and 5 or 5 and 7, hence the same field text.
        QTRY_VERIFY_WITH_TIMEOUT(form->selectedCalendarIds() != QList<int>{0}, 30000);
        QCOMPARE(form->calendarField()->text(), QStringLiteral("2 calendari selezionati"));

        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        // Comparing the whole list also shows that the callback has run once, and for a save
        // rather than a deletion.
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{false}, 30000);
        QVERIFY(t.notices().historyTexts().contains("Veicolo salvato con successo!"));
        const auto rows = t.service.rows("VE01_VEHICLES");
        const auto& created = rows.back();
        QCOMPARE(created["VE01_NAME"].get<std::string>(), std::string("Scania R450"));
        // The form was opened with position 30 and the new record is stored ten further on, at 40.
        QCOMPARE(created["VE01_POSITION"].get<double>(), 40.0);
        QCOMPARE(created["VE01_ID_CM02"].get<int>(), mainCalendar);
        QCOMPARE(created["VE01_ALERT_DAYS_BEF_REV"].get<int>(), 20);
        // Fields left untouched differ by kind: a text is stored as an empty string, a date as
        // null.
        QCOMPARE(created["VE01_SERIAL"].get<std::string>(), std::string(""));
        QVERIFY(created["VE01_DATE_LAST_REV"].is_null());
        QList<int> stored;
        // The seed already holds links of another vehicle, so only those of the new one are
        // gathered; they are sorted because row order is not part of the expectation.
        for (const auto& link : t.service.rows("LK04_LINKS_VE01_CM02"))
            if (link["LK04_ID_VE01"] == created["VE01_ID"])
                stored.append(link["LK04_ID_CM02"].get<int>());
        std::sort(stored.begin(), stored.end());
        QCOMPARE(stored, links);
    }

    // A create has two steps, the vehicle and then its links. When the second fails, the form must
    // take on the new id, or the next save would create the vehicle again.
    void failedLinksTurnTheFormIntoTheCreatedRecordsEditor() {
        PageTestContext t(baseSeed());
        QList<bool> saved;
        auto* form = open(t, std::nullopt, true, 900, &saved, 0.0);
        QTest::keyClicks(edit(form, "Nome Veicolo"), "Nuovo");
        t.service.faults().failWith("LK04_LINKS_VE01_CM02", 500);
        form->saveVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(!form->isSaving(), 30000);
        // The callback stays silent after a half-done save, so the owner is not told that editing
        // is over.
        QVERIFY(saved.isEmpty());
        QCOMPARE(t.notices().historyTexts().size(), 1);
        QVERIFY(
            t.notices().historyTexts().last().startsWith("Veicolo salvato, ma i calendari non sono stati collegati: "));
        QVERIFY(form->vehicleId().has_value());
        QVERIFY(form->photoSection() && form->infoBlock() && form->deleteButton());
        // Counted after the first save, so it already includes the new vehicle; the second save
        // must leave it unchanged.
        const int count = int(t.service.rows("VE01_VEHICLES").size());
        t.service.faults().clear();
        form->saveVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{false}, 30000);
        QCOMPARE(int(t.service.rows("VE01_VEHICLES").size()), count); // no second vehicle
    }

    // The vehicle's read fails while its company's is held: the failure is shown once both reads ended, so no read
    // of the form runs on after it gave up.
    void failedReadWaitsForTheCompanyRead() {
        // The vehicle read fails at once while the company read is held for 3000 ms. A form that
        // gave up on the first failure would return from open() with one exchange still in flight,
        // which the last check would catch.
        PageTestContext t(baseSeed());
        t.service.faults().failWith("GET", "VE01_VEHICLES", 500);
        t.service.faults().stall("GET", "CM01_COMPANY", 3000);
        auto* form = open(t, 2, true, 900);
        QVERIFY(form->errorMessage().has_value());
        QVERIFY(form->errorMessage()->startsWith("Errore nel caricamento dei dati: "));
        QCOMPARE(ApiClient::exchangesInFlight(), 0);
    }

    // The form is loaded offline but saved online, so its calendar selection does not reflect the
    // links on the service. The save has to tell a selection it never loaded from one the user
    // emptied.
    void updateKeepsEmptiedValuesAndUnknownLinks() {
        PageTestContext t(baseSeed());
        // Read once online so that the cache holds vehicle 1, then open it offline: it comes without its links.
        {
            QList<bool> saved;
            auto* online = open(t, 1, true, 900, &saved);
            QCOMPARE(online->selectedCalendarIds(), (QList<int>{0, 5, 7}));
        }
        // Switched before the second form opens, which makes that form read from the cache.
        t.connectivity.service().setLogicalOffline(true);
        QList<bool> saved;
        auto* form = open(t, 1, true, 900, &saved);
        QCOMPARE(form->selectedCalendarIds(), QList<int>{0});
        // Back online before the save; offline it would be refused with a notice.
        t.connectivity.service().setLogicalOffline(false);
        setText(edit(form, "Data Prossima Revisione"), "");
        // Three kinds of input in one save: an emptied date, a number that cannot be read and an
        // emptied text. They end as null, the stored 30 and an empty string.
        setText(edit(form, "Giorni di preavviso per la revisione"), "abc");
        setText(edit(form, "Targa"), "");
        form->saveVehicle();
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{false}, 30000);
        const auto row = t.service.rows("VE01_VEHICLES")[0];
        QVERIFY(row["VE01_DATE_NEXT_REV"].is_null()); // an emptied date is cleared, unlike an unreadable number
        QCOMPARE(row["VE01_ALERT_DAYS_BEF_REV"].get<int>(), 30);
        QCOMPARE(row["VE01_PLATE"].get<std::string>(), std::string(""));
        // The two links are 5 and 7. Taking the form's selection of Default alone at its word
        // would have removed both.
        QCOMPARE(int(t.service.rows("LK04_LINKS_VE01_CM02").size()), 2); // links intact
    }

    void emptiedDateIsClearedOnTheService_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("serviceKeepsIt"); // a service that ignores the clearing
        QTest::newRow("revision") << "Data Prossima Revisione"
                                  << "VE01_DATE_NEXT_REV" << false;
        QTest::newRow("road tax, a group the cache has no columns for") << "Data Scadenza Bollo"
                                                                        << "VE01_DATE_NEXT_BOLLO" << false;
        QTest::newRow("revision, kept by the service") << "Data Prossima Revisione"
                                                       << "VE01_DATE_NEXT_REV" << true;
    }
    void emptiedDateIsClearedOnTheService() {
        QFETCH(QString, label);
        QFETCH(QString, column);
        QFETCH(bool, serviceKeepsIt);
        PageTestContext t(baseSeed());
        // Gives the road tax date a value, so that there is something to clear, and sets the last
        // revision as a control that the save must carry through unchanged.
        t.service.exec("UPDATE VE01_VEHICLES SET VE01_DATE_NEXT_BOLLO = '2026-09-01T00:00:00.000', "
                       "VE01_DATE_LAST_REV = '2025-06-30T00:00:00.000' WHERE VE01_ID = 1");
        if (serviceKeepsIt) {
            // Plays a service that accepts the update but keeps the date: when an update leaves
            // the column null, the trigger writes the old value back. The save request itself
            // succeeds, so only looking at the resulting record reveals that the date is still
            // there.
            QSqlQuery trigger(t.service.service().store().database());
            QVERIFY(trigger.exec(QStringLiteral("CREATE TRIGGER KEEPS_DATE AFTER UPDATE ON VE01_VEHICLES WHEN "
                                                "NEW.%1 IS NULL BEGIN UPDATE VE01_VEHICLES SET %1 = OLD.%1 WHERE "
                                                "VE01_ID = NEW.VE01_ID; END")
                                     .arg(column)));
        }
        QList<bool> saved;
        auto* form = open(t, 1, true, 900, &saved);
        QLineEdit* date = edit(form, label);
        QVERIFY(!date->text().isEmpty());
        // Clears the field by keyboard as a user would, so that the field's own key handling takes
        // part, unlike with setText().
        date->setFocus();
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Backspace);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{false}, 30000);

        const auto row = t.service.rows("VE01_VEHICLES")[0];
        QCOMPARE(row[column.toStdString()].is_null(), !serviceKeepsIt);
        QCOMPARE(row["VE01_DATE_LAST_REV"].get<std::string>(), std::string("2025-06-30T00:00:00.000"));
        const QStringList notices = t.notices().historyTexts();
        // A date that was kept must replace the plain success notice, not add to it, although the
        // callback still reports a save.
        QCOMPARE(notices.contains("Veicolo salvato con successo!"), !serviceKeepsIt);
        if (serviceKeepsIt)
            QVERIFY(notices.contains("Veicolo salvato, ma queste date non sono state cancellate: " + label));

        // A second form loads the record anew, so it shows what the save left and not what the
        // first form still had in its fields.
        auto* reopened = open(t, 1, true, 900);
        QCOMPARE(edit(reopened, label)->text().isEmpty(), !serviceKeepsIt);
        QCOMPARE(edit(reopened, "Data Ultima Revisione")->text(), QStringLiteral("30/06/2025"));
    }

    void rights_data() {
        // The widths lie one pixel either side of the 700 at which the wide layout begins.
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("width");
        QTest::newRow("admin 699") << true << 699;
        QTest::newRow("admin 700") << true << 700;
        QTest::newRow("user 699") << false << 699;
        QTest::newRow("user 700") << false << 700;
    }
    void rights() {
        QFETCH(bool, admin);
        QFETCH(int, width);
        PageTestContext t(baseSeed());
        auto* form = open(t, 1, admin, width);
        QCOMPARE(form->isWideLayout(), width >= 700);
        QCOMPARE(edit(form, "Nome Veicolo")->isReadOnly(), !admin);
        QCOMPARE(form->field("Data Ultima Revisione")->suffixButton() != nullptr, admin);
        // These checks ask whether the button exists, not whether it is visible. A plain user at
        // 699 therefore has a back button even though the action bar is hidden.
        QCOMPARE(bool(form->changePhotoButton()), admin);
        QCOMPARE(bool(form->deletePhotoButton()), admin);
        QCOMPARE(bool(form->saveButton()), admin);
        QCOMPARE(bool(form->deleteButton()), admin);
        // Hidden in one case of the four: a plain user on the narrow layout.
        QCOMPARE(form->actionBar()->isVisible(), admin || width >= 700);
        QCOMPARE(bool(form->backButton()), !admin);
        // Switches only act for an administrator.
        auto* active = form->toggle("Veicolo Attivo");
        // The seeded vehicle is active, so a click that works turns the switch off for the
        // administrator, while for a plain user it stays on.
        QTest::mouseClick(active, Qt::LeftButton);
        QCOMPARE(active->value(), !admin);
        // The documents button is there for everyone (storage 1).
        QVERIFY(form->documentsButton());
        QTest::mouseClick(form->calendarField()->lineEdit(), Qt::LeftButton);
        if (admin) {
            QVERIFY(waitForDialog<NeumorphicCalendarSelector>());
        } else {
            // The picker opens only from a task of the form's; the tap started none.
            QCOMPARE(form->runningTasks(), 0);
            QVERIFY(!waitForDialog<NeumorphicCalendarSelector>(0));
        }
    }

    void deleteByTypingTheShownCode() {
        PageTestContext t(baseSeed());
        QList<bool> saved;
        auto* form = open(t, 2, true, 900, &saved);
        QTest::mouseClick(form->deleteButton(), Qt::LeftButton);
        auto* dialog = waitForDialog<NeumorphicConfirmCode>();
        QVERIFY(dialog);
        QVERIFY(!dialog->confirmButton()->isEnabled());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog shows the code with spaces between the digits; they are removed so that index
        // i matches digit box i.
        const QString code = dialog->shownCode().remove(u' ');
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(dialog->digitBoxes()[i], code.mid(i, 1));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->confirmButton()->isEnabled(), 30000);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The notice comes before the callback, so the list must still be empty at this moment and
        // is filled only afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Veicolo eliminato con successo."), 30000);
        QVERIFY(saved.isEmpty()); // 300 ms later
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{true}, 30000);
        // Deletion marks the row and leaves it in the table, which is why it can still be read at
        // its old index.
        QCOMPARE(t.service.rows("VE01_VEHICLES")[1]["VE01_ISDELETED"].get<int>(), 1);
    }

    void offlineRefusals() {
        PageTestContext t(baseSeed());
        auto* form = open(t, 2, true, 900);
        // Goes offline only after the form has loaded, so the refusals concern the actions and not
        // the opening.
        t.connectivity.service().setLogicalOffline(true);
        // Reaching the picker at all would end the test program: the offline check has to come
        // before the user is asked for a file. The return only satisfies the declared type.
        ImagePicker::setBackend([](QWidget*) -> QString {
            qFatal("no picker offline");
            return {};
        });
        // Counts requests to every table, since none of the three actions may send anything.
        const int before = t.service.requestCount();
        // The three actions are started without waiting in between; the notices are expected in
        // the same order.
        form->saveVehicle();
        form->deleteVehicle();
        QTest::mouseClick(form->changePhotoButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form->runningTasks(), 0, 30000);
        QCOMPARE(t.notices().historyTexts(), (QStringList{"     Sei offline. Impossibile salvare i dati.",
                                                          "     Sei offline. Impossibile eliminare il veicolo.",
                                                          "     Sei offline. Impossibile modificare l'immagine."}));
        QCOMPARE(t.service.requestCount(), before);
    }

    void photoChangeAndRemoval() {
        PageTestContext t(baseSeed());
        QTemporaryDir pictures;
        const QString picked = TestPictures::put(t.service, "picked", 99, Qt::red, "P");
        auto* form = open(t, 2, true, 900);
        // Vehicle 2 starts without a picture, so there is nothing to delete yet.
        QVERIFY(!form->deletePhotoButton()->isEnabled());
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        QSignalSpy noSpy(form, &Page::taskFinished);
        QTest::mouseClick(form->changePhotoButton(), Qt::LeftButton);
        // The timestamp is awaited as well, because isSaving() may be false before the upload
        // starts.
        QTRY_VERIFY_WITH_TIMEOUT(!form->isSaving() && form->imageTimestamp().has_value(), 30000);
        QVERIFY(QFileInfo::exists(t.service.dataDir() + "/images/vehicles/2.jpg"));
        QVERIFY(form->imageUrl().contains("vehicles/2.jpg?v="));
        QVERIFY(form->deletePhotoButton()->isEnabled());
        const QString firstUrl = form->imageUrl();

        // Moves the test clock on, so that the removal does not fall in the same second as the
        // upload.
        t.clock->advanceSecs(5);
        QTest::mouseClick(form->deletePhotoButton(), Qt::LeftButton);
        auto* confirm = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Waits for the form's own copy of the record to lose its extension; the checks after it
        // cover the stored file and the address shown.
        QTRY_VERIFY_WITH_TIMEOUT(!form->isSaving() && form->vehicle() && form->vehicle()->imageExtension == QString(),
                                 30000);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/vehicles/2.jpg"));
        QVERIFY(form->imageUrl().isEmpty());
        QVERIFY(firstUrl != form->imageUrl());
    }

    // The camera glyph stands out from the button in every theme: the edit colour where it can be made out, the
    // text colour where the default dark grey would vanish into a dark base.
    void photoChangeIconIsReadable_data() {
        // stored is the user's own edit colour, empty when none was chosen; textColour tells
        // whether the glyph is expected in the theme's text colour instead.
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("textColour");
        QTest::newRow("white, default") << AppCustomTheme::white << QString() << false;
        QTest::newRow("black, default") << AppCustomTheme::black << QString() << true;
        QTest::newRow("carbon, default") << AppCustomTheme::carbon << QString() << true;
        QTest::newRow("black, own amber") << AppCustomTheme::black << QString("#FFC107") << false;
    }
    void photoChangeIconIsReadable() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(QString, stored);
        QFETCH(bool, textColour);
        PageTestContext t(baseSeed());
        t.theme.setTheme(theme);
        // Set before the form opens. The only row with a stored colour uses the black theme, hence
        // the key for dark themes.
        if (!stored.isEmpty())
            t.prefs.setString("btnTextColorEdit_dark", stored);
        auto* form = open(t, 2, true, 900);
        // Read after the theme is set, as the text colour depends on it. The expected colour is
        // the text colour, else the default grey, else the stored one.
        const QColor expected = textColour ? NeumorphicConstants::getTextColor()
                                           : (stored.isEmpty() ? QColor(0x4C, 0x4C, 0x4C) : QColor(stored));
        // Converted to 32-bit ARGB so that pixel values can be compared directly with rgba().
        const QImage shown = form->changePhotoButton()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int glyph = 0, grey = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                // Only exact matches count; smoothed edge pixels are blends and match neither
                // colour.
                glyph += shown.pixel(x, y) == expected.rgba() ? 1 : 0;
                grey += shown.pixel(x, y) == QColor(0x4C, 0x4C, 0x4C).rgba() ? 1 : 0;
            }
        // More than 20 pixels are required, so a few stray matches do not pass for a glyph. Where
        // the text colour is expected, no pixel may have the default grey.
        QVERIFY2(glyph > 20, qPrintable(QString("%1 pixels of %2").arg(glyph).arg(expected.name())));
        if (textColour)
            QCOMPARE(grey, 0);
    }

    void pushedPageClosesWithTrue() {
        PageTestContext t(baseSeed());
        // A first page lies underneath, so that closing the second has somewhere to return to.
        t.show(new VehicleEditPage(*t.context, std::nullopt, 1, std::nullopt, user(true)));
        auto* home = t.currentPage();
        auto* page = new VehicleEditPage(*t.context, 2, 1, std::nullopt, user(true));
        std::optional<QVariant> result;
        auto pushed = t.navigator().push(page);
        // Named: the coroutine reads its captures through the lambda, which must outlive it.
        auto wait = [&]() -> QCoro::Task<> {
            // Suspends until the pushed page closes and then hands its result to the test. pushed
            // and result are captured by reference and belong to the test function, which outlasts
            // the wait.
            QVariant r = co_await pushed;
            result = r;
        };
        auto waiter = wait();
        QTRY_VERIFY_WITH_TIMEOUT(!page->form()->isLoading(), 30000);
        // Nothing was edited: saving an unchanged vehicle is enough to close the page with true.
        page->form()->saveVehicle();
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 30000);
        QCOMPARE(result->toBool(), true);
        QCOMPARE(t.currentPage(), home);
    }
};

// The Q_OBJECT class is defined in a source file, so its generated moc code has to be included
// after it; without that the program would not link.
QTEST_MAIN(TestVehicleDetailForm)
#include "tst_vehicle_detail_form.moc"
