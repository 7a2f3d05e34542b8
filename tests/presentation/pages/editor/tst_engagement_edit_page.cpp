/*
 * Drives the engagement editor through real widgets against a seeded test service and checks what
 * it shows on opening, what it accepts as typed input and how it lays itself out. Each test builds
 * a PageTestContext from a seed, opens the editor with open(), acts on fields and buttons reached
 * through Access, then compares the widgets, the model, the notices or the stored rows. Anything
 * the page takes in while it opens, such as the system locale, the clock, the connectivity or a
 * changed row, is set before the page is opened. Saves and loads run asynchronously, so their
 * outcome is awaited with the QTRY macros, which keep the event loop turning.
 */
#include "core/api/api_client.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_driver.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using namespace EngagementEditPageDriver;

// The editor as it opens: its fields, their defaults and links, and its layout.
class TestEngagementEditPage : public QObject {
    Q_OBJECT
private slots:
    // As the app runs: its own locale en_US (a 12-hour one), the system's clock on 24 hours unless a test says.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Qt Test runs init() before each data row as well as before each test, so a row that switched
    // to en_US cannot leak into the next. The locale set here is an override held outside the test
    // object, which is why cleanup() has to take it away again.
    void init() { EngagementFormRules::setSystemLocale(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { EngagementFormRules::setSystemLocale(std::nullopt); }

    // The fields follow the system's clock, not the app's en_US; a save of what they show keeps the stored times.
    void timesFollowTheSystemClock_data() {
        // QFETCH finds these columns by name and type at run time, so a renamed column must be
        // renamed in the test function too; a mismatch stops the test rather than the build.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("24h") << "it_IT"
                             << "09:00"
                             << "11:00";
        // The same seeded times as in the first row, 09:00 and 11:00, written the American way: no
        // leading zero and an AM suffix.
        QTest::newRow("12h") << "en_US"
                             << "9:00 AM"
                             << "11:00 AM";
    }
    void timesFollowTheSystemClock() {
        QFETCH(QString, locale);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // This replaces the Italian locale from init() and has to come before open(), because the
        // field texts compared below are the ones written while the engagement loads.
        EngagementFormRules::setSystemLocale(QLocale(locale));
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        QCOMPARE(Access::startTimeField(o.page)->text(), start);
        QCOMPARE(Access::endTimeField(o.page)->text(), end);
        // The model holds a plain QTime, so both rows expect the same value here although the
        // field texts differ.
        QCOMPARE(Access::model(o.page).startTime(), QTime(9, 0));
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        // The result gets its value when the editor closes, so waiting for it guarantees that the
        // write has finished before the stored row is read.
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        // The save has to parse the shown text back with the same clock it was written in. If
        // "9:00 AM" were read by a 24-hour rule, the stored start would change or the save would
        // be refused.
        QCOMPARE(text(stored(t, 100), "EN01_DATE_INI"), QString("2026-03-16T09:00:00.000"));
        QCOMPARE(text(stored(t, 100), "EN01_DATE_END"), QString("2026-03-16T11:00:00.000"));
    }

    void modes_data() {
        QTest::addColumn<int>("admin"); // 1 true, 0 false, -1 absent
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("title");
        // The title and the read-only state follow the flag, not the engagement: with no
        // engagement given, a user who is not an administrator still gets the details title.
        QTest::newRow("administrator") << 1 << false << "Nuovo Intervento";
        QTest::newRow("user") << 0 << true << "Dettagli Intervento";
        QTest::newRow("absent flag") << -1 << true << "Dettagli Intervento";
    }
    void modes() {
        QFETCH(int, admin);
        QFETCH(bool, readOnly);
        QFETCH(QString, title);
        PageTestContext t(EditorSeed::world());
        std::optional<bool> flag;
        // For -1 the optional stays empty, so the page meets a user without the flag, which is a
        // different input from a flag that is false. Both must end read-only.
        if (admin >= 0)
            flag = admin == 1;
        auto o = open(t, std::nullopt, flag);
        QCOMPARE(Access::model(o.page).isReadOnly(), readOnly);
        QCOMPARE(Access::model(o.page).title(), title);
        QCOMPARE(Access::titleField(o.page)->lineEdit()->isReadOnly(), readOnly);
        // In read-only mode the save button does not exist at all, rather than being hidden or
        // disabled, so code that uses it has to allow for null.
        QCOMPARE(Access::saveButton(o.page) != nullptr, !readOnly);
    }

    void newEngagementDefaults_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The start is the next full hour and the end one hour later: 14:20 gives 15:00 to 16:00.
        // At 23:40 the next full hour passes midnight, so the times wrap to 00:00 and 01:00.
        QTest::newRow("afternoon") << "it_IT" << QTime(14, 20) << "15:00"
                                   << "16:00";
        QTest::newRow("late") << "it_IT" << QTime(23, 40) << "00:00"
                              << "01:00";
        QTest::newRow("afternoon, 12h") << "en_US" << QTime(14, 20) << "3:00 PM"
                                        << "4:00 PM";
        QTest::newRow("late, 12h") << "en_US" << QTime(23, 40) << "12:00 AM"
                                   << "1:00 AM";
    }
    void newEngagementDefaults() {
        QFETCH(QString, locale);
        QFETCH(QTime, now);
        QFETCH(QString, start);
        QFETCH(QString, end);
        EngagementFormRules::setSystemLocale(QLocale(locale));
        PageTestContext t(EditorSeed::world());
        // The defaults are worked out from the context's clock, so it is set before the page
        // opens. The date is fixed too, which lets the date field be compared with a constant.
        t.clock->set(QDateTime(QDate(2026, 3, 16), now));
        auto o = open(t, std::nullopt);
        // This holds for the late rows too: the times wrap past midnight, but the proposed date
        // stays on the 16th and does not move to the 17th.
        QCOMPARE(Access::dateField(o.page)->text(), QString("16/03/2026"));
        QCOMPARE(Access::startTimeField(o.page)->text(), start);
        QCOMPARE(Access::endTimeField(o.page)->text(), end);
        QCOMPARE(Access::colorField(o.page)->text(), QString("#4FC3F7"));
        // A new engagement shows only the save button.
        QVERIFY(Access::saveButton(o.page));
        QVERIFY(!Access::deleteButton(o.page) && !Access::duplicateButton(o.page) && !Access::backButton(o.page));
    }

    void existingEngagementLoads() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        QCOMPARE(Access::titleField(o.page)->text(), QString("Consegna"));
        QCOMPARE(Access::dateField(o.page)->text(), QString("16/03/2026"));
        QCOMPARE(Access::startTimeField(o.page)->text(), QString("09:00"));
        QCOMPARE(Access::endTimeField(o.page)->text(), QString("11:00"));
        QCOMPARE(Access::colorField(o.page)->text(), QString("#FF5733"));
        // The model's colour is fully opaque: the leading FF is the alpha and FF5733 are the
        // digits shown in the field.
        QCOMPARE(Access::model(o.page).selectedColor().rgba(), 0xFFFF5733u);
        // Operator 2 is linked twice: one selection.
        QCOMPARE(Access::model(o.page).selectedEmployeeIds(), QList<int>{2});
        QCOMPARE(Access::model(o.page).selectedVehicleIds(), QList<int>{20});
        QCOMPARE(Access::employeeCountLabel(o.page)->text(), QString("1 selezionati"));
        QCOMPARE(Access::employeeNamesLabel(o.page)->text(), QString("Bruno Rossi"));
        // The counterpart of the new engagement, where these three buttons are absent.
        QVERIFY(Access::deleteButton(o.page) && Access::duplicateButton(o.page) && Access::backButton(o.page));
        // A loaded text shows from its start.
        QCOMPARE(Access::mapsField(o.page)->lineEdit()->cursorPosition(), 0);
    }

    void missingColorShowsDefaultText() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 101);
        // The default appears as text in the field and not just as a colour in the model, so a
        // later save has something valid to write.
        QCOMPARE(Access::colorField(o.page)->text(), QString("#4287f5"));
        QCOMPARE(Access::model(o.page).selectedColor().rgba(), 0xFF4287F5u);
    }

    // A colour stored empty (by an earlier save) or unreadable reopens as the default, and the engagement saves
    // again with that colour.
    void unreadableStoredColorReopensAsDefaultAndSaves_data() {
        QTest::addColumn<QString>("storedColor");
        // The rows cover each way of having no usable digits: nothing at all, a bare mark of
        // either notation, and "&h00" followed by 12345, which is one digit short of the six a
        // colour needs.
        QTest::newRow("empty") << "";
        QTest::newRow("hash alone") << "#";
        QTest::newRow("prefix alone") << "&h00";
        QTest::newRow("five digits") << "&h0012345";
    }
    void unreadableStoredColorReopensAsDefaultAndSaves() {
        QFETCH(QString, storedColor);
        PageTestContext t(EditorSeed::world());
        // The row is changed directly in the service before the page opens, because the editor
        // itself would not let such a text through its colour check.
        t.service.exec(
            QStringLiteral("UPDATE EN01_ENGAGEMENTS SET EN01_COLOR_ENG = '%1' WHERE EN01_ID = 100").arg(storedColor));
        auto o = open(t, 100);
        QCOMPARE(Access::colorField(o.page)->text(), QString("#4287f5"));
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        // The stored notation puts "&h00" before the six digits in place of the hash, so "#4287f5"
        // becomes "&h004287f5".
        QCOMPARE(text(stored(t, 100), "EN01_COLOR_ENG"), QString("&h004287f5"));
    }

    // A colour field emptied by the user stores the default, not an empty text.
    void emptiedColorFieldStoresTheDefault() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::colorField(o.page), "");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(text(stored(t, 100), "EN01_COLOR_ENG"), QString("&h004287f5"));
        // A second editor on the same context proves that the default came back from the stored
        // row and was not just left over in the first page's field.
        auto again = open(t, 100);
        QCOMPARE(Access::colorField(again.page)->text(), QString("#4287f5"));
    }

    void offlineAndNotCachedShowsOnlyTheError() {
        PageTestContext t(EditorSeed::world());
        // The empty report has to arrive before open(), so that the page's first read already
        // finds no connection and has nothing cached for engagement 100 to fall back on.
        t.connectivity.monitor().report({});
        auto o = open(t, 100);
        QVERIFY(Access::model(o.page).errorMessage().has_value());
        // Just the beginning is compared, because the rest of the message carries the cause.
        QVERIFY(Access::model(o.page).errorMessage()->startsWith("Errore nel caricamento dei dati dell'intervento: "));
        QVERIFY(Access::errorLabel(o.page)->isVisible());
        QVERIFY(!Access::formArea(o.page)->isVisible());
    }

    void closingDuringReadsLeavesNothing() {
        PageTestContext t(EditorSeed::world());
        // The stall keeps the read open long enough for the page to be popped while its answer is
        // still outstanding.
        t.service.faults().stall(QStringLiteral("EN01_ENGAGEMENTS"), 300);
        t.show(new Page(*t.context));
        auto* page = new EngagementEditPage(*t.context, EditorSeed::user(true), 100);
        auto pushed = t.navigator().push(page);
        // Without this wait the page could be popped before it had sent anything, and the test
        // would pass without touching the case it is about.
        QTRY_VERIFY_WITH_TIMEOUT(t.service.requestCount(QStringLiteral("EN01_ENGAGEMENTS")) > 0, 30000);
        t.navigator().pop();
        // The stalled read ends after the page has gone.
        QTRY_COMPARE_WITH_TIMEOUT(ApiClient::exchangesInFlight(), 0, 30000);
        // An error notice here would mean that the load carried on after its page was gone and
        // reported to a user who had already left.
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    // A typed date rolls over; the save's checks then say what each field lacks, and nothing is sent.
    void dateTyping() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        // February 2025 has 28 days, so the 31st lies three days past its end and the model takes
        // 3 March. The typed text stays in the field, and it is that text which the save then
        // refuses.
        type(Access::dateField(o.page), "31/02/2025");
        QCOMPARE(Access::model(o.page).selectedDate()->date(), QDate(2025, 3, 3));
        // Counted after the page has opened, so the reads of the load are left out. The comparison
        // at the end covers all three refused saves together.
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Access::dateField(o.page)->errorText().value_or(QString()),
                                  QString("Data non valida"), 30000);
        QCOMPARE(t.notices().historyTexts().last(), QString("Compila tutti i campi obbligatori per l'intervento."));
        // A real date this time, but with one-digit day and month; the format asks for two, so it
        // gets the format message instead of the invalid-date one.
        type(Access::dateField(o.page), "1/2/2025");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Access::dateField(o.page)->errorText().value_or(QString()),
                                  QString("Formato data non valido (gg/mm/aaaa)"), 30000);
        // Six valid digits without the leading hash. The date is still wrong at this point, so the
        // colour gets its message although another field fails in the same save.
        type(Access::colorField(o.page), "FF5733");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Access::colorField(o.page)->errorText().value_or(QString()),
                                  QString("Formato colore non valido (es. #FF5733)"), 30000);
        QCOMPARE(t.service.requestCount(), before);
        QVERIFY(!o.result->has_value());
    }

    // The body's own width decides: 719 pixels give one column, 720 two, with the page title only in the second.
    void columnsAt720() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        t.window->resize(1000, 800);
        // The wide layout has to settle before the frame is measured, or the difference below
        // would be taken from a half-finished resize.
        QTRY_VERIFY_WITH_TIMEOUT(Access::formArea(o.page)->width() > 700 && Access::isTwoColumns(o.page), 30000);
        // The frame around the body takes the same room at both widths.
        const int frame = t.window->width() - Access::formArea(o.page)->width();
        // The window is sized from the wanted body width: if the frame took 40 pixels, a window of
        // 759 would give a body of exactly 719.
        t.window->resize(719 + frame, 800);
        QTRY_COMPARE_WITH_TIMEOUT(Access::formArea(o.page)->width(), 719, 30000);
        QVERIFY(!Access::isTwoColumns(o.page));
        QVERIFY(!Access::pageTitleLabel(o.page)->isVisible());
        QVERIFY(!Access::rightScroll(o.page)->isVisible());
        t.window->resize(720 + frame, 800);
        QTRY_COMPARE_WITH_TIMEOUT(Access::formArea(o.page)->width(), 720, 30000);
        QVERIFY(Access::isTwoColumns(o.page));
        QVERIFY(Access::pageTitleLabel(o.page)->isVisible());
        QVERIFY(Access::rightScroll(o.page)->isVisible());
        // The destination fields are not duplicated for the two layouts; the same field is moved
        // between the scroll areas, so its ancestor tells which layout holds it.
        QVERIFY(Access::rightScroll(o.page)->isAncestorOf(Access::destinationNameField(o.page)));
        // Narrowing again checks the way back: the field has to return to the left column, or it
        // would vanish together with the hidden right one.
        t.window->resize(719 + frame, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!Access::isTwoColumns(o.page), 30000);
        QVERIFY(Access::leftScroll(o.page)->isAncestorOf(Access::destinationNameField(o.page)));
    }

    // The sticky action bar, lit from below, reaches its left edge at every width: its shadow falls above, to the
    // right and below it, never to its left.
    void actionBarCastsNoShadowToItsLeft_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("450") << 450;
        QTest::newRow("1200") << 1200;
    }
    void actionBarCastsNoShadowToItsLeft() {
        QFETCH(int, width);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        t.window->resize(width, 800);
        QTRY_COMPARE_WITH_TIMEOUT(t.window->width(), width, 30000);
        QWidget* bar = Access::actionBar(o.page);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && bar->width() > 100, 30000);
        // Converting to ARGB32 gives the pixels one known layout, so they can be compared exactly
        // with the theme's colour.
        const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor surface = NeumorphicConstants::getActionBarColor();
        const int middle = shown.height() / 2;
        // Half-way up, the four leftmost pixels must be the bare surface colour. A shadow cast to
        // the left would push the surface inwards and tint them.
        for (int x = 0; x < 4; ++x)
            QCOMPARE(QColor(shown.pixel(x, middle)), surface);
        // Below it, its light shadow; not its surface.
        QVERIFY(QColor(shown.pixel(2, shown.height() - 2)) != surface);
    }

    void mapLinkOnlyWebAddresses_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        // The scheme decides. A local file and a phone number are both well-formed URLs, yet the
        // map button must not hand either to the system.
        QTest::newRow("https") << "https://maps.example.com/?q=x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("tel") << "tel:123" << false;
    }
    void mapLinkOnlyWebAddresses() {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        type(Access::mapsField(o.page), link);
        QTest::mouseClick(Access::mapsField(o.page)->suffixButton(), Qt::LeftButton);
        // The context's opener records the addresses instead of launching them, so its size tells
        // whether the link was let through.
        QCOMPARE(t.urlOpener.opened.size(), opened ? 1 : 0);
        if (!opened)
            QCOMPARE(t.notices().historyTexts().last(), "Impossibile aprire il link della mappa: " + link);
    }

    void phoneLink() {
        PageTestContext t(EditorSeed::world());
        // Opened as a user who is not an administrator: the phone link has to work although the
        // form is read-only.
        auto o = open(t, 100, false);
        QTest::mouseClick(Access::destinationPhoneField(o.page)->suffixButton(), Qt::LeftButton);
        QCOMPARE(t.urlOpener.opened.size(), 1);
        QCOMPARE(t.urlOpener.opened.first().scheme(), QString("tel"));
        // The number keeps its plus sign and its spaces on the way into the URL.
        QCOMPARE(t.urlOpener.opened.first().path(), QString("+39 02 1234"));
    }

    void driveButtons_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("token"); // "-" absent
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("shows"); // documents, drive or none
        // Storage 0 hides both buttons whatever the token is. With storage on, a token shows the
        // documents, while an empty one offers the connection to an administrator and the
        // documents to a user. A token that is absent gives the user nothing.
        QTest::newRow("no storage") << 0 << "abc" << true << "none";
        QTest::newRow("empty token admin") << 1 << "" << true << "drive";
        QTest::newRow("empty token user") << 1 << "" << false << "documents";
        QTest::newRow("token admin") << 1 << "abc" << true << "documents";
        QTest::newRow("no token user") << 1 << "-" << false << "none";
    }
    void driveButtons() {
        QFETCH(int, storage);
        QFETCH(QString, token);
        QFETCH(bool, admin);
        QFETCH(QString, shows);
        // An absent token becomes a JSON null, which the page tells apart from an empty string:
        // for a user the first gives no button and the second gives the documents.
        Json tokenJson = token == "-" ? Json() : Json(token.toStdString());
        PageTestContext t(EditorSeed::world(EditorSeed::company(storage, tokenJson)));
        auto o = open(t, 100, admin);
        QCOMPARE(Access::documentsButton(o.page) != nullptr, shows == "documents");
        QCOMPARE(Access::driveButton(o.page) != nullptr, shows == "drive");
    }

    void connectDriveStoresToken() {
        PageTestContext t(EditorSeed::world(EditorSeed::company(1, Json(""))));
        auto o = open(t, 100);
        // The login is a replaceable member of the page, so the test answers at once with the two
        // values that a real sign-in would deliver.
        o.page->connectDriveLogin = []() -> QCoro::Task<std::optional<QMap<QString, QString>>> {
            QMap<QString, QString> answer{{"refreshToken", "tok-1"}, {"folderId", "folder-9"}};
            co_return answer;
        };
        QTest::mouseClick(Access::driveButton(o.page), Qt::LeftButton);
        // value(0) gives an empty string while the list is still empty, so the comparison can be
        // polled without reading past its end.
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().value(0), QString("Google Drive collegato con successo!"),
                                  30000);
        const auto rows = t.service.rows("CM01_COMPANY");
        QCOMPARE(text(rows[0], "CM01_GOOGLEDRIVE_TOKEN"), QString("tok-1"));
        QCOMPARE(text(rows[0], "CM01_GOOGLEDRIVE_ID"), QString("folder-9"));
        // The documents button comes into being after the token is stored, so it is waited for by
        // pointer and not looked up once.
        QTRY_VERIFY_WITH_TIMEOUT(Access::documentsButton(o.page), 30000);
    }
};

// The class carries Q_OBJECT inside a .cpp, so the moc output has to be included after it for the
// test slots to be found and linked.
QTEST_MAIN(TestEngagementEditPage)
#include "tst_engagement_edit_page.moc"
