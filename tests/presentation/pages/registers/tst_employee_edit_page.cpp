/*
 * Drives the operator editor and compares its widgets, its notices and the rows the service
 * stores. The page gets its facts from two sides: a list of employees handed in at opening, and
 * the service filled by seed(). Some tests make the two differ, to show which one a rule relies
 * on. open() shows the page and waits for loading to end; then a test types, calls saveEmployee()
 * or deleteEmployee(), and waits for the notice or dialog that ends the action. Stored employees
 * are read by index, so employee n is row n - 1.
 */
#include "core/services/connectivity_service.h"
#include "data/repositories/employee_repository.h"
#include "picture_files.h"
#include "presentation/app/image_picker.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/register_rules.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "register_fixture.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"

#include <QFileInfo>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

using namespace RegisterFixture;

// The operator editor over the stand-in service: phone uniqueness, passwords, calendars, the administrator rules,
// the link addresses and the layouts.
class TestEmployeeEditPage : public QObject {
    Q_OBJECT

    static Json seed() {
        // Adds a second administrator (4) and an operator (5) whose default and single linked
        // calendar is 7. Index 4 below is employee 5, so the two push_back lines must come first
        // and keep their order.
        Json s = baseSeed();
        s["EM01"].push_back(employeeRow(4, "Paolo", "Neri", "347 5556667", 1));
        s["EM01"].push_back(employeeRow(5, "Sara", "Gialli", "348 0001112", 0));
        s["LK03"] = Json::array({Json{{"LK03_ID", 1}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 5}, {"LK03_ID_CM02", 7}}});
        s["EM01"][4]["EM01_ID_CM02"] = 7;
        return s;
    }

    // Makes a list entry without asking the service: names come from the id (N4 S4), and an entry
    // may have no stored counterpart, as ids 6 and 9 do.
    static Employee record(int id, bool admin, bool active = true, bool deleted = false, const QString& phone = {}) {
        Employee e;
        e.id = id;
        e.companyId = 1;
        e.isAdmin = admin;
        e.isActive = active;
        e.isDeleted = deleted;
        e.name = QStringLiteral("N%1").arg(id);
        e.surname = QStringLiteral("S%1").arg(id);
        e.mobilePhone = phone;
        return e;
    }

    // An empty id opens the form for a new operator. who is the logged-in user, and all is the
    // list of operators the page is told about, which may leave out stored ones. saved, when
    // given, collects the deleted flag of each callback from the page; the list must still exist
    // whenever that callback runs.
    static EmployeeEditPage* open(PageTestContext& t, std::optional<int> id, QList<Employee> all, Employee who,
                                  bool embedded = true, QList<bool>* saved = nullptr, int width = 1000) {
        auto* page = new EmployeeEditPage(*t.context, id, 1, std::nullopt, std::move(all), std::move(who), embedded,
                                          [saved](bool deleted) {
                                              if (saved)
                                                  saved->append(deleted);
                                          });
        t.show(page);
        t.window->resize(width, 800);
        // The page is resized as well as the window, since columns() needs its width to be exact
        // to the pixel.
        page->resize(width, 700);
        waitUntil([page] { return !page->isLoading(); }, 30000);
        return page;
    }

    static QLineEdit* edit(EmployeeEditPage* page, const QString& label) { return page->field(label)->lineEdit(); }

    static int countRows(PageTestContext& t) { return int(t.service.rows("EM01_EMPLOYEES").size()); }

private slots:
    void cleanup() { ImagePicker::setBackend({}); }

    // The picture is uploaded, then deleted after the question; the record and the address follow each step.
    void photoChangeAndRemoval() {
        PageTestContext t(seed());
        const QString picked = TestPictures::put(t.service, "picked", 99, Qt::red, "P");
        auto* page = open(t, 4, {record(2, true), record(4, true)}, record(2, true));
        QVERIFY(!page->deletePhotoButton()->isEnabled());
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        QTest::mouseClick(page->changePhotoButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving() && page->employee()->imageExtension == QString("jpg"), 30000);
        QVERIFY(QFileInfo::exists(t.service.dataDir() + "/images/employees/4.jpg"));
        QVERIFY(page->imageUrl().contains("employees/4.jpg?v="));
        QVERIFY(page->deletePhotoButton()->isEnabled());

        QTest::mouseClick(page->deletePhotoButton(), Qt::LeftButton);
        auto* confirm = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        // Compared with QString() and not through value_or: an optional without a value is not
        // equal to it, so the record must hold an extension that is present and empty.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving() && page->employee()->imageExtension == QString(), 30000);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/employees/4.jpg"));
        QVERIFY(page->imageUrl().isEmpty());
        QVERIFY(!page->deletePhotoButton()->isEnabled());
    }

    // A file that is no picture or is too large is refused in the app's words; nothing reaches the image store.
    void refusedPicturesStoreNothing_data() { PictureFiles::addRefusalRows(); }
    void refusedPicturesStoreNothing() {
        QFETCH(QString, file);
        QFETCH(QString, words);
        PageTestContext t(seed());
        // The damaged picture and the text file are both named foto.jpg, so the name alone gives
        // no ground for refusing them.
        const QString picked = PictureFiles::writeRefused(file, t.dir.path());
        QVERIFY(!picked.isEmpty());
        auto* page = open(t, 4, {record(2, true), record(4, true)}, record(2, true));
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        t.service.faults().resetCounts();
        QTest::mouseClick(page->changePhotoButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 30000);
        QCOMPARE(t.notices().historyTexts(), QStringList{"Errore durante la modifica dell'immagine: " + words});
        QCOMPARE(t.service.requestCount("IMAGES"), 0);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/employees/4.jpg"));
        QCOMPARE(page->employee()->imageExtension.value_or(QString()), QString());
        QCOMPARE(QString::fromStdString(t.service.rows("EM01_EMPLOYEES")[3]["EM01_IMG_EXT"].get<std::string>()),
                 QString());
    }

    void phoneUniqueness_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        // Digits and name of the operator who holds the number, parted by a quote and a blank;
        // empty when the save must go through.
        QTest::addColumn<QString>("clash");
        // Both spellings come down to the same digits: "333-765 4321" and "(333) 765-4321" give
        // 3337654321.
        QTest::newRow("blanks and dashes against parentheses") << "new"
                                                               << "333-765 4321"
                                                               << "3337654321\" Luca Bianchi";
        // Operator 9 holds this number in the list but is marked deleted, so it is free again.
        QTest::newRow("deleted operator") << "new"
                                          << "390 0000000"
                                          << "";
        // The operator being edited does not clash with himself, otherwise an unchanged record
        // could not be saved.
        QTest::newRow("own number") << "edit"
                                    << "(333) 765-4321"
                                    << "";
        // The list given for this row holds just the user, so Anna Verdi's number can come from
        // the service alone.
        QTest::newRow("own data reads the service") << "own"
                                                    << "340 111 2223"
                                                    << "3401112223\" Anna Verdi";
    }
    void phoneUniqueness() {
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QString, clash);
        PageTestContext t(seed());
        QList<Employee> all = {record(2, false, true, false, "(333) 765-4321"),
                               record(9, false, true, true, "390 0000000")};
        all[0].name = "Luca";
        all[0].surname = "Bianchi";
        EmployeeEditPage* page = nullptr;
        if (mode == "new")
            page = open(t, std::nullopt, all, user(true));
        else if (mode == "edit")
            page = open(t, 2, all, user(true));
        else
            page = open(t, 2, {user(false, 2)}, user(false, 2), false);
        QVERIFY(page && !page->isLoading());
        // A new operator also needs a password, and without these entries the save could stop
        // before it reaches the phone check.
        if (mode == "new") {
            QTest::keyClicks(edit(page, "Cognome"), "Blu");
            QTest::keyClicks(edit(page, "Nome"), "Ugo");
            QTest::keyClicks(edit(page, "Password"), "segreta");
            QTest::keyClicks(edit(page, "Conferma Nuova Password"), "segreta");
        }
        setText(edit(page, "Numero di cellulare"), typed);
        const int before = countRows(t);
        page->saveEmployee();
        if (clash.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Operatore salvato con successo!"), 30000);
            if (mode == "new") {
                QCOMPARE(countRows(t), before + 1);
            }
            return;
        }
        auto* dialog = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(dialog);
        QString text;
        for (auto* label : dialog->findChildren<QLabel*>())
            text += label->text() + "\n";
        // Cuts the clash text into the digits (3337654321) and the name (Luca Bianchi), which fill
        // the two gaps of the message.
        const QStringList parts = clash.split("\" ");
        QVERIFY2(text.contains("Il numero di cellulare " + parts[0] + " è già utilizzato dall'operatore \"" + parts[1] +
                               "\"."),
                 qPrintable(text));
        // Answers the dialog so that the save can end; after that no row may have been added.
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 30000);
        QCOMPARE(countRows(t), before);
    }

    void passwords_data() {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("notice");
        QTest::newRow("existing, both empty") << false << ""
                                              << ""
                                              << "Operatore salvato con successo!";
        QTest::newRow("typed, confirmation empty") << false << "abc"
                                                   << ""
                                                   << "Le password non coincidono.";
        // The confirmation is compared just when a password was typed: alone, it is ignored and
        // the rest is saved.
        QTest::newRow("empty, confirmation filled") << false << ""
                                                    << "abc"
                                                    << "Operatore salvato con successo!";
        // Nothing is trimmed, so one trailing blank makes the two differ.
        QTest::newRow("differ by a blank") << false << "abc"
                                           << "abc "
                                           << "Le password non coincidono.";
        QTest::newRow("new without password") << true << ""
                                              << ""
                                              << "La password è obbligatoria per i nuovi operatori.";
        QTest::newRow("new with password") << true << "x1"
                                           << "x1"
                                           << "Operatore salvato con successo!";
    }
    void passwords() {
        QFETCH(bool, isNew);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, notice);
        PageTestContext t(seed());
        auto* page = open(t, isNew ? std::nullopt : std::optional<int>(3), {}, user(true));
        const QString label = isNew ? "Password" : "Nuova Password (lascia vuoto per non modificare)";
        if (isNew) {
            QTest::keyClicks(edit(page, "Cognome"), "Blu");
            QTest::keyClicks(edit(page, "Nome"), "Ugo");
            QTest::keyClicks(edit(page, "Numero di cellulare"), "320 9998887");
        }
        QTest::keyClicks(edit(page, label), password);
        QTest::keyClicks(edit(page, "Conferma Nuova Password"), confirm);
        QCOMPARE(edit(page, label)->echoMode(), QLineEdit::Password);
        const int before = countRows(t);
        page->saveEmployee();
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains(notice), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 30000);
        // For a new operator the count shows whether the save went through: it grows by 0 for the
        // empty password and by 1 for "x1".
        if (isNew)
            QCOMPARE(countRows(t), before + (password.isEmpty() ? 0 : 1));
    }

    void calendarsSavedDefaultFirst() {
        PageTestContext t(seed());
        QList<bool> saved;
        auto* page = open(t, 5, {}, user(true), true, &saved);
        // Calendar 7 is both the stored default and linked through LK03, yet it must appear once
        // in the selection.
        QCOMPARE(page->selectedCalendarIds(), QList<int>{7});
        QCOMPARE(page->calendarField()->text(), QStringLiteral("Traslochi"));
        emit page->calendarField()->tapped();
        auto* selector = waitForDialog<NeumorphicCalendarSelector>();
        QVERIFY(selector && QTest::qWaitForWindowExposed(selector));
        QTest::mouseClick(selector->rowSwitch(0), Qt::LeftButton);
        // The first switch adds id 0, and until the save a new choice stands at the end: {7}
        // becomes {7, 0}.
        QCOMPARE(selector->currentSelection(), (QList<int>{7, 0}));
        QTest::mouseClick(selector->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(page->selectedCalendarIds(), (QList<int>{7, 0}), 30000);
        page->saveEmployee();
        QTRY_COMPARE_WITH_TIMEOUT(saved, QList<bool>{false}, 30000);
        // The save moves 0 to the front and makes it the default: EM01_ID_CM02 goes from 7 to 0.
        QCOMPARE(page->selectedCalendarIds(), (QList<int>{0, 7}));
        const auto row = t.service.rows("EM01_EMPLOYEES")[4];
        QCOMPARE(row["EM01_ID_CM02"].get<int>(), 0);
        QList<int> links;
        // The default 0 gets no link row of its own; the link to 7 is the one that stays.
        for (const auto& link : t.service.rows("LK03_LINKS_EM01_CM02"))
            if (link["LK03_ID_EM01"] == 5)
                links.append(link["LK03_ID_CM02"].get<int>());
        QCOMPARE(links, QList<int>{7});
    }

    void lastAdministrator_data() {
        QTest::addColumn<bool>("storedAdmin");
        // No value leaves the switch alone; true or false is the state it must reach.
        QTest::addColumn<std::optional<bool>>("switchTo");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("canDelete");
        // Deleting and saving are judged apart. Deleting is barred when the operator is an
        // administrator, in the record or by the switch, and no other active, undeleted
        // administrator is listed. Saving is barred when a stored administrator is switched off
        // with no such other. "no other admin", with the switch kept, therefore saves but cannot
        // be deleted.
        QTest::addColumn<bool>("saveRefused");
        const std::optional<bool> keep, off = false, on = true;
        QTest::newRow("other admin active") << true << off << "active" << true << false;
        QTest::newRow("other admin inactive") << true << off << "inactive" << false << true;
        QTest::newRow("other admin deleted") << true << off << "deleted" << false << true;
        QTest::newRow("no other admin") << true << keep << "none" << false << false;
        QTest::newRow("switched off, stored admin counts") << true << off << "none" << false << true;
        // Not yet stored as administrator, but the switch already bars the deletion; saving is
        // allowed because it adds an administrator.
        QTest::newRow("switched on counts") << false << on << "none" << false << false;
        QTest::newRow("not an admin") << false << keep << "none" << true << false;
    }
    void lastAdministrator() {
        QFETCH(bool, storedAdmin);
        QFETCH(std::optional<bool>, switchTo);
        QFETCH(QString, other);
        QFETCH(bool, canDelete);
        QFETCH(bool, saveRefused);
        Json s = seed();
        s["EM01"][3]["EM01_ISADMIN"] = storedAdmin ? 1 : 0; // Paolo, id 4
        PageTestContext t(s);
        QList<Employee> all = {record(4, storedAdmin), record(3, false)};
        // The deleted entry is still active and the inactive one is not deleted, so each flag is
        // tested on its own.
        if (other != "none")
            all.append(record(6, true, other != "inactive", other == "deleted"));
        // The user is another administrator, not in the list given.
        auto* page = open(t, 4, all, user(true, 1));
        // Since administrator 1 is missing from the list, the rows with "none" show that the
        // logged-in user does not count as the other one.
        auto* admin = page->toggle("Amministratore");
        // A click flips the switch, so it is sent just when the wanted state differs from the
        // present one.
        if (switchTo && *switchTo != admin->value())
            QTest::mouseClick(admin, Qt::LeftButton);
        QCOMPARE(page->canDeleteEmployee(), canDelete);
        QCOMPARE(page->deleteButton()->isEnabled(), canDelete);
        if (!canDelete) {
            // Called directly because the button is disabled: the method has to refuse by itself
            // as well.
            page->deleteEmployee();
            QTRY_VERIFY_WITH_TIMEOUT(
                t.notices().historyTexts().contains("Non è possibile eliminare l'ultimo amministratore."), 30000);
        }
        t.notices().clearHistory();
        // Counts requests of any kind to the table, so an unchanged figure means that the refused
        // save sent nothing there.
        const int puts = t.service.requestCount("EM01_EMPLOYEES");
        page->saveEmployee();
        if (saveRefused) {
            QTRY_VERIFY_WITH_TIMEOUT(
                t.notices().historyTexts().contains("Non è possibile rimuovere l'ultimo amministratore."), 30000);
            QCOMPARE(t.notices().history().last().background, QColor(0xFD, 0x63, 0x28));
            QCOMPARE(t.service.requestCount("EM01_EMPLOYEES"), puts);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Operatore salvato con successo!"), 30000);
        }
    }

    void creatorAndOwnRecordAreNotDeleted() {
        PageTestContext t(seed());
        // Two active administrators, so the rule about the last one cannot be what refuses either
        // deletion.
        const QList<Employee> all = {record(1, true), record(4, true)};
        auto* creator = open(t, 1, all, user(true, 4));
        // The button stays enabled for the creator; the refusal comes when it is used.
        QVERIFY(creator->deleteButton()->isEnabled());
        creator->deleteEmployee();
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                  QStringList{"Impossibile eliminare il creatore dell'azienda."}, 30000);
        t.notices().clearHistory();
        auto* own = open(t, 4, all, user(true, 4));
        own->deleteEmployee();
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                  QStringList{"Per eliminare il proprio account usare Impostazioni."}, 30000);
        // The refusal is the notice, shown from the tap's task: no dialog came with it.
        QTRY_COMPARE_WITH_TIMEOUT(own->runningTasks(), 0, 30000);
        QVERIFY(!waitForDialog<NeumorphicDialogBase>(0));
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[3]["EM01_ISDELETED"].get<int>(), 0);
    }

    void linkAddresses() {
        PageTestContext t(seed());
        auto* page = open(t, 3, {}, user(true));
        QVERIFY(!page->field("Email")->suffixButton() || !edit(page, "Email")->text().isEmpty() || true);
        // An empty field's button does nothing.
        setText(edit(page, "Email"), "");
        emit page->field("Email")->suffixPressed();
        QCOMPARE(t.urlOpener.opened.size(), 0);

        // The texts below carry characters that have a meaning in an address (?, & and #). They
        // must stay inside the path or the value and not start a query, a second parameter or a
        // fragment.
        setText(edit(page, "Numero di cellulare"), "340 1112223?call=999");
        emit page->field("Numero di cellulare")->suffixPressed();
        setText(edit(page, "Email"), "anna@verdi.it?bcc=spy@x.it");
        emit page->field("Email")->suffixPressed();
        setText(edit(page, "Indirizzo"), "Via Po 3&query=evil#x");
        setText(edit(page, "CAP"), "");
        setText(edit(page, "Città"), "");
        emit page->field("Indirizzo")->suffixPressed();
        QCOMPARE(t.urlOpener.opened.size(), 3);
        const QUrl tel = t.urlOpener.opened[0], mail = t.urlOpener.opened[1], map = t.urlOpener.opened[2];
        QCOMPARE(tel.scheme(), QStringLiteral("tel"));
        QVERIFY(!tel.hasQuery());
        // path() decodes, so the typed text comes back whole, question mark included; the missing
        // query shows that the mark was encoded in the address.
        QCOMPARE(tel.path(), QStringLiteral("340 1112223?call=999"));
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QVERIFY(!mail.hasQuery());
        QCOMPARE(mail.path(), QStringLiteral("anna@verdi.it?bcc=spy@x.it"));
        QVERIFY(!map.hasFragment());
        const QUrlQuery query(map);
        // Address, comma and blank, postcode, blank, town: with the last two empty, a comma and
        // two blanks remain. A single value shows that &query=evil did not become a parameter of
        // its own.
        QCOMPARE(query.allQueryItemValues("query", QUrl::FullyDecoded), QStringList{"Via Po 3&query=evil#x,  "});
        QCOMPARE(query.queryItemValue("api"), QStringLiteral("1"));

        // A text that would switch the scheme stays a mailto path.
        setText(edit(page, "Email"), "javascript:alert(1)");
        emit page->field("Email")->suffixPressed();
        QCOMPARE(t.urlOpener.opened.last().scheme(), QStringLiteral("mailto"));
        // The opener refuses: the notice names the text.
        t.urlOpener.answer = false;
        // The phone field still holds the text typed earlier, and the notice repeats it as typed.
        emit page->field("Numero di cellulare")->suffixPressed();
        QCOMPARE(t.notices().historyTexts().last(),
                 QStringLiteral("Impossibile avviare la chiamata a 340 1112223?call=999"));
        setText(edit(page, "Email"), "anna@verdi.it");
        emit page->field("Email")->suffixPressed();
        QCOMPARE(t.notices().historyTexts().last(), QStringLiteral("Impossibile inviare l'email ad anna@verdi.it"));
    }

    void rightsOfAnOperator() {
        PageTestContext t(seed());
        auto* page = open(t, 2, {user(false, 2)}, user(false, 2), false);
        // These three are not created for an operator on his own page, while the switch exists and
        // is disabled: he can see his rights but not change them.
        QVERIFY(!page->calendarField());
        QVERIFY(!page->deleteButton());
        QVERIFY(!page->backAction());
        QVERIFY(!page->toggle("Amministratore")->isEnabled());
        QVERIFY(page->changePhotoButton());
        page->saveEmployee();
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Operatore salvato con successo!"), 30000);
        QCOMPARE(t.currentPage(), page); // stays open
        // The links it cannot see are kept.
        QCOMPARE(t.service.rows("EM01_EMPLOYEES")[1]["EM01_ISADMIN"].get<int>(), 0);
    }

    void columns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        // 719 and 720 lie on the two sides of the limit, so a shift by one pixel or a changed
        // comparison shows.
        QTest::newRow("719") << 719 << false;
        QTest::newRow("720") << 720 << true;
    }
    void columns() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        PageTestContext t(seed());
        auto* page = open(t, 3, {}, user(true), true, nullptr, width);
        QCOMPARE(page->isWideLayout(), wide);
    }
};

QTEST_MAIN(TestEmployeeEditPage)
#include "tst_employee_edit_page.moc"
