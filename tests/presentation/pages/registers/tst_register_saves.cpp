#include "presentation/app/navigator.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "register_fixture.h"
#include "support/fault_proxy.h"
#include "support/wait_until.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using namespace RegisterFixture;

namespace {

// The two register families whose new records are stored in two steps: the record, then its calendars.
struct Family {
    bool vehicle;
    QString table;
    QString idColumn;
    QString links;
    QString linkOwner;
    // What the list shows for the record the test types.
    QString title;
    QString saved;
};

Family familyOf(const QString& name) {
    if (name == "vehicle")
        return {true,           "VE01_VEHICLES", "VE01_ID",        "LK04_LINKS_VE01_CM02",
                "LK04_ID_VE01", "Scania R450",   "Veicolo salvato"};
    return {false, "EM01_EMPLOYEES", "EM01_ID", "LK03_LINKS_EM01_CM02", "LK03_ID_EM01", "Ugo Blu", "Operatore salvato"};
}

int rowsOf(PageTestContext& t, const Family& family) {
    return int(t.service.rows(family.table).size());
}

// The calendars the service links to the record.
QList<int> calendarsOf(PageTestContext& t, const Family& family, int id) {
    const std::string owner = family.linkOwner.toStdString();
    const std::string calendar = family.links.left(4).toStdString() + "_ID_CM02";
    QList<int> ids;
    for (const Json& link : t.service.rows(family.links))
        if (link[owner].get<int>() == id)
            ids << link[calendar].get<int>();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The widget Tab goes to from this one.
QWidget* nextTabStop(QWidget* from) {
    QWidget* w = from->nextInFocusChain();
    while (w != from && !(w->focusPolicy() & Qt::TabFocus))
        w = w->nextInFocusChain();
    return w;
}

std::optional<int> recordIdOf(RecordEditor* editor) {
    if (auto* vehicle = qobject_cast<VehicleDetailForm*>(editor))
        return vehicle->vehicleId();
    return static_cast<EmployeeEditPage*>(editor)->employeeId();
}

QStringList listTitles(RegisterListPage* list) {
    QStringList titles;
    for (int row = 0; row < list->listModel()->rowCount(); ++row)
        titles << list->listModel()->index(row, 0).data().toString();
    return titles;
}

// Types a new record of the family, in Cantieri as well as in Default.
void fillNew(RecordEditor* editor, const Family& family) {
    const auto type = [editor](const QString& label, const QString& text) {
        QTest::keyClicks(editor->field(label)->lineEdit(), text);
    };
    if (family.vehicle) {
        type("Nome Veicolo", "Scania R450");
    } else {
        type("Cognome", "Blu");
        type("Nome", "Ugo");
        type("Numero di cellulare", "351 2223334");
        type("Password", "segreta");
        type("Conferma Nuova Password", "segreta");
    }
    emit editor->calendarField()->tapped();
    auto* selector = waitForDialog<NeumorphicCalendarSelector>();
    QVERIFY(selector);
    QVERIFY(QTest::qWaitForWindowExposed(selector));
    QTest::mouseClick(selector->rowSwitch(1), Qt::LeftButton); // Cantieri (5)
    QTest::mouseClick(selector->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(editor->selectedCalendarIds(), (QList<int>{0, 5}), 30000);
}

} // namespace

// What a register editor's save leaves, in the service and on screen: a new record that stands although its
// calendars failed, and fields the user emptied.
class TestRegisterSaves : public QObject {
    Q_OBJECT

    static RegisterListPage* openList(PageTestContext& t, const Family& family, int width) {
        t.window->resize(width, 800);
        RegisterListPage* list = family.vehicle
                                     ? static_cast<RegisterListPage*>(new VehicleListPage(*t.context, user(true)))
                                     : new EmployeeListPage(*t.context, user(true));
        t.show(list);
        waitUntil([list] { return !list->isLoading(); }, 30000);
        return list;
    }

    // The editor of a new record, in the list's panel or pushed over it.
    static RecordEditor* openNew(PageTestContext& t, RegisterListPage* list, bool panel) {
        QTest::mouseClick(panel ? list->panelAddButton() : list->scaffold()->floatingActionButton(), Qt::LeftButton);
        RecordEditor* editor = nullptr;
        waitUntil(
            [&] {
                if (panel)
                    editor = qobject_cast<RecordEditor*>(list->detailEditor());
                else if (auto* vehicle = qobject_cast<VehicleEditPage*>(t.currentPage()))
                    editor = vehicle->form();
                else
                    editor = qobject_cast<EmployeeEditPage*>(t.currentPage());
                return editor && !editor->isLoading();
            },
            30000);
        return editor;
    }

private slots:
    void init() {
        NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("2468").left(length); });
    }
    void cleanup() { NeumorphicConfirmCode::setCodeSource({}); }

    // A new record is stored and its calendars are not: the one notice says so, the editor goes on as the stored
    // record's (its picture, its tiles, "Elimina"), the list shows it, and saving again links the calendars to that
    // record without making a second one, also when the user left the editor and opened the record from the list.
    void createThatStandsWithoutItsCalendars_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("panel");        // the editor beside the list; else pushed over it
        QTest::addColumn<bool>("leaves");       // the user goes back to the list and opens the record there
        QTest::addColumn<bool>("relayHidesIt"); // the service made the link, a relay answers 500 in its place
        for (const QString family : {"vehicle", "operator"})
            for (const bool relay : {false, true}) {
                const char* fault = relay ? "the relay hides the link" : "the service refuses the link";
                QTest::addRow("%s, in the panel, %s", qPrintable(family), fault) << family << true << false << relay;
                QTest::addRow("%s, pushed, %s", qPrintable(family), fault) << family << false << false << relay;
                QTest::addRow("%s, pushed and left, %s", qPrintable(family), fault) << family << false << true << relay;
            }
    }
    void createThatStandsWithoutItsCalendars() {
        QFETCH(QString, family);
        QFETCH(bool, panel);
        QFETCH(bool, leaves);
        QFETCH(bool, relayHidesIt);
        const Family of = familyOf(family);
        PageTestContext t(baseSeed());
        FaultProxy proxy("127.0.0.1", t.service.port());
        t.changeInstallation([&](InstallationSettings& s) { s.dataServiceBase = proxy.baseUrl(); });
        RegisterListPage* list = openList(t, of, panel ? 1200 : 800);
        QCOMPARE(list->isWide(), panel);
        const int before = rowsOf(t, of);
        RecordEditor* editor = openNew(t, list, panel);
        QVERIFY(editor);
        QVERIFY(!editor->photoSection() && !editor->deleteButton());
        fillNew(editor, of);

        const QByteArray links = "/api-new/v1/" + of.links.toLatin1();
        if (relayHidesIt) {
            FaultProxy::Fault relay{FaultProxy::Kind::replaceAnswer, "POST", links};
            relay.answer =
                FaultProxy::answerOf(500, "Internal Server Error", "application/json", R"({"error":"relay"})");
            proxy.add(relay);
        } else {
            t.service.faults().failWith("POST", of.links, 500);
        }
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isSaving() && editor->runningTasks() == 0, 30000);

        // One notice: what was saved and what was not.
        const QStringList notices = t.notices().historyTexts();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().startsWith(of.saved + ", ma i calendari non sono stati collegati: "),
                 qPrintable(notices.first()));
        QCOMPARE(t.notices().history().last().background, Notices::orange());
        // The record stands, and the editor is its editor.
        QCOMPARE(rowsOf(t, of), before + 1);
        const int id = t.service.rows(of.table).back()[of.idColumn.toStdString()].get<int>();
        QCOMPARE(recordIdOf(editor), std::optional<int>(id));
        QVERIFY(editor->photoSection());
        QTRY_VERIFY_WITH_TIMEOUT(editor->photoSection()->isVisible(), 30000);
        QVERIFY(editor->deleteButton());
        QTRY_VERIFY_WITH_TIMEOUT(editor->deleteButton()->isVisible(), 30000);
        QVERIFY(editor->deleteButton()->isEnabled());
        QCOMPARE(nextTabStop(editor->deleteButton()), static_cast<QWidget*>(editor->saveButton()));
        QCOMPARE(editor->selectedCalendarIds(), (QList<int>{0, 5}));
        if (panel) {
            // The list shows it, selected, beside the same editor.
            QTRY_VERIFY_WITH_TIMEOUT(listTitles(list).contains(of.title), 30000);
            QCOMPARE(list->selectedId(), std::optional<int>(id));
            QCOMPARE(list->detailKey(), QString::number(id));
            QCOMPARE(list->detailEditor(), static_cast<QWidget*>(editor));
            QVERIFY(!list->isCreatingNew());
        } else {
            QCOMPARE(t.navigator().depth(), 2);
            if (auto* page = qobject_cast<VehicleEditPage*>(t.currentPage()))
                QCOMPARE(page->scaffold()->title(), QString("Modifica Veicolo"));
        }

        proxy.clear();
        t.service.faults().clear();
        if (leaves) {
            // Back to the list: it shows the record, and the user opens it there.
            QVERIFY(t.navigator().back());
            QTRY_VERIFY_WITH_TIMEOUT(listTitles(list).contains(of.title), 30000);
            const int row = int(listTitles(list).indexOf(of.title));
            auto* view = list->listView();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(view->model()->index(row, 0)).center());
            waitUntil(
                [&] {
                    auto* vehicle = qobject_cast<VehicleEditPage*>(t.currentPage());
                    editor = vehicle ? static_cast<RecordEditor*>(vehicle->form())
                                     : qobject_cast<EmployeeEditPage*>(t.currentPage());
                    return editor && !editor->isLoading();
                },
                30000);
            QVERIFY(editor);
            QCOMPARE(recordIdOf(editor), std::optional<int>(id));
        }
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 2, 30000);
        QCOMPARE(t.notices().historyTexts().last(), of.saved + " con successo!");
        QCOMPARE(rowsOf(t, of), before + 1); // no second record
        // Calendars as chosen: those shown when the record was opened anew from the list.
        const QList<int> linked = leaves && !relayHidesIt ? QList<int>{} : QList<int>{5};
        QCOMPARE(calendarsOf(t, of, id), linked);
        if (panel) {
            QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->runningTasks() == 0, 30000);
            QCOMPARE(listTitles(list).count(of.title), 1);
            QCOMPARE(list->detailEditor(), static_cast<QWidget*>(editor));
        } else {
            // A save that went through closes the pushed editor: the list shows the record once.
            QTRY_COMPARE_WITH_TIMEOUT(t.currentPage(), static_cast<Page*>(list), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(listTitles(list).count(of.title), 1, 30000);
        }
    }

    // The record a half-done save left is deleted from its editor in the panel: its row goes and the placeholder
    // comes back.
    void deletingTheRecordAHalfDoneSaveLeft_data() {
        QTest::addColumn<QString>("family");
        QTest::newRow("vehicle") << "vehicle";
        QTest::newRow("operator") << "operator";
    }
    void deletingTheRecordAHalfDoneSaveLeft() {
        QFETCH(QString, family);
        const Family of = familyOf(family);
        PageTestContext t(baseSeed());
        RegisterListPage* list = openList(t, of, 1200);
        RecordEditor* editor = openNew(t, list, true);
        QVERIFY(editor);
        fillNew(editor, of);
        t.service.faults().failWith("POST", of.links, 500);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(listTitles(list).contains(of.title), 30000);
        t.service.faults().clear();

        QTRY_VERIFY_WITH_TIMEOUT(editor->deleteButton() && editor->deleteButton()->isVisible(), 30000);
        QTest::mouseClick(editor->deleteButton(), Qt::LeftButton);
        auto* dialog = waitForDialog<NeumorphicConfirmCode>();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        for (int i = 0; i < 4; ++i)
            QTest::keyClicks(dialog->digitBoxes()[i], QString("2468").mid(i, 1));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->confirmButton()->isEnabled(), 30000);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!list->detailEditor(), 30000);
        QVERIFY(!list->selectedId());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading() && list->runningTasks() == 0, 30000);
        QVERIFY(!listTitles(list).contains(of.title));
        const Json stored = t.service.rows(of.table).back();
        QCOMPARE(stored[(of.table.left(4) + "_ISDELETED").toStdString()].get<int>(), 1);
    }

    // Every notice period a form can empty, emptied and saved: the service holds none (an operator's empty period
    // is 0 days, its rule for any unreadable one), and the form shows what it holds when opened again. A service
    // that keeps the old value is named in the notice.
    void emptiedNumbers_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("serviceKeepsIt");
        QTest::addColumn<int>("held");      // what the service holds after the save; -1: none
        QTest::addColumn<QString>("shown"); // what the form shows when opened again
        QTest::addColumn<QString>("notice");
        const QString vehicleSaved = "Veicolo salvato con successo!";
        QTest::newRow("vehicle, revision") << "vehicle"
                                           << "Giorni di preavviso per la revisione"
                                           << "VE01_ALERT_DAYS_BEF_REV" << false << -1 << "" << vehicleSaved;
        QTest::newRow("vehicle, ISPESL") << "vehicle"
                                         << "Giorni di preavviso per ISPESL"
                                         << "VE01_ALERT_DAYS_BEF_ISPESL" << false << -1 << "" << vehicleSaved;
        QTest::newRow("vehicle, road tax") << "vehicle"
                                           << "Giorni di preavviso per Bollo"
                                           << "VE01_ALERT_DAYS_BEF_BOLLO" << false << -1 << "" << vehicleSaved;
        QTest::newRow("vehicle, insurance") << "vehicle"
                                            << "Giorni di preavviso per Assicurazione"
                                            << "VE01_ALERT_DAYS_BEF_INSURANCE" << false << -1 << "" << vehicleSaved;
        QTest::newRow("vehicle, revision, kept by the service")
            << "vehicle"
            << "Giorni di preavviso per la revisione"
            << "VE01_ALERT_DAYS_BEF_REV" << true << 99999 << "99999"
            << "Veicolo salvato, ma il servizio ha tenuto il valore di prima di: Giorni di preavviso per la revisione";
        QTest::newRow("operator, licence") << "operator"
                                           << "Giorni di Preavviso Patente"
                                           << "EM01_ALERT_DAYS_BEF_LICENSE" << false << 0 << "0"
                                           << "Operatore salvato con successo!";
        QTest::newRow("operator, medical visit") << "operator"
                                                 << "Giorni di Preavviso Visita"
                                                 << "EM01_ALERT_DAYS_BEF_MEDICAL" << false << 0 << "0"
                                                 << "Operatore salvato con successo!";
    }
    void emptiedNumbers() {
        QFETCH(QString, family);
        QFETCH(QString, label);
        QFETCH(QString, column);
        QFETCH(bool, serviceKeepsIt);
        QFETCH(int, held);
        QFETCH(QString, shown);
        QFETCH(QString, notice);
        const Family of = familyOf(family);
        PageTestContext t(baseSeed());
        t.service.exec(QString("UPDATE %1 SET %2 = 99999 WHERE %3 = 2").arg(of.table, column, of.idColumn));
        if (serviceKeepsIt) {
            QSqlQuery trigger(t.service.service().store().database());
            QVERIFY(trigger.exec(QString("CREATE TRIGGER KEEPS_NUMBER AFTER UPDATE ON %1 WHEN NEW.%2 IS NULL BEGIN "
                                         "UPDATE %1 SET %2 = OLD.%2 WHERE %3 = NEW.%3; END")
                                     .arg(of.table, column, of.idColumn)));
        }
        const auto open = [&] {
            t.window->resize(1200, 800);
            RecordEditor* editor = nullptr;
            if (of.vehicle)
                editor = new VehicleDetailForm(*t.context, 2, 1, user(true), std::nullopt, [](bool) {});
            else
                editor = new EmployeeEditPage(*t.context, 2, 1, std::nullopt, {user(true), user(false, 2)}, user(true),
                                              true, [](bool) {});
            t.show(editor);
            waitUntil([editor] { return !editor->isLoading(); }, 30000);
            return editor;
        };
        RecordEditor* editor = open();
        QLineEdit* days = editor->field(label)->lineEdit();
        QCOMPARE(days->text(), QString("99999"));
        days->setFocus();
        days->selectAll();
        QTest::keyClick(days, Qt::Key_Backspace);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts().size(), 1, 30000);
        QCOMPARE(t.notices().historyTexts().first(), notice);

        Json row;
        for (const Json& r : t.service.rows(of.table))
            if (r[of.idColumn.toStdString()].get<int>() == 2)
                row = r;
        const Json value = row[column.toStdString()];
        QCOMPARE(value.is_null() ? -1 : value.get<int>(), held);
        RecordEditor* reopened = open();
        QCOMPARE(reopened->field(label)->lineEdit()->text(), shown);
    }
};

QTEST_MAIN(TestRegisterSaves)
#include "tst_register_saves.moc"
