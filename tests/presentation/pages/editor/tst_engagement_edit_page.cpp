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
#include "support/engagement_edit_page_test_access.h"
#include "support/fault_proxy.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

using Json = nlohmann::ordered_json;
using Access = EngagementEditPageTestAccess;

namespace {
// Pushes the editor over a plain page and keeps what it pops with.
struct Opened {
    EngagementEditPage* page = nullptr;
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
    QCoro::Task<> waiter;
};

QCoro::Task<> keepResult(QCoro::Task<QVariant> pushed, std::shared_ptr<std::optional<QVariant>> into) {
    QVariant value = co_await pushed;
    *into = value;
}

Opened open(PageTestContext& t, std::optional<int> id, std::optional<bool> admin = true) {
    t.show(new Page(*t.context));
    Opened o;
    o.page = new EngagementEditPage(*t.context, EditorSeed::user(admin), id);
    auto pushed = t.navigator().push(o.page);
    o.waiter = keepResult(std::move(pushed), o.result);
    auto* page = o.page;
    waitUntil([page] { return Access::isSettled(page); }, 30000);
    QCoreApplication::processEvents();
    return o;
}

void type(NeumorphicInputField* field, const QString& text) {
    field->lineEdit()->selectAll();
    QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(field->lineEdit(), text);
}

Json stored(PageTestContext& t, int id) {
    for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() == id)
            return r;
    return Json();
}

// A text column of a stored row.
QString text(const Json& row, const char* key) {
    return QString::fromStdString(row[key].get<std::string>());
}

QString titleOf(PageTestContext& t, int id) {
    return text(stored(t, id), "EN01_TITLE");
}

template <class D> D* waitFor(PageTestContext& t) {
    D* dialog = nullptr;
    waitUntil([&] { return (dialog = t.window->findChild<D*>()) != nullptr && dialog->isVisible(); }, 30000);
    return dialog;
}

// Opens the vehicle selector with a click on its panel, toggles one row and confirms; true once it has closed.
bool toggleVehicle(PageTestContext& t, EngagementEditPage* page, int row) {
    QTest::mouseClick(Access::vehicleSelector(page), Qt::LeftButton);
    auto* dialog = waitFor<ResourceSelector>(t);
    if (!dialog)
        return false;
    dialog->toggleRow(row);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    return waitUntil([&] { return !t.window->findChild<ResourceSelector*>(); }, 30000);
}

// Clicks "Duplica", taps the days of March 2026 in the selector and confirms them.
bool chooseDays(PageTestContext& t, EngagementEditPage* page, const QList<int>& days) {
    QTest::mouseClick(Access::duplicateButton(page), Qt::LeftButton);
    auto* selector = waitFor<NeumorphicMultiDateSelector>(t);
    if (!selector)
        return false;
    for (int day : days)
        emit selector->grid()->dayTapped(QDate(2026, 3, day));
    QTest::mouseClick(selector->duplicateButton(), Qt::LeftButton);
    return true;
}

// The stored engagements of a series other than the one given.
QList<Json> seriesRows(PageTestContext& t, int series, int except) {
    QList<Json> found;
    for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
        if (r["EN01_ID"].get<int>() != except && r["EN01_ID_DUPLICA"].get<int>() == series)
            found << r;
    return found;
}

int linksOf(PageTestContext& t, const char* table, int engagement) {
    int n = 0;
    for (const auto& r : t.service.rows(table))
        if (r[std::string(table).substr(0, 4) + "_ID_EN01"].get<int>() == engagement)
            ++n;
    return n;
}

// Books vehicle 20 on a day of March 2026 from 09:30 to 10:00, straight on the service.
void bookVehicle(PageTestContext& t, int id, int day) {
    const QString start = QStringLiteral("2026-03-%1T09:30:00.000").arg(day, 2, 10, QLatin1Char('0'));
    const QString end = QStringLiteral("2026-03-%1T10:00:00.000").arg(day, 2, 10, QLatin1Char('0'));
    t.service.exec(QStringLiteral("INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, "
                                  "EN01_DATE_END, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) VALUES "
                                  "(%1, 5, 'Occupato', '%2', '%3', 0, '&h00000000', 0)")
                       .arg(id)
                       .arg(start, end));
    t.service.exec(QStringLiteral("INSERT INTO LK02_LINKS_EN01_VE01 (LK02_ID_CM01, LK02_ID_EN01, LK02_ID_VE01, "
                                  "LK02_ISDELETED) VALUES (5, %1, 20, 0)")
                       .arg(id));
}
} // namespace

class TestEngagementEditPage : public QObject {
    Q_OBJECT
private slots:
    // As the app runs: its own locale en_US (a 12-hour one), the system's clock on 24 hours unless a test says.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init() { EngagementFormRules::setSystemLocale(QLocale(QLocale::Italian, QLocale::Italy)); }
    void cleanup() { EngagementFormRules::setSystemLocale(std::nullopt); }

    // The fields follow the system's clock, not the app's en_US; a save of what they show keeps the stored times.
    void timesFollowTheSystemClock_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("24h") << "it_IT"
                             << "09:00"
                             << "11:00";
        QTest::newRow("12h") << "en_US"
                             << "9:00 AM"
                             << "11:00 AM";
    }
    void timesFollowTheSystemClock() {
        QFETCH(QString, locale);
        QFETCH(QString, start);
        QFETCH(QString, end);
        EngagementFormRules::setSystemLocale(QLocale(locale));
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        QCOMPARE(Access::startTimeField(o.page)->text(), start);
        QCOMPARE(Access::endTimeField(o.page)->text(), end);
        QCOMPARE(Access::model(o.page).startTime(), QTime(9, 0));
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(text(stored(t, 100), "EN01_DATE_INI"), QString("2026-03-16T09:00:00.000"));
        QCOMPARE(text(stored(t, 100), "EN01_DATE_END"), QString("2026-03-16T11:00:00.000"));
    }

    void modes_data() {
        QTest::addColumn<int>("admin"); // 1 true, 0 false, -1 absent
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("title");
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
        if (admin >= 0)
            flag = admin == 1;
        auto o = open(t, std::nullopt, flag);
        QCOMPARE(Access::model(o.page).isReadOnly(), readOnly);
        QCOMPARE(Access::model(o.page).title(), title);
        QCOMPARE(Access::titleField(o.page)->lineEdit()->isReadOnly(), readOnly);
        QCOMPARE(Access::saveButton(o.page) != nullptr, !readOnly);
    }

    void newEngagementDefaults_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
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
        t.clock->set(QDateTime(QDate(2026, 3, 16), now));
        auto o = open(t, std::nullopt);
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
        QCOMPARE(Access::model(o.page).selectedColor().rgba(), 0xFFFF5733u);
        // Operator 2 is linked twice: one selection.
        QCOMPARE(Access::model(o.page).selectedEmployeeIds(), QList<int>{2});
        QCOMPARE(Access::model(o.page).selectedVehicleIds(), QList<int>{20});
        QCOMPARE(Access::employeeCountLabel(o.page)->text(), QString("1 selezionati"));
        QCOMPARE(Access::employeeNamesLabel(o.page)->text(), QString("Bruno Rossi"));
        QVERIFY(Access::deleteButton(o.page) && Access::duplicateButton(o.page) && Access::backButton(o.page));
        // A loaded text shows from its start.
        QCOMPARE(Access::mapsField(o.page)->lineEdit()->cursorPosition(), 0);
    }

    void missingColorShowsDefaultText() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 101);
        QCOMPARE(Access::colorField(o.page)->text(), QString("#4287f5"));
        QCOMPARE(Access::model(o.page).selectedColor().rgba(), 0xFF4287F5u);
    }

    // A colour stored empty (by an earlier save) or unreadable reopens as the default, and the engagement saves
    // again with that colour.
    void unreadableStoredColorReopensAsDefaultAndSaves_data() {
        QTest::addColumn<QString>("storedColor");
        QTest::newRow("empty") << "";
        QTest::newRow("hash alone") << "#";
        QTest::newRow("prefix alone") << "&h00";
        QTest::newRow("five digits") << "&h0012345";
    }
    void unreadableStoredColorReopensAsDefaultAndSaves() {
        QFETCH(QString, storedColor);
        PageTestContext t(EditorSeed::world());
        t.service.exec(
            QStringLiteral("UPDATE EN01_ENGAGEMENTS SET EN01_COLOR_ENG = '%1' WHERE EN01_ID = 100").arg(storedColor));
        auto o = open(t, 100);
        QCOMPARE(Access::colorField(o.page)->text(), QString("#4287f5"));
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        QCOMPARE(text(stored(t, 100), "EN01_COLOR_ENG"), QString("&h004287f5"));
    }

    // A colour field emptied by the user stores the default, not an empty text.
    void emptiedColorFieldStoresTheDefault() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::colorField(o.page), "");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(text(stored(t, 100), "EN01_COLOR_ENG"), QString("&h004287f5"));
        auto again = open(t, 100);
        QCOMPARE(Access::colorField(again.page)->text(), QString("#4287f5"));
    }

    void offlineAndNotCachedShowsOnlyTheError() {
        PageTestContext t(EditorSeed::world());
        t.connectivity.monitor().report({});
        auto o = open(t, 100);
        QVERIFY(Access::model(o.page).errorMessage().has_value());
        QVERIFY(Access::model(o.page).errorMessage()->startsWith("Errore nel caricamento dei dati dell'intervento: "));
        QVERIFY(Access::errorLabel(o.page)->isVisible());
        QVERIFY(!Access::formArea(o.page)->isVisible());
    }

    void closingDuringReadsLeavesNothing() {
        PageTestContext t(EditorSeed::world());
        t.service.faults().stall(QStringLiteral("EN01_ENGAGEMENTS"), 300);
        t.show(new Page(*t.context));
        auto* page = new EngagementEditPage(*t.context, EditorSeed::user(true), 100);
        auto pushed = t.navigator().push(page);
        QTRY_VERIFY_WITH_TIMEOUT(t.service.requestCount(QStringLiteral("EN01_ENGAGEMENTS")) > 0, 30000);
        t.navigator().pop();
        // The stalled read ends after the page has gone.
        QTRY_COMPARE_WITH_TIMEOUT(ApiClient::exchangesInFlight(), 0, 30000);
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    // A typed date rolls over; the save's checks then say what each field lacks, and nothing is sent.
    void dateTyping() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        type(Access::dateField(o.page), "31/02/2025");
        QCOMPARE(Access::model(o.page).selectedDate()->date(), QDate(2025, 3, 3));
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(Access::dateField(o.page)->errorText().value_or(QString()), QString("Data non valida"));
        QCOMPARE(t.notices().historyTexts().last(), QString("Compila tutti i campi obbligatori per l'intervento."));
        type(Access::dateField(o.page), "1/2/2025");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(Access::dateField(o.page)->errorText().value_or(QString()),
                     QString("Formato data non valido (gg/mm/aaaa)"));
        type(Access::colorField(o.page), "FF5733");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(Access::colorField(o.page)->errorText().value_or(QString()),
                     QString("Formato colore non valido (es. #FF5733)"));
        QCOMPARE(t.service.requestCount(), before);
        QVERIFY(!o.result->has_value());
    }

    // The body's own width decides: 719 pixels give one column, 720 two, with the page title only in the second.
    void columnsAt720() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        t.window->resize(1000, 800);
        QTRY_VERIFY(Access::formArea(o.page)->width() > 700 && Access::isTwoColumns(o.page));
        // The frame around the body takes the same room at both widths.
        const int frame = t.window->width() - Access::formArea(o.page)->width();
        t.window->resize(719 + frame, 800);
        QTRY_COMPARE(Access::formArea(o.page)->width(), 719);
        QVERIFY(!Access::isTwoColumns(o.page));
        QVERIFY(!Access::pageTitleLabel(o.page)->isVisible());
        QVERIFY(!Access::rightScroll(o.page)->isVisible());
        t.window->resize(720 + frame, 800);
        QTRY_COMPARE(Access::formArea(o.page)->width(), 720);
        QVERIFY(Access::isTwoColumns(o.page));
        QVERIFY(Access::pageTitleLabel(o.page)->isVisible());
        QVERIFY(Access::rightScroll(o.page)->isVisible());
        QVERIFY(Access::rightScroll(o.page)->isAncestorOf(Access::destinationNameField(o.page)));
        t.window->resize(719 + frame, 800);
        QTRY_VERIFY(!Access::isTwoColumns(o.page));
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
        QTRY_COMPARE(t.window->width(), width);
        QWidget* bar = Access::actionBar(o.page);
        QTRY_VERIFY(bar->isVisible() && bar->width() > 100);
        const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor surface = NeumorphicConstants::getActionBarColor();
        const int middle = shown.height() / 2;
        for (int x = 0; x < 4; ++x)
            QCOMPARE(QColor(shown.pixel(x, middle)), surface);
        // Below it, its light shadow; not its surface.
        QVERIFY(QColor(shown.pixel(2, shown.height() - 2)) != surface);
    }

    void mapLinkOnlyWebAddresses_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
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
        QCOMPARE(t.urlOpener.opened.size(), opened ? 1 : 0);
        if (!opened)
            QCOMPARE(t.notices().historyTexts().last(), "Impossibile aprire il link della mappa: " + link);
    }

    void phoneLink() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100, false);
        QTest::mouseClick(Access::destinationPhoneField(o.page)->suffixButton(), Qt::LeftButton);
        QCOMPARE(t.urlOpener.opened.size(), 1);
        QCOMPARE(t.urlOpener.opened.first().scheme(), QString("tel"));
        QCOMPARE(t.urlOpener.opened.first().path(), QString("+39 02 1234"));
    }

    void driveButtons_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("token"); // "-" absent
        QTest::addColumn<bool>("admin");
        QTest::addColumn<QString>("shows"); // documents, drive or none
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
        Json tokenJson = token == "-" ? Json() : Json(token.toStdString());
        PageTestContext t(EditorSeed::world(EditorSeed::company(storage, tokenJson)));
        auto o = open(t, 100, admin);
        QCOMPARE(Access::documentsButton(o.page) != nullptr, shows == "documents");
        QCOMPARE(Access::driveButton(o.page) != nullptr, shows == "drive");
    }

    void connectDriveStoresToken() {
        PageTestContext t(EditorSeed::world(EditorSeed::company(1, Json(""))));
        auto o = open(t, 100);
        o.page->connectDriveLogin = []() -> QCoro::Task<std::optional<QMap<QString, QString>>> {
            QMap<QString, QString> answer{{"refreshToken", "tok-1"}, {"folderId", "folder-9"}};
            co_return answer;
        };
        QTest::mouseClick(Access::driveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(t.notices().historyTexts().value(0), QString("Google Drive collegato con successo!"));
        const auto rows = t.service.rows("CM01_COMPANY");
        QCOMPARE(text(rows[0], "CM01_GOOGLEDRIVE_TOKEN"), QString("tok-1"));
        QCOMPARE(text(rows[0], "CM01_GOOGLEDRIVE_ID"), QString("folder-9"));
        QTRY_VERIFY(Access::documentsButton(o.page));
    }

    // ---- save ----

    void timeOrderRefused() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::endTimeField(o.page), "09:00");
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(t.notices().historyTexts().value(0),
                     QString("L'ora di fine non può essere precedente o uguale all'ora di inizio."));
        QCOMPARE(t.service.requestCount(), before);
    }

    // Each refusal before anything is sent: its notice and colour, and no request.
    void saveChecks_data() {
        QTest::addColumn<QString>("lack");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<quint32>("background");
        QTest::newRow("offline") << "offline"
                                 << "     Sei offline. Impossibile salvare i dati." << 0xFFFF9800u;
        QTest::newRow("no title") << "title"
                                  << "Compila tutti i campi obbligatori per l'intervento." << 0xFFFD6328u;
        QTest::newRow("no end time") << "end"
                                     << "Compila tutti i campi obbligatori per l'intervento." << 0xFFFD6328u;
        QTest::newRow("no resources") << "resources"
                                      << "Seleziona almeno un operatore o un veicolo." << 0xFFFD6328u;
    }
    void saveChecks() {
        QFETCH(QString, lack);
        QFETCH(QString, notice);
        QFETCH(quint32, background);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        if (lack != "title")
            type(Access::titleField(o.page), "Nuovo");
        if (lack == "end")
            type(Access::endTimeField(o.page), "");
        if (lack != "resources") {
            QVERIFY(toggleVehicle(t, o.page, 1));
            QCOMPARE(Access::model(o.page).selectedVehicleIds(), QList<int>{21});
        }
        if (lack == "offline")
            t.connectivity.service().setLogicalOffline(true);
        const int before = t.service.requestCount();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(t.notices().historyTexts(), QStringList{notice});
        QCOMPARE(t.notices().history().last().background.rgba(), background);
        QCOMPARE(t.service.requestCount(), before);
        QCOMPARE(Access::model(o.page).saveAttempted(), lack != "offline");
        QVERIFY(!Access::model(o.page).isSaving() && !o.result->has_value());
    }

    // The red border shows once a save was tried with nothing chosen, goes with the first resource and comes back
    // when both are emptied again.
    void missingResourcesRefused() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, std::nullopt);
        type(Access::titleField(o.page), "Nuovo");
        QVERIFY(!Access::employeeSelector(o.page)->property("error").toBool());
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(t.notices().historyTexts().value(0), QString("Seleziona almeno un operatore o un veicolo."));
        QVERIFY(Access::employeeSelector(o.page)->property("error").toBool());
        QVERIFY(Access::vehicleSelector(o.page)->property("error").toBool());
        for (bool choose : {true, false}) {
            QVERIFY(toggleVehicle(t, o.page, 0));
            QCOMPARE(Access::model(o.page).selectedVehicleIds().isEmpty(), !choose);
            QCOMPARE(Access::employeeSelector(o.page)->property("error").toBool(), !choose);
            QCOMPARE(Access::vehicleSelector(o.page)->property("error").toBool(), !choose);
        }
    }

    void unchangedEditWritesNoLink() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        t.service.faults().resetCounts();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        // Only the reads of the two link lists.
        QCOMPARE(t.service.requestCount("LK01_LINKS_EN01_EM01"), 1);
        QCOMPARE(t.service.requestCount("LK02_LINKS_EN01_VE01"), 1);
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
    }

    // Saved unchanged, an engagement that ends on a later day keeps its end day, the overnight one included.
    void multiDayEditKeepsItsEndDay_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("end");
        QTest::newRow("next day") << 101 << "2026-03-19T17:00";
        QTest::newRow("overnight") << 102 << "2026-03-17T02:00";
    }
    void multiDayEditKeepsItsEndDay() {
        QFETCH(int, id);
        QFETCH(QString, end);
        const Json seed = EditorSeed::worldWith(
            {102, "Notte", "2026-03-16T22:00:00.000", "2026-03-17T02:00:00.000", "LK01", 7, 3, "&h00112233"});
        PageTestContext t(seed);
        auto o = open(t, id);
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        QVERIFY(text(stored(t, id), "EN01_DATE_END").startsWith(end));
    }

    void linkFailureAfterCreateLeavesNoEngagement() {
        PageTestContext t(EditorSeed::world());
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Con link");
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK02_LINKS_EN01_VE01"), 500);
        QVERIFY(toggleVehicle(t, n.page, 1)); // vehicle 21, free at the default time
        QCOMPARE(Access::model(n.page).selectedVehicleIds().size(), 1);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(t.notices().historyTexts().join("|").contains("Errore durante il salvataggio: "));
        QTRY_VERIFY(!Access::model(n.page).isSaving());
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before);
        // A retry once the links work makes exactly one.
        t.service.faults().clear();
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(n.result->has_value());
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
    }

    // A relay lets the new engagement's create through and answers "ok" in the service's place: the notice says in
    // the app's words that the answer could not be read, and the user's second "Salva" goes out under the same key,
    // so that the engagement the service stored is the one that gets its vehicle.
    void aCreateAnsweredWithoutItsRowIsStoredOnce() {
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Risposta persa");
        QVERIFY(toggleVehicle(t, n.page, 1));
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        FaultProxy::Fault relay{FaultProxy::Kind::replaceAnswer, "POST", "/api-new/v1/EN01_ENGAGEMENTS"};
        relay.answer = FaultProxy::answerOf(200, "OK", "application/json", R"({"result":"ok"})");
        proxy.add(relay);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(!t.notices().historyTexts().isEmpty());
        QTRY_VERIFY(!Access::model(n.page).isSaving());
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Errore durante il salvataggio: Exception: Non è stato possibile leggere la risposta del "
                         "servizio dati: i dati potrebbero essere stati salvati. Puoi ripetere il salvataggio, non "
                         "verrà creato un doppione."));
        QVERIFY(!t.notices().historyTexts().join("|").contains("FormatException"));
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        QVERIFY(!n.result->has_value());

        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(n.result->has_value());
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento salvato con successo!"));
        const auto rows = t.service.rows("EN01_ENGAGEMENTS");
        QCOMPARE(int(rows.size()), before + 1);
        const int id = rows.back()["EN01_ID"].get<int>();
        QCOMPARE(titleOf(t, id), QString("Risposta persa"));
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 1);
        const QList<QByteArray> keys = proxy.idempotencyKeys("POST", "/api-new/v1/EN01_ENGAGEMENTS");
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys[0], keys[1]);
    }

    // When the new engagement cannot be taken back either, the editor becomes its editor: a retry puts its links
    // right and makes no second engagement.
    void createdEngagementThatStaysIsEditedOnRetry() {
        PageTestContext t(EditorSeed::world());
        auto n = open(t, std::nullopt);
        type(Access::titleField(n.page), "Resta");
        QVERIFY(toggleVehicle(t, n.page, 1));
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK02_LINKS_EN01_VE01"), 500);
        t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(!t.notices().historyTexts().isEmpty());
        QTRY_VERIFY(!Access::model(n.page).isSaving());
        // One notice says what stands and what did not go.
        QCOMPARE(t.notices().historyTexts().size(), 1);
        QVERIFY2(t.notices().historyTexts().last().startsWith(
                     "L'intervento «Resta» è stato salvato, ma non tutti i suoi operatori e veicoli sono stati "
                     "aggiornati. Exception: Errore nell'inviare i dati a LK02_LINKS_EN01_VE01: 500"),
                 qPrintable(t.notices().historyTexts().last()));
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        QVERIFY(n.page->engagementId().has_value());
        const int id = *n.page->engagementId();
        QCOMPARE(text(stored(t, id), "EN01_TITLE"), QString("Resta"));
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 0);
        QCOMPARE(Access::pageTitleLabel(n.page)->text(), QString("Modifica Intervento"));
        t.service.faults().clear();
        QTest::mouseClick(Access::saveButton(n.page), Qt::LeftButton);
        QTRY_VERIFY(n.result->has_value());
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 1);
        QCOMPARE(linksOf(t, "LK02_LINKS_EN01_VE01", id), 1);
    }

    // A clash check that cannot be made ends the save with the save's error and writes nothing.
    void failedConflictCheckEndsTheSave() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        type(Access::titleField(o.page), "Cambiato");
        t.service.faults().failWith(QByteArray("GET"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_VERIFY(!t.notices().historyTexts().isEmpty());
        QVERIFY(t.notices().history().last().text.startsWith("Errore durante il salvataggio: "));
        QCOMPARE(t.notices().history().last().background.rgba(), 0xFFEA2828u);
        QTRY_VERIFY(!Access::model(o.page).isSaving());
        QVERIFY(Access::saveButton(o.page));
        QCOMPARE(titleOf(t, 100), QString("Consegna"));
        QVERIFY(!o.result->has_value());
    }

    void clashOpensDialogAndWritesNothing() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        // Move 111 onto engagement 100's time and day: operator 2 is busy there.
        type(Access::dateField(o.page), "16/03/2026");
        type(Access::startTimeField(o.page), "09:30");
        type(Access::endTimeField(o.page), "10:30");
        int shown = 0;
        o.page->showConflictDialog = [&shown](QWidget*, ConflictCheckResult result, QColor) -> QCoro::Task<> {
            if (result.hasConflicts())
                ++shown;
            co_return;
        };
        t.service.faults().resetCounts();
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        QTRY_COMPARE(shown, 1);
        QTRY_VERIFY(!Access::model(o.page).isSaving());
        QVERIFY(!o.result->has_value());
        for (const auto& row : t.service.rows("EN01_ENGAGEMENTS"))
            if (row["EN01_ID"].get<int>() == 111)
                QVERIFY(text(row, "EN01_DATE_INI").startsWith("2026-03-24"));
    }

    void seriesSave_data() {
        QTest::addColumn<bool>("all");
        QTest::newRow("only this") << false;
        QTest::newRow("whole series") << true;
    }
    void seriesSave() {
        QFETCH(bool, all);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        type(Access::titleField(o.page), "Serie nuova");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(all ? alert->confirmButton() : alert->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(titleOf(t, 111), QString("Serie nuova"));
        QCOMPARE(titleOf(t, 110), all ? QString("Serie nuova") : QString("Serie"));
        QCOMPARE(titleOf(t, 112), all ? QString("Serie nuova") : QString("Serie"));
        // Members keep their own day.
        QVERIFY(text(stored(t, 112), "EN01_DATE_INI").startsWith("2026-03-25"));
        QStringList expected{"Intervento salvato con successo!"};
        if (all)
            expected.prepend("Tutti gli interventi duplicati sono stati aggiornati.");
        QCOMPARE(t.notices().historyTexts(), expected);
    }

    // A carry-over that a failure stops: the engagement stands, and so do the members updated before it; one notice
    // says both, and the editor goes as after any save that stood.
    void failedCarryOverIsReported_data() {
        QTest::addColumn<int>("passing"); // member updates that go through before the refused one
        QTest::newRow("the first member refused") << 0;
        QTest::newRow("the second member refused") << 1;
    }
    void failedCarryOverIsReported() {
        QFETCH(int, passing);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, 111);
        type(Access::titleField(o.page), "Serie nuova");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        FaultProxy::Fault refusal{FaultProxy::Kind::refuse, "PUT", "/api-new/v1/EN01_ENGAGEMENTS"};
        refusal.skip = passing;
        proxy.add(refusal);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        const QStringList texts = t.notices().historyTexts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(
            texts[0].startsWith("Intervento salvato, ma errore durante la propagazione delle modifiche: Exception: "),
            qPrintable(texts[0]));
        QVERIFY2(texts[0].endsWith(QString("(interventi della serie aggiornati prima dell'errore: %1)").arg(passing)),
                 qPrintable(texts[0]));
        QCOMPARE(t.notices().history().last().background, Notices::orange());
        QCOMPARE(titleOf(t, 111), QString("Serie nuova"));
        const int carried = int(titleOf(t, 110) == "Serie nuova") + int(titleOf(t, 112) == "Serie nuova");
        QCOMPARE(carried, passing);
    }

    // A member that the carried-over times would double-book keeps its old times and its day is named.
    void seriesSaveSkipsAClashingMember() {
        const Json seed =
            EditorSeed::worldWith({120, "Altro", "2026-03-24T15:00:00.000", "2026-03-24T16:00:00.000", "LK01", 50, 2});
        PageTestContext t(seed);
        auto o = open(t, 110);
        type(Access::startTimeField(o.page), "15:00");
        type(Access::endTimeField(o.page), "16:00");
        QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicConfirmAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QVERIFY(text(stored(t, 111), "EN01_DATE_INI").startsWith("2026-03-24T10:00"));
        QVERIFY(text(stored(t, 112), "EN01_DATE_INI").startsWith("2026-03-25T15:00"));
        QCOMPARE(t.notices().historyTexts(),
                 QStringList({"Interventi duplicati aggiornati, tranne quelli in conflitto del 24/03/2026.",
                              "Intervento salvato con successo!"}));
    }

    // ---- duplication ----

    void duplicationSkipsABusyDay() {
        const Json seed = EditorSeed::worldWith(
            {130, "Occupato", "2026-03-18T09:30:00.000", "2026-03-18T10:00:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        QTest::mouseClick(Access::duplicateButton(o.page), Qt::LeftButton);
        auto* selector = waitFor<NeumorphicMultiDateSelector>(t);
        QVERIFY(selector);
        // The form's own day cannot be chosen.
        QVERIFY(selector->isDisabled(QDate(2026, 3, 16)));
        for (int day : {17, 18, 19})
            emit selector->grid()->dayTapped(QDate(2026, 3, day));
        QTest::mouseClick(selector->duplicateButton(), Qt::LeftButton);
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        QVERIFY(conflicts->proceedButton());
        const auto labels = conflicts->findChildren<QLabel*>();
        QStringList texts;
        for (auto* l : labels)
            texts << l->text();
        QVERIFY(texts.contains("• 18/03/2026: 1 Veicoli occupati."));
        QVERIFY(texts.contains("Vuoi procedere duplicando l'intervento SOLO nelle date senza conflitti (2 date)?"));
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + 2);
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), 100);
        int copies = 0;
        for (const auto& r : t.service.rows("EN01_ENGAGEMENTS"))
            if (r["EN01_ID"].get<int>() != 100 && r["EN01_ID_DUPLICA"].get<int>() == 100)
                ++copies;
        QCOMPARE(copies, 2);
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Duplicazione completata con successo: 2 interventi creati."));
    }

    // Without both times nothing is asked; a clash check that fails ends the duplication with its error.
    void duplicationRefusals_data() {
        QTest::addColumn<bool>("withoutStart");
        QTest::newRow("no start time") << true;
        QTest::newRow("check fails") << false;
    }
    void duplicationRefusals() {
        QFETCH(bool, withoutStart);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        if (withoutStart) {
            type(Access::startTimeField(o.page), "");
            QTest::mouseClick(Access::duplicateButton(o.page), Qt::LeftButton);
            QTRY_COMPARE(t.notices().historyTexts(),
                         QStringList{"Compila tutti i campi obbligatori per l'intervento."});
            // The refusal's notice comes from the click that would have opened the selector.
            QVERIFY(!t.window->findChild<NeumorphicMultiDateSelector*>());
        } else {
            t.service.faults().failWith(QByteArray("GET"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
            QVERIFY(chooseDays(t, o.page, {17}));
            QTRY_VERIFY(!t.notices().historyTexts().isEmpty());
            QVERIFY(t.notices().history().last().text.startsWith("Errore durante la duplicazione: "));
            QCOMPARE(t.notices().history().last().background.rgba(), 0xFFF44336u);
        }
        QTRY_VERIFY(!Access::model(o.page).isSaving());
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before);
        QVERIFY(!o.result->has_value());
    }

    // A day found free before the conflicts dialog but booked while it waited is skipped and named; with nothing
    // left to copy the editor stays open.
    void duplicationSkipsADayBookedMeanwhile_data() {
        QTest::addColumn<QList<int>>("bookedMeanwhile");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("one day") << QList<int>{19} << 1
                                 << QStringList{"Date saltate perché nel frattempo occupate: 19/03/2026.",
                                                "Duplicazione completata con successo: 1 interventi creati."};
        QTest::newRow("every free day") << QList<int>{17, 19} << 0
                                        << QStringList{"Date saltate perché nel frattempo occupate: 17/03/2026, "
                                                       "19/03/2026."};
    }
    void duplicationSkipsADayBookedMeanwhile() {
        QFETCH(QList<int>, bookedMeanwhile);
        QFETCH(int, copies);
        QFETCH(QStringList, notices);
        const Json seed = EditorSeed::worldWith(
            {130, "Occupato", "2026-03-18T09:30:00.000", "2026-03-18T10:00:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        // A page that saved copies pops and goes.
        const QPointer<EngagementEditPage> page = o.page;
        QVERIFY(chooseDays(t, o.page, {17, 18, 19}));
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        int id = 140;
        for (int day : bookedMeanwhile)
            bookVehicle(t, id++, day);
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_COMPARE(t.notices().historyTexts(), notices);
        QTRY_VERIFY(!page || !Access::model(page).isSaving());
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(int(made.size()), copies);
        if (copies == 1)
            QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-17T09:00"));
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), copies > 0 ? 100 : 0);
        // A page that saved copies hands its result on as it pops; one that did not stays with none.
        if (copies > 0)
            QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->has_value(), copies > 0);
        if (copies > 0)
            QCOMPARE(o.result->value().toBool(), true);
    }

    // An end before the start makes copies that end the next day, and that next-day span is the one checked.
    void overnightDuplicationChecksTheWrittenSpan() {
        const Json seed =
            EditorSeed::worldWith({130, "Notte", "2026-03-18T01:00:00.000", "2026-03-18T01:30:00.000", "LK02", 30, 20});
        PageTestContext t(seed);
        auto o = open(t, 100);
        type(Access::startTimeField(o.page), "22:00");
        type(Access::endTimeField(o.page), "02:00");
        QVERIFY(chooseDays(t, o.page, {17, 19}));
        auto* conflicts = waitFor<DuplicateConflictsDialog>(t);
        QVERIFY(conflicts);
        QStringList texts;
        for (auto* l : conflicts->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY2(texts.contains("• 17/03/2026: 1 Veicoli occupati."), qPrintable(texts.join("|")));
        QTest::mouseClick(conflicts->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(made.size(), 1);
        QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-19T22:00"));
        QVERIFY(text(made[0], "EN01_DATE_END").startsWith("2026-03-20T02:00"));
        // The source keeps its stored times; it only joins the series.
        QVERIFY(text(stored(t, 100), "EN01_DATE_INI").startsWith("2026-03-16T09:00"));
    }

    // Copies of the master, and of a member, join the series the source is in; the source is left as it was.
    void reDuplicationJoinsTheSeries_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("master") << 110;
        QTest::newRow("member") << 111;
    }
    void reDuplicationJoinsTheSeries() {
        QFETCH(int, source);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, source);
        const Json before = stored(t, source);
        QVERIFY(chooseDays(t, o.page, {26, 27}));
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        QCOMPARE(t.notices().historyTexts().last(),
                 QString("Duplicazione completata con successo: 2 interventi creati."));
        QVERIFY(stored(t, source) == before);
        // 110, 111, 112 and the two new copies, each copy with its operator.
        const auto series = seriesRows(t, 110, 0);
        QCOMPARE(series.size(), 5);
        for (const auto& r : series)
            QCOMPARE(linksOf(t, "LK01_LINKS_EN01_EM01", r["EN01_ID"].get<int>()), 1);
    }

    // A copy whose links fail is taken back; the source became the master with the first copy, and the notice says
    // how many copies stand.
    void failurePartWayLeavesOneSeries() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int engagementsBefore = int(t.service.rows("EN01_ENGAGEMENTS").size());
        const int vehicleLinksBefore = int(t.service.rows("LK02_LINKS_EN01_VE01").size());
        // Engagement requests answer slowly, so the operator links can be made to fail after the first copy.
        t.service.faults().stall(QStringLiteral("EN01_ENGAGEMENTS"), 150);
        QVERIFY(chooseDays(t, o.page, {17, 18, 19}));
        QVERIFY(waitUntil(
            [&] {
                const auto made = seriesRows(t, 100, 100);
                return !made.isEmpty() && linksOf(t, "LK01_LINKS_EN01_EM01", made[0]["EN01_ID"].get<int>()) == 1;
            },
            30000));
        t.service.faults().failWith(QByteArray("POST"), QStringLiteral("LK01_LINKS_EN01_EM01"), 500);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante la duplicazione: "),
                                 30000);
        QTRY_VERIFY(!Access::model(o.page).isSaving());
        const auto last = t.notices().history().last();
        QVERIFY2(last.text.endsWith("(interventi creati prima dell'errore: 1)"), qPrintable(last.text));
        QCOMPARE(last.background.rgba(), 0xFFF44336u);
        const auto made = seriesRows(t, 100, 100);
        QCOMPARE(made.size(), 1);
        QVERIFY(text(made[0], "EN01_DATE_INI").startsWith("2026-03-17T09:00"));
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), engagementsBefore + 1);
        // The failed copy's vehicle link went with it.
        QCOMPARE(int(t.service.rows("LK02_LINKS_EN01_VE01").size()), vehicleLinksBefore + 1);
        QCOMPARE(stored(t, 100)["EN01_ID_DUPLICA"].get<int>(), 100);
        QCOMPARE(Access::model(o.page).engagement()->idDuplicate.value_or(0), 100);
        QVERIFY(!o.result->has_value());
    }

    // When the source cannot be marked as the series' master, its first copy is taken back: no copy stands in a
    // series its source does not name. When that fails too, the copy stands and the notice says so.
    void failedMasterMarkTakesTheCopyBack_data() {
        QTest::addColumn<bool>("takeBackFails");
        QTest::addColumn<QString>("ending");
        QTest::newRow("the copy is taken back") << false << "(interventi creati prima dell'errore: 0)";
        QTest::newRow("the copy cannot be taken back") << true << "(interventi creati prima dell'errore: 1)";
    }
    void failedMasterMarkTakesTheCopyBack() {
        QFETCH(bool, takeBackFails);
        QFETCH(QString, ending);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        const int engagementsBefore = int(t.service.rows("EN01_ENGAGEMENTS").size());
        t.service.faults().failWith(QByteArray("PUT"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        if (takeBackFails)
            t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QVERIFY(chooseDays(t, o.page, {17, 18}));
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().join("|").contains("Errore durante la duplicazione: "),
                                 30000);
        QTRY_VERIFY(!Access::model(o.page).isSaving());
        const auto last = t.notices().history().last();
        QVERIFY2(last.text.endsWith(ending), qPrintable(last.text));
        // The failure told is the one that left the copy standing: its deletion's.
        QCOMPARE(last.text.contains("Errore nell'eliminare"), takeBackFails);
        QCOMPARE(int(seriesRows(t, 100, 100).size()), takeBackFails ? 1 : 0);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), engagementsBefore + (takeBackFails ? 1 : 0));
        QVERIFY(!stored(t, 100).contains("EN01_ID_DUPLICA") || stored(t, 100)["EN01_ID_DUPLICA"].is_null() ||
                stored(t, 100)["EN01_ID_DUPLICA"].get<int>() == 0);
        QVERIFY(!o.result->has_value());
    }

    // ---- deletion ----

    // From a member: the whole series, or the member alone while the others stay a series.
    void deletionOfAMember_data() {
        QTest::addColumn<bool>("wholeSeries");
        QTest::newRow("this one only") << false;
        QTest::newRow("whole series") << true;
    }
    void deletionOfAMember() {
        QFETCH(bool, wholeSeries);
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 111);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicDuplicateDeleteAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(wholeSeries ? alert->seriesButton() : alert->singleButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        QVERIFY(stored(t, 111).is_null());
        QCOMPARE(linksOf(t, "LK01_LINKS_EN01_EM01", 111), 0);
        QCOMPARE(stored(t, 110).is_null(), wholeSeries);
        QCOMPARE(stored(t, 112).is_null(), wholeSeries);
        if (!wholeSeries)
            QCOMPARE(seriesRows(t, 110, 0).size(), 2);
        QCOMPARE(t.notices().historyTexts(), QStringList{wholeSeries ? "Interventi eliminati con successo!"
                                                                     : "Intervento eliminato con successo!"});
        QCOMPARE(t.notices().history().last().background.rgba(), 0xFFEA2828u);
    }

    void plainDeletion() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        NeumorphicConfirmAlert* alert = nullptr;
        QTRY_VERIFY((alert = t.window->findChild<NeumorphicConfirmAlert*>()) != nullptr);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(o.result->has_value());
        QCOMPARE(o.result->value().toBool(), true);
        for (const auto& row : t.service.rows("EN01_ENGAGEMENTS"))
            QVERIFY(row["EN01_ID"].get<int>() != 100);
        QVERIFY(t.service.rows("LK02_LINKS_EN01_VE01").empty());
        QCOMPARE(t.notices().historyTexts().last(), QString("Intervento eliminato con successo!"));
    }

    void failedDeletionKeepsEditorOpen() {
        PageTestContext t(EditorSeed::world());
        auto o = open(t, 100);
        t.service.faults().failWith(QByteArray("DELETE"), QStringLiteral("EN01_ENGAGEMENTS"), 500);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        NeumorphicConfirmAlert* alert = nullptr;
        QTRY_VERIFY((alert = t.window->findChild<NeumorphicConfirmAlert*>()) != nullptr);
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(t.notices().historyTexts().join("|").contains("Errore durante l'eliminazione: "));
        QTRY_VERIFY(!Access::model(o.page).isLoading());
        QVERIFY(!o.result->has_value());
    }

    // A series deletion that a failure stops: the members deleted before it stay deleted, the notice says how many,
    // and the editor goes so that the page below shows what stands; with none deleted the editor stays.
    void failedSeriesDeletion_data() {
        QTest::addColumn<int>("passing"); // member deletions that go through before the refused one
        QTest::newRow("the first member refused") << 0;
        QTest::newRow("the second member refused") << 1;
    }
    void failedSeriesDeletion() {
        QFETCH(int, passing);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, 111);
        FaultProxy::Fault refusal{FaultProxy::Kind::refuse, "DELETE", "/api-new/v1/EN01_ENGAGEMENTS"};
        refusal.skip = passing;
        proxy.add(refusal);
        QTest::mouseClick(Access::deleteButton(o.page), Qt::LeftButton);
        auto* alert = waitFor<NeumorphicDuplicateDeleteAlert>(t);
        QVERIFY(alert);
        QTest::mouseClick(alert->seriesButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 1, 30000);
        const QString text = t.notices().historyTexts().first();
        QVERIFY2(text.startsWith("Errore durante l'eliminazione: Exception: "), qPrintable(text));
        int left = 0;
        for (int id : {110, 111, 112})
            left += stored(t, id).is_null() ? 0 : 1;
        QCOMPARE(left, 3 - passing);
        if (passing > 0) {
            QVERIFY2(text.endsWith(QString("(interventi della serie eliminati prima dell'errore: %1)").arg(passing)),
                     qPrintable(text));
            QTRY_VERIFY(o.result->has_value());
            QCOMPARE(o.result->value().toBool(), true);
        } else {
            QVERIFY2(!text.contains("prima dell'errore"), qPrintable(text));
            QTRY_VERIFY(!Access::model(o.page).isLoading());
            QVERIFY(!o.result->has_value());
        }
        QCOMPARE(t.notices().historyTexts().size(), 1);
    }

    // ---- every successful save closes the editor ----

    // The user's "Salva" (or the duplication's day) through a network that drops or refuses one request, or while
    // another page was pushed over the editor as its write waited for the answer: the editor goes with true as soon
    // as the change stood (the page pushed over it stays on top), the service holds exactly the rows of one save,
    // and a "Salva" clicked as the success shows starts nothing more.
    void successfulSaveClosesTheEditor_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("fault"); // FaultProxy::Kind; -1: none
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("pushedOver");
        QTest::addColumn<int>("rowsMade");
        const int drop = int(FaultProxy::Kind::dropAfterForwarding);
        const int refuse = int(FaultProxy::Kind::refuse);
        const QByteArray post = "POST";
        const QByteArray put = "PUT";
        const QByteArray engagements = "EN01_ENGAGEMENTS";
        const QByteArray vehicleLinks = "LK02_LINKS_EN01_VE01";
        QTest::newRow("create") << "create" << -1 << post << engagements << 1 << false << 1;
        QTest::newRow("create, its answer dropped") << "create" << drop << post << engagements << 1 << false << 1;
        QTest::newRow("create, a link's answer dropped") << "create" << drop << post << vehicleLinks << 1 << false << 1;
        QTest::newRow("create refused, saved again") << "create" << refuse << post << engagements << 2 << false << 1;
        QTest::newRow("create, a page pushed over it") << "create" << -1 << post << engagements << 1 << true << 1;
        QTest::newRow("create dropped, a page pushed over it")
            << "create" << drop << post << engagements << 1 << true << 1;
        QTest::newRow("edit") << "edit" << -1 << put << engagements << 1 << false << 0;
        QTest::newRow("edit, its answer dropped") << "edit" << drop << put << engagements << 1 << false << 0;
        QTest::newRow("edit refused, saved again") << "edit" << refuse << put << engagements << 2 << false << 0;
        QTest::newRow("edit, a page pushed over it") << "edit" << -1 << put << engagements << 1 << true << 0;
        QTest::newRow("duplication") << "duplicate" << -1 << post << engagements << 1 << false << 1;
        QTest::newRow("duplication, its answer dropped")
            << "duplicate" << drop << post << engagements << 1 << false << 1;
        QTest::newRow("duplication, a page pushed over it")
            << "duplicate" << -1 << post << engagements << 1 << true << 1;
    }
    void successfulSaveClosesTheEditor() {
        QFETCH(QString, action);
        QFETCH(int, fault);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, table);
        QFETCH(int, attempts);
        QFETCH(bool, pushedOver);
        QFETCH(int, rowsMade);
        PageTestContext t(EditorSeed::world());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        auto o = open(t, action == "create" ? std::nullopt : std::optional<int>(100));
        Page* below = t.currentPage() == o.page ? t.navigator().pages().first() : nullptr;
        const QPointer<EngagementEditPage> page = o.page;
        if (action == "create") {
            type(Access::titleField(o.page), "Nuovo");
            QVERIFY(toggleVehicle(t, o.page, 1)); // vehicle 21, free at the default time
        } else if (action == "edit") {
            type(Access::titleField(o.page), "Cambiato");
        }
        const int before = int(t.service.rows("EN01_ENGAGEMENTS").size());
        if (fault >= 0)
            proxy.add({FaultProxy::Kind(fault), method, "/api-new/v1/" + table});
        if (pushedOver)
            t.service.faults().hold(method, QString::fromLatin1(table));
        const QString done = action == "duplicate"
                                 ? QStringLiteral("Duplicazione completata con successo: 1 interventi creati.")
                                 : QStringLiteral("Intervento salvato con successo!");
        QPointer<Page> over;
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            const qsizetype noticesBefore = t.notices().history().size();
            if (action == "duplicate")
                QVERIFY(chooseDays(t, o.page, {17}));
            else
                QTest::mouseClick(Access::saveButton(o.page), Qt::LeftButton);
            if (pushedOver) {
                QVERIFY(waitUntil([&] { return t.service.faults().heldCount() > 0; }, 30000));
                over = new Page(*t.context);
                auto pushed = t.navigator().push(over);
                t.service.faults().release();
            }
            QTRY_VERIFY_WITH_TIMEOUT(t.notices().history().size() > noticesBefore, 30000);
            if (attempt < attempts) {
                QVERIFY2(!t.notices().historyTexts().contains(done), qPrintable(t.notices().historyTexts().join("|")));
                QTRY_VERIFY(!Access::model(o.page).isSaving());
                QVERIFY(!o.result->has_value());
            }
        }
        QVERIFY2(t.notices().historyTexts().contains(done), qPrintable(t.notices().historyTexts().join("|")));
        // The success shows: a click on "Salva" now, while the editor may still be on screen, starts no save.
        const int writesBefore = t.service.requestCount("EN01_ENGAGEMENTS");
        if (page && Access::saveButton(page) && Access::saveButton(page)->isVisible())
            QTest::mouseClick(Access::saveButton(page), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(o.result->has_value(), 30000);
        QCOMPARE(o.result->value().toBool(), true);
        QTRY_VERIFY(!page);
        if (pushedOver) {
            // The page pushed over it is the user's now; going back from it leads past the closed editor.
            QCOMPARE(t.currentPage(), over.data());
            t.navigator().pop();
        }
        QCOMPARE(t.currentPage(), below);
        QCOMPARE(t.navigator().depth(), 1);
        QVERIFY(waitUntil([&] { return t.context->tasks().running() == 0; }, 30000));
        QCOMPARE(t.service.requestCount("EN01_ENGAGEMENTS"), writesBefore);
        QCOMPARE(int(t.service.rows("EN01_ENGAGEMENTS").size()), before + rowsMade);
        QCOMPARE(t.notices().historyTexts().count(done), 1);
        if (action == "edit")
            QCOMPARE(titleOf(t, 100), QString("Cambiato"));
        if (fault >= 0)
            QCOMPARE(proxy.faulted(), 1);
    }
};

QTEST_MAIN(TestEngagementEditPage)
#include "tst_engagement_edit_page.moc"
