/*
 * Checks that a question asked before a deletion does not delete on a stray key and says clearly
 * what it is about. The world holds one company with something to remove behind each question, and
 * askers() maps a question's name to a function that opens the right page and clicks its delete
 * button. That function hands back a check that tells when the page has finished with the answer.
 * Each test then finds the dialog with openQuestion(), inspects and answers it, and waits for that
 * check before its PageTestContext goes away.
 */
#include "presentation/app/page_factory.h"
#include "presentation/pages/calendar_register/calendars_page.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/editor/engagement_type_list_page.h"
#include "presentation/pages/holidays/holidays_page.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/settings/settings_page.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <functional>

using Json = nlohmann::ordered_json;

namespace {

// Company 5 with something to delete behind every deletion question of the app.
Json world() {
    // Each employee gets a picture extension, so the operator photo has something to delete, and a
    // phone number built from the id: id 2 gives 333002.
    auto employee = [](int id, const char* name, int admin, int creator) {
        return Json{{"EM01_ID", id},
                    {"EM01_ID_CM01", 5},
                    {"EM01_NAME", name},
                    {"EM01_SURNAME", "Rossi"},
                    {"EM01_MOBILE_PHONE", "33300" + std::to_string(id)},
                    {"EM01_ISADMIN", admin},
                    {"EM01_ISACTIVE", 1},
                    {"EM01_ISDELETED", 0},
                    {"EM01_HIDDEN", 0},
                    {"EM01_POSITION", 10.0 * id},
                    {"EM01_IMG_EXT", "jpg"},
                    {"EM01_ID_CM02", 0},
                    {"EM01_COMPANY_CREATOR", creator}};
    };
    // Makes a two-hour engagement in March 2026. A series of 0 stands alone, while rows with the
    // same other number belong together.
    auto engagement = [](int id, const char* day, int series) {
        return Json{{"EN01_ID", id},
                    {"EN01_ID_CM01", 5},
                    {"EN01_TITLE", "Consegna"},
                    {"EN01_DATE_INI", std::string("2026-03-") + day + "T09:00:00.000"},
                    {"EN01_DATE_END", std::string("2026-03-") + day + "T11:00:00.000"},
                    {"EN01_ISDELETED", 0},
                    {"EN01_COLOR_ENG", "&h00112233"},
                    {"EN01_ID_DUPLICA", series}};
    };
    // The table name prefixes each column and also picks the resource: link("LK02", 1, 100, 20)
    // fills LK02_ID_VE01 with 20, whereas an LK01 row points at an employee through LK01_ID_EM01.
    auto link = [](const std::string& table, int id, int engagement, int resource) {
        return Json{{table + "_ID", id},
                    {table + "_ID_CM01", 5},
                    {table + "_ID_EN01", engagement},
                    {table + (table == "LK01" ? "_ID_EM01" : "_ID_VE01"), resource},
                    {table + "_ISDELETED", 0}};
    };
    // Rows refer to one another by id, so a changed id has to be followed through: engagement 100
    // is linked to employee 2 and vehicle 20, while 110 and 111 form series 110. Tables whose
    // first entry is clicked by a test, such as types and calendars, hold a single row, which
    // keeps the expected name certain.
    return Json{
        {"CM01", Json::array({Json{{"CM01_ID", 5},
                                   {"CM01_COMPANY_NAME", "Trasporti Rossi"},
                                   {"CM01_ISDELETED", 0},
                                   {"CM01_IMG_EXT", "jpg"},
                                   {"CM01_STORAGE_SERVICE", 1},
                                   {"CM01_GOOGLEDRIVE_TOKEN", "token"},
                                   {"CM01_GOOGLEDRIVE_ID", "root"}}})},
        {"CM02", Json::array({Json{{"CM02_ID", 8}, {"CM02_ID_CM01", 5}, {"CM02_NOME", "Cantieri"}}})},
        {"CM03",
         Json::array(
             {Json{{"CM03_ID", 1}, {"CM03_ID_CM01", 5}, {"CM03_NAME", "Patrono"}, {"CM03_DAY", 19}, {"CM03_MONTH", 3}},
              Json{{"CM03_ID", 2},
                   {"CM03_ID_CM01", 5},
                   {"CM03_NAME", "Natale"},
                   {"CM03_DAY", 25},
                   {"CM03_MONTH", 12}}})},
        {"CM04", Json::array({Json{
                     {"CM04_ID", 1}, {"CM04_ID_CM01", 5}, {"CM04_DESCRIPTION", "Guasto"}, {"CM04_COLOR", "#aa0000"}}})},
        {"CM05", Json::array({Json{{"CM05_ID", 3},
                                   {"CM05_ID_CM01", 5},
                                   {"CM05_NAME", "Visura"},
                                   {"CM05_FILE_EXT", "pdf"},
                                   {"CM05_GDRIVE_FILE_ID", "file-3"}}})},
        {"EM01", Json::array({employee(1, "Mario", 1, 1), employee(2, "Luca", 0, 0), employee(3, "Anna", 0, 0)})},
        {"VE01", Json::array({Json{{"VE01_ID", 20},
                                   {"VE01_ID_CM01", 5},
                                   {"VE01_NAME", "Furgone"},
                                   {"VE01_ISACTIVE", 1},
                                   {"VE01_ISDELETED", 0},
                                   {"VE01_POSITION", 10.0},
                                   {"VE01_IMG_EXT", "jpg"},
                                   {"VE01_ID_CM02", 0}}})},
        {"EN01", Json::array({engagement(100, "16", 0), engagement(110, "23", 110), engagement(111, "24", 110)})},
        {"LK01", Json::array({link("LK01", 1, 100, 2), link("LK01", 2, 110, 2), link("LK01", 3, 111, 2)})},
        {"LK02", Json::array({link("LK02", 1, 100, 20), link("LK02", 2, 111, 20)})},
    };
}

Employee person(int id, bool admin, bool creator) {
    Employee e;
    e.id = id;
    e.companyId = 5;
    e.name = admin ? QStringLiteral("Mario") : QStringLiteral("Luca");
    e.surname = QStringLiteral("Rossi");
    e.isAdmin = admin;
    e.isActive = true;
    e.companyCreator = creator;
    return e;
}
Employee admin() {
    return person(1, true, true);
}

// Every table the app writes, as the service holds it.
Json everything(PageTestContext& t) {
    // Tables are added in a fixed order, because ordered_json keeps insertion order and takes it
    // into account when two values are compared. Two snapshots can therefore be compared directly.
    Json all = Json::object();
    for (const char* table :
         {"CM01_COMPANY", "CM02_CALENDARS", "CM03_HOLIDAYS", "CM04_ENGAGEMENT_TYPES", "CM05_DOCUMENTS",
          "EM01_EMPLOYEES", "EM02_DOCUMENTS", "VE01_VEHICLES", "VE02_DOCUMENTS", "EN01_ENGAGEMENTS", "EN02_DOCUMENTS",
          "LK01_LINKS_EN01_EM01", "LK02_LINKS_EN01_VE01", "LK03_LINKS_EM01_CM02", "LK04_LINKS_VE01_CM02"})
        all[table] = t.service.rows(table);
    return all;
}

// Gives the open question, or null after 30 seconds. The result of the wait is dropped because the
// null pointer already says that nothing came.
NeumorphicDialogBase* openQuestion() {
    NeumorphicDialogBase* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // Searches all widgets of the application, so the dialog is found whatever its parent
            // is. Closed or hidden dialogs and other kinds built on the same base do not count.
            for (QWidget* w : QApplication::allWidgets()) {
                auto* d = qobject_cast<NeumorphicDialogBase*>(w);
                if (d && d->isVisible() && !d->isClosed() &&
                    (qobject_cast<NeumorphicConfirmAlert*>(d) || qobject_cast<NeumorphicConfirmCode*>(d) ||
                     qobject_cast<NeumorphicDuplicateDeleteAlert*>(d)))
                    found = d;
            }
            return found != nullptr;
        },
        30000);
    return found;
}

// Waits until the page (or sheet) has loaded and runs nothing.
template <class P> P* settle(P* page) {
    (void)QTest::qWaitFor([page] { return !page->isLoading() && page->runningTasks() == 0; }, 30000);
    QCoreApplication::processEvents();
    return page;
}

// Opens a page and asks its deletion question; gives what tells that the page has finished with the answer.
using Asker = std::function<std::function<bool()>(PageTestContext&)>;

// An answer may close the page and destroy it. The QPointer turns null then, and a page that is
// gone counts as finished.
std::function<bool()> idle(Page* page) {
    QPointer<Page> p(page);
    return [p] { return !p || p->runningTasks() == 0; };
}

std::function<bool()> editorDeletion(PageTestContext& t, int id) {
    // A blank page goes in first, so the editor has one beneath it to go back to when it closes.
    t.show(new Page(*t.context));
    auto* page = new EngagementEditPage(*t.context, admin(), id);
    auto pushed = t.navigator().push(page);
    (void)QTest::qWaitFor([page] { return EngagementEditPageTestAccess::isSettled(page); }, 30000);
    QCoreApplication::processEvents();
    QTest::mouseClick(EngagementEditPageTestAccess::deleteButton(page), Qt::LeftButton);
    return idle(page);
}

// Builds just the functions; no page opens until a test calls one with its context. The names
// double as data row names, and QMap keeps them sorted. The shared helper lambdas are captured by
// value because the functions outlive this call.
QMap<QString, Asker> askers() {
    QMap<QString, Asker> all;
    all["engagement"] = [](PageTestContext& t) { return editorDeletion(t, 100); };
    // Engagement 111 shares series 110 with engagement 110, whereas 100 above has series 0, so the
    // two can ask different questions.
    all["series member"] = [](PageTestContext& t) { return editorDeletion(t, 111); };
    all["engagement type"] = [](PageTestContext& t) {
        auto* page = new EngagementTypeListPage(*t.context, admin());
        t.show(page);
        settle(page);
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        return idle(page);
    };
    all["calendar"] = [](PageTestContext& t) {
        auto* page = qobject_cast<CalendarsPage*>(PageFactory::calendarsPage(*t.context, admin()));
        t.show(page);
        settle(page);
        (void)QTest::qWaitFor([page] { return !page->deleteButtons().isEmpty(); }, 30000);
        // The buttons were waited for separately, since a page without running tasks need not have
        // built its rows yet.
        QTest::mouseClick(page->deleteButtons().first(), Qt::LeftButton);
        return idle(page);
    };
    all["holiday"] = [](PageTestContext& t) {
        auto* page = static_cast<HolidaysPage*>(PageFactory::holidaysPage(*t.context, admin()));
        t.show(page);
        settle(page);
        (void)QTest::qWaitFor([page] { return page->deleteButton(0) != nullptr; }, 30000);
        // Row 0 is expected to be Patrono, the holiday of 19 March, and not Natale; the wording
        // tests depend on that.
        QTest::mouseClick(page->deleteButton(0), Qt::LeftButton);
        return idle(page);
    };
    all["holidays: Svuota"] = [](PageTestContext& t) {
        auto* page = static_cast<HolidaysPage*>(PageFactory::holidaysPage(*t.context, admin()));
        t.show(page);
        settle(page);
        QTest::mouseClick(page->clearButton(), Qt::LeftButton);
        return idle(page);
    };
    all["document"] = [](PageTestContext& t) {
        // The sheet is handed a Company object by the caller, so the fields repeat the CM01 row of
        // the world: the same id, root folder id, token and storage service.
        Company company;
        company.id = 5;
        company.companyName = QStringLiteral("Trasporti Rossi");
        company.googleDriveId = QStringLiteral("root");
        company.googleDriveToken = QStringLiteral("token");
        company.storageService = 1;
        t.show(new Page(*t.context));
        auto shown = DocumentsBottomSheet::open(*t.context, t.window.get(), DocumentKind::company(), company.id,
                                                company, admin());
        // The sheet becomes a child of the window, so it is searched for there. Then it must be at
        // rest with its one card, the Visura row of CM05, before the click.
        DocumentsBottomSheet* sheet = nullptr;
        (void)QTest::qWaitFor([&] { return (sheet = t.window->findChild<DocumentsBottomSheet*>()) != nullptr; }, 30000);
        (void)QTest::qWaitFor([&] { return !sheet->isBusy() && sheet->cards().size() == 1; }, 30000);
        QTest::mouseClick(sheet->cards()[0]->deleteButton(), Qt::LeftButton);
        // A sheet is at rest when it has no running task and is not busy either, so the check made
        // by idle() would not be enough.
        QPointer<DocumentsBottomSheet> s(sheet);
        return std::function<bool()>([s] { return !s || (s->runningTasks() == 0 && !s->isBusy()); });
    };
    all["vehicle"] = [](PageTestContext& t) {
        auto* form = new VehicleDetailForm(*t.context, 20, 5, admin(), std::nullopt, [](bool) {});
        t.show(form);
        settle(form);
        QTest::mouseClick(form->deleteButton(), Qt::LeftButton);
        return idle(form);
    };
    all["vehicle photo"] = [](PageTestContext& t) {
        auto* form = new VehicleDetailForm(*t.context, 20, 5, admin(), std::nullopt, [](bool) {});
        t.show(form);
        settle(form);
        QTest::mouseClick(form->deletePhotoButton(), Qt::LeftButton);
        return idle(form);
    };
    auto operatorPage = [](PageTestContext& t) {
        // Operator 3 is edited by the administrator, who is also in the list of employees handed
        // to the page. The helper returns a page that has been given time to settle, so its
        // callers can click at once.
        Employee other = person(3, false, false);
        auto* page = new EmployeeEditPage(*t.context, 3, 5, std::nullopt, {admin(), other}, admin(), true, {});
        t.show(page);
        return settle(page);
    };
    all["operator"] = [operatorPage](PageTestContext& t) {
        auto* page = operatorPage(t);
        QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
        return idle(page);
    };
    all["operator photo"] = [operatorPage](PageTestContext& t) {
        auto* page = operatorPage(t);
        QTest::mouseClick(page->deletePhotoButton(), Qt::LeftButton);
        return idle(page);
    };
    all["company photo"] = [](PageTestContext& t) {
        auto* page = new CompanyPage(*t.context, admin());
        t.show(page);
        settle(page);
        QTest::mouseClick(page->deletePhotoButton(), Qt::LeftButton);
        return idle(page);
    };
    // Opens the settings as the given user and clicks the tile with the given text. The wait is
    // written out because this page is asked isLoaded(), where settle() needs isLoading().
    auto settingsTile = [](PageTestContext& t, const Employee& who, const QString& tile) {
        auto* page = static_cast<SettingsPage*>(PageFactory::settingsPage(*t.context, who));
        t.show(page);
        (void)QTest::qWaitFor([&] { return page->isLoaded() && page->runningTasks() == 0; }, 30000);
        QTest::mouseClick(page->tile(tile), Qt::LeftButton);
        return idle(page);
    };
    all["account"] = [settingsTile](PageTestContext& t) {
        // An ordinary employee asks for the account deletion, while the company tile below is
        // clicked by an administrator who is also the company's creator.
        return settingsTile(t, person(2, false, false), QStringLiteral("Elimina Account"));
    };
    all["company"] = [settingsTile](PageTestContext& t) {
        return settingsTile(t, admin(), QStringLiteral("Elimina Azienda"));
    };
    return all;
}

} // namespace

// Enter and Escape on a fresh deletion question never delete: Enter answers the question's "Annulla", Escape
// dismisses it, and the service keeps every row.
class TestDestructiveQuestions : public QObject {
    Q_OBJECT
private slots:
    // One row for each pair of question and key: fourteen questions with three keys make 42 rows,
    // named like "calendar, Escape". A question added to askers() is covered without a change
    // here.
    void keysOnAFreshQuestionDeleteNothing_data() {
        QTest::addColumn<QString>("question");
        QTest::addColumn<int>("key");
        for (const QString& question : askers().keys()) {
            QTest::newRow(qPrintable(question + ", Enter")) << question << int(Qt::Key_Return);
            QTest::newRow(qPrintable(question + ", keypad Enter")) << question << int(Qt::Key_Enter);
            QTest::newRow(qPrintable(question + ", Escape")) << question << int(Qt::Key_Escape);
        }
    }
    void keysOnAFreshQuestionDeleteNothing() {
        QFETCH(QString, question);
        QFETCH(int, key);
        // Fixes the code before the question is built, so that runs are alike; a length of 4 gives
        // "4821".
        NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("48213").left(length); });
        PageTestContext t(world());
        // Taken before the page opens, so a write made while it loads would show up as well.
        const Json before = everything(t);
        const auto finished = askers()[question](t);
        NeumorphicDialogBase* asked = openQuestion();
        QVERIFY2(asked, "no question was asked");
        // Focus and keys belong to a window that is on screen, so the dialog must be exposed
        // before its focus is read.
        QVERIFY(QTest::qWaitForWindowExposed(asked));
        // The answer may destroy the dialog; from here on the guarded pointer tells a deleted
        // dialog from one still open.
        QPointer<NeumorphicDialogBase> dialog(asked);
        // Where a user's key goes: the dialog's focus, or the dialog itself when nothing in it has the focus.
        QWidget* target = asked->focusWidget() ? asked->focusWidget() : asked;
        if (auto* code = qobject_cast<NeumorphicConfirmCode*>(asked))
            QVERIFY(!code->confirmButton()->isEnabled());
        QTest::keyClick(target, Qt::Key(key));
        // The code question has no answer for Enter while its boxes are empty: it stays, and is cancelled here.
        if (dialog && !dialog->isClosed() && qobject_cast<NeumorphicConfirmCode*>(dialog.data()))
            QTest::mouseClick(static_cast<NeumorphicConfirmCode*>(dialog.data())->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog || dialog->isClosed(), 10000);
        // A deletion started by mistake could run on after the dialog has closed, and comparing
        // the rows before the page is idle could miss it.
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 30000);
        QCOMPARE(everything(t), before);
        // The rows need not show a request for a picture, so those are counted separately and none
        // may be sent.
        QCOMPARE(t.service.requestCount("IMAGES"), 0);
        NeumorphicConfirmCode::setCodeSource({});
    }

    // The safe answer holds the focus from the first frame, so a key pressed at once goes to it.
    void freshQuestionsFocusTheirCancel_data() {
        QTest::addColumn<QString>("question");
        for (const QString& question : askers().keys())
            QTest::newRow(qPrintable(question)) << question;
    }
    void freshQuestionsFocusTheirCancel() {
        QFETCH(QString, question);
        PageTestContext t(world());
        const auto finished = askers()[question](t);
        NeumorphicDialogBase* asked = openQuestion();
        QVERIFY(asked);
        if (auto* code = qobject_cast<NeumorphicConfirmCode*>(asked)) {
            // The code question is the exception: its first digit box holds the focus instead of
            // the cancel button. The focus may arrive after the dialog has become visible, which
            // is why this comparison is retried.
            QTRY_COMPARE_WITH_TIMEOUT(asked->focusWidget(), static_cast<QWidget*>(code->digitBoxes().first()), 30000);
            QTest::mouseClick(code->cancelButton(), Qt::LeftButton);
        } else {
            QVERIFY(asked->safeButton());
            // Compared once with no retry: the focus has to be there as soon as the dialog is
            // found, otherwise a quick key could land on another button.
            QCOMPARE(asked->focusWidget(), static_cast<QWidget*>(asked->safeButton()));
            QCOMPARE(asked->safeButton()->text(), QString("Annulla"));
            QTest::mouseClick(asked->safeButton(), Qt::LeftButton);
        }
        // The page waits for its answer until the cancel arrives, and its work has to end before
        // the context it uses is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 30000);
    }

    // Each plain question says what it deletes in its own words, with its own confirm word beside "Annulla".
    void questionsAskInTheirOwnWords_data() {
        // Nine of the fourteen questions are listed. The test below accepts a
        // NeumorphicConfirmAlert and no other kind, so a question that opens another dialog does
        // not belong here.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("confirm");
        const QString remove = QStringLiteral("Elimina");
        QTest::newRow("engagement") << "engagement"
                                    << "Elimina Intervento"
                                    << "Sei sicuro di voler eliminare questo intervento?" << remove;
        QTest::newRow("engagement type") << "engagement type"
                                         << "Conferma Eliminazione"
                                         << "Sei sicuro di voler eliminare la tipologia \"Guasto\"?" << remove;
        QTest::newRow("calendar") << "calendar"
                                  << "Conferma Eliminazione"
                                  << "Sei sicuro di voler eliminare il calendario \"Cantieri\"?\n\nTutti i veicoli o "
                                     "operatori con questo calendario non saranno più visibili altrove. Dovrai "
                                     "sostituire il calendario con un altro per tutti i veicoli o operatori "
                                     "interessati."
                                  << remove;
        QTest::newRow("holiday") << "holiday"
                                 << "Conferma Eliminazione"
                                 << "Sei sicuro di voler eliminare la festività \"Patrono\"?" << remove;
        // The one question in this list whose confirm word is not "Elimina", which is why the word
        // is a column of its own.
        QTest::newRow("holidays: Svuota") << "holidays: Svuota"
                                          << "Attenzione"
                                          << "Sei sicuro di voler eliminare TUTTE le festività ricorrenti? Questa "
                                             "azione non può essere annullata."
                                          << "Svuota";
        QTest::newRow("document") << "document"
                                  << "Elimina Documento"
                                  << "Eliminare \"Visura\" permanentemente da Google Drive?" << remove;
        QTest::newRow("vehicle photo") << "vehicle photo"
                                       << "Conferma eliminazione"
                                       << "Sei sicuro di voler eliminare l'immagine del veicolo?" << remove;
        QTest::newRow("operator photo") << "operator photo"
                                        << "Conferma eliminazione"
                                        << "Sei sicuro di voler eliminare l'immagine del profilo?" << remove;
        QTest::newRow("company photo") << "company photo"
                                       << "Conferma eliminazione"
                                       << "Sei sicuro di voler eliminare l'immagine dell'azienda?" << remove;
    }
    void questionsAskInTheirOwnWords() {
        QFETCH(QString, question);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, confirm);
        PageTestContext t(world());
        const auto finished = askers()[question](t);
        // The cast gives null both when nothing was asked and when another kind of dialog came up,
        // so the check below covers the two.
        auto* asked = qobject_cast<NeumorphicConfirmAlert*>(openQuestion());
        QVERIFY(asked);
        // The title is looked for among the NeumorphicText widgets and the message among the
        // labels. The dialog may hold further texts, so one exact match in each list is enough,
        // and a failure prints the list joined with "|".
        QStringList titles;
        for (NeumorphicText* text : asked->findChildren<NeumorphicText*>())
            titles << text->text();
        QStringList messages;
        for (QLabel* label : asked->findChildren<QLabel*>())
            messages << label->text();
        QVERIFY2(titles.contains(title), qPrintable(titles.join('|')));
        QVERIFY2(messages.contains(message), qPrintable(messages.join('|')));
        QCOMPARE(asked->confirmButton()->text(), confirm);
        QCOMPARE(asked->cancelButton()->text(), QString("Annulla"));
        QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 30000);
    }

    // A name that starts or ends with blanks is quoted trimmed, its quotes next to its first and last letters: a
    // question never breaks the line after an opening quote.
    void quotedNamesKeepTheirQuotes_data() {
        // Just the fragment around the quotes is given, enough to see that no blank is left
        // between a quote and the name.
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("engagement type") << "engagement type"
                                         << "la tipologia \"Guasto\"?";
        QTest::newRow("calendar") << "calendar"
                                  << "il calendario \"Cantieri\"?";
        QTest::newRow("holiday") << "holiday"
                                 << "la festività \"Patrono\"?";
        QTest::newRow("document") << "document"
                                  << "Eliminare \"Visura\" permanentemente";
    }
    void quotedNamesKeepTheirQuotes() {
        QFETCH(QString, question);
        QFETCH(QString, quoted);
        Json padded = world();
        // The padding varies: blanks on both sides here, in front alone for Patrono. The stored
        // name keeps its blanks in the service, while the question has to show the bare word, so
        // the padded Guasto still reads "Guasto" between its quotes.
        padded["CM04"][0]["CM04_DESCRIPTION"] = "      Guasto  ";
        padded["CM02"][0]["CM02_NOME"] = "   Cantieri ";
        padded["CM03"][0]["CM03_NAME"] = "    Patrono";
        padded["CM05"][0]["CM05_NAME"] = "     Visura   ";
        PageTestContext t(padded);
        const auto finished = askers()[question](t);
        auto* asked = qobject_cast<NeumorphicConfirmAlert*>(openQuestion());
        QVERIFY(asked);
        QStringList messages;
        for (QLabel* label : asked->findChildren<QLabel*>())
            messages << label->text();
        // Looks for a part of the joined texts, since the fragment lies inside the message; the
        // wording test above matches whole entries instead.
        QVERIFY2(messages.join('|').contains(quoted), qPrintable(messages.join('|')));
        QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished(), 30000);
    }
};

QTEST_MAIN(TestDestructiveQuestions)
#include "tst_destructive_questions.moc"
