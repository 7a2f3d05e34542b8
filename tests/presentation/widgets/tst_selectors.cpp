/*
 * Drives the operator and vehicle picker, the company picker and the country picker as a user
 * would, with clicks, keys and typed text, then reads back what each dialog shows and returns. The
 * theme and a local data service are set up once and shared, while stored preferences and loaded
 * pictures are cleared before each test. Countries come from a fake holiday server that a test
 * installs and primes before it builds the dialog, because the constructor starts the load. A test
 * that needs the outcome then waits for the dialog's loaded signal before it looks at the view.
 * Results are optional: no value means that the user left without choosing.
 */
#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/network_image_loader.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/await_task.h"
#include "support/fake_holiday_server.h"
#include "support/test_data_service.h"
#include "support/test_pictures.h"
#include "support/widget_theme_fixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace {
// Null and empty are kept apart on purpose: std::nullopt stands for a missing field and "" for one
// that is present but blank, and the pickers treat the two differently in places, such as the
// second line of a row.
Employee employee(int id, std::optional<QString> name, std::optional<QString> surname,
                  std::optional<QString> phone = std::nullopt, std::optional<QString> ext = std::nullopt) {
    Employee e;
    e.id = id;
    e.name = name;
    e.surname = surname;
    e.mobilePhone = phone;
    e.imageExtension = ext;
    return e;
}

Vehicle vehicle(int id, std::optional<QString> name, std::optional<QString> plate) {
    Vehicle v;
    v.id = id;
    v.name = name;
    v.plate = plate;
    return v;
}

// As with employee(), an extension of std::nullopt or "" both describe a company without a
// picture, and the tests use both forms.
Company company(int id, std::optional<QString> name, std::optional<QString> ext = std::nullopt) {
    Company c;
    c.id = id;
    c.companyName = name;
    c.imageExtension = ext;
    return c;
}

// visualRect() answers in viewport coordinates, so the click goes to the viewport and not to the
// view. The row has to be laid out and scrolled into sight first; otherwise its centre lies
// outside the viewport and the click misses it.
void clickRow(ResourceSelector& dialog, int row) {
    auto* view = dialog.listView();
    const QRect r = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// At 800 by 800 the point (2, 2) lies in the margin around the panel. The fixed size also matters
// to the caller that checks the panel's height afterwards.
void tapOutside(NeumorphicDialogBase& dialog) {
    dialog.resize(800, 800);
    QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
}
} // namespace

// Slots ending in _data feed the test of the same name, and init() runs before each of their rows
// as well as before each plain test.
class TestSelectors : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;
    // Held by pointer so that it is built in initTestCase(), after the theme fixture is installed,
    // and not together with the test object.
    std::unique_ptr<TestDataService> _service;

private slots:
    void initTestCase() {
        _theme.install(this);
        _service = std::make_unique<TestDataService>();
        _service->installSettings();
    }

    // Both the preference store and the image loader outlive a single test, so anything left in
    // them would make the outcome depend on the order of the tests.
    void init() {
        _theme.store()->clear();
        NetworkImageLoader::instance().clear();
    }

    // Follows the order of the selected ids, which is the order of switching on and not that of
    // the rows. From {2, 99}, row 0 gives {2, 99, 1}, row 1 removes 2 and gives {99, 1}, row 2
    // gives {99, 1, 3}, and row 1 again gives {99, 1, 3, 2}.
    void empVehSelectionOrder() {
        const QList<Employee> employees{employee(1, "Mario", "Rossi", "333"), employee(2, "Luca", "Bianchi"),
                                        employee(3, "Anna", "Neri", "")};
        ResourceSelector dialog(employees, {2, 99});
        dialog.resize(500, 800);
        dialog.open();
        QCOMPARE(dialog.title(), QStringLiteral("Seleziona Operatori"));
        // The argument is a row, not an id: row 1 holds employee 2, who was passed in as selected,
        // while employee 1 was not.
        QVERIFY(dialog.isOn(1));
        clickRow(dialog, 0); // on: appended
        clickRow(dialog, 1); // off
        clickRow(dialog, 2); // on
        clickRow(dialog, 1); // on again: moves to the end
        QCOMPARE(dialog.selectedIds(), (QList<int>{99, 1, 3, 2}));
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        // The unknown id 99 stays in the set.
        QCOMPARE(dialog.result(), std::optional<QList<int>>({99, 1, 3, 2}));
    }

    // Covers how missing and blank fields turn into row texts, fallback letters and picture
    // addresses. The dialogs are not opened, since these values can be read as soon as the rows
    // are known.
    void empVehTextsAndFallbacks() {
        ResourceSelector operators({employee(1, "mario", "Rossi", "333"), employee(2, std::nullopt, "Bianchi"),
                                    employee(3, "", std::nullopt, "")},
                                   {});
        QCOMPARE(operators.firstLine(0), QStringLiteral("mario Rossi"));
        QCOMPARE(operators.secondLine(0), std::optional<QString>("333"));
        QCOMPARE(operators.secondLine(1), std::nullopt);               // a single line
        QCOMPARE(operators.secondLine(2), std::optional<QString>("")); // empty still makes a line
        // The letter is the upper-cased initial of the name, so "mario" gives M. The surname does
        // not step in: row 1 has "Bianchi" and still gets a question mark, as does the blank name
        // in row 2.
        QCOMPARE(operators.fallbackText(0), QStringLiteral("M"));
        QCOMPARE(operators.fallbackText(1), QStringLiteral("?"));
        QCOMPARE(operators.fallbackText(2), QStringLiteral("?"));
        // A missing name leaves no leading space before the surname.
        QCOMPARE(operators.firstLine(1), QStringLiteral("Bianchi"));

        // Here the second line is the plate. A vehicle without a name gets a placeholder text, and
        // one without a plate has a single line.
        ResourceSelector vehicles({vehicle(7, std::nullopt, "AB123CD"), vehicle(8, "Gru", std::nullopt)}, {});
        QCOMPARE(vehicles.title(), QStringLiteral("Seleziona Veicoli"));
        QCOMPARE(vehicles.firstLine(0), QStringLiteral("Veicolo senza nome"));
        QCOMPARE(vehicles.secondLine(1), std::nullopt);
        QCOMPARE(vehicles.itemId(1), 8);
        QCOMPARE(SelectorTypes::toString(vehicles.type()), QStringLiteral("SelectorType.vehicle"));

        // An empty extension is no picture; one with a picture reads from the image store's address.
        ResourceSelector pictures({employee(4, "A", "B", {}, ""), employee(5, "C", "D", {}, "jpg")}, {});
        QCOMPARE(pictures.imageUrl(0), QString());
        QCOMPARE(pictures.imageUrl(1), _service->baseUrl() + "/images/employees/5.jpg");
    }

    // Confirm returns the current selection, while Cancel and a tap outside the panel return no
    // value, even after a row was switched on.
    void empVehEmptyCancelDismissAndHeight() {
        {
            // The element type is spelled out because a bare {} could not tell a list of employees
            // from one of vehicles. With no rows to match, ids 4 and 5 still come back on Confirm,
            // in the order given.
            ResourceSelector dialog(QList<Employee>{}, {4, 5});
            dialog.open();
            QCOMPARE(dialog.rowCount(), 0);
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::optional<QList<int>>({4, 5}));
        }
        {
            ResourceSelector dialog({vehicle(1, "Furgone", "X")}, {});
            dialog.resize(500, 700);
            dialog.open();
            clickRow(dialog, 0);
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::nullopt);
        }
        {
            ResourceSelector dialog({vehicle(1, "Furgone", "X")}, {});
            dialog.open();
            tapOutside(dialog);
            QCOMPARE(dialog.result(), std::nullopt);
            // The content follows the window: 80 % of its height.
            const QMargins m = dialog.panel()->contentsMargins();
            // tapOutside() made the dialog 800 high, and 80 % of that is 640. The margins are
            // taken off first because the rule concerns the content and not the panel's outer box.
            QCOMPARE(dialog.panel()->height() - m.top() - m.bottom(), 640);
        }
    }

    // Guards against a return to one widget for each row, which would make a long list slow to
    // open. The limit of 5 leaves room for a few helper widgets and is still far below 2000.
    void manyOperatorsBuildNoRowWidgets() {
        QList<Employee> many;
        for (int i = 1; i <= 2000; ++i)
            many.append(employee(i, QStringLiteral("Nome%1").arg(i), "Cognome"));
        ResourceSelector dialog(many, {});
        dialog.resize(500, 800);
        dialog.open();
        QCOMPARE(dialog.rowCount(), 2000);
        // Rows are painted, not built: the list holds no widget per row.
        QVERIFY(dialog.listView()->viewport()->findChildren<QWidget*>().size() < 5);
        // Needed before the click, since clickRow() can hit a row only where it is in sight. Ids
        // start at 1, so row 1999 is employee 2000.
        dialog.listView()->scrollToBottom();
        clickRow(dialog, 1999);
        QCOMPARE(dialog.selectedIds(), QList<int>{2000});
    }

    // Three accounts cover a picture that loads, one that the service lacks and one that is not
    // asked for. Each account has a company logo and an employee photo, which are looked up
    // separately.
    void picturesAndFailures() {
        TestPictures::put(*_service, "companies", 1, Qt::red, "R");
        TestPictures::put(*_service, "employees", 9, Qt::blue, "M");
        const QList<CompanyAccount> accounts{
            {employee(9, "Mario", "Rossi", {}, "jpg"), company(1, "Rossi S.r.l.", "jpg")},
            {employee(10, "Mario", "Rossi", {}, "jpg"), company(2, "Nord", "jpg")}, // neither picture exists
            {employee(11, "Mario", std::nullopt), company(3, std::nullopt, "")}};
        // The four waits that follow end for the two missing pictures as well, as failures, so the
        // checks after them see settled states and not loads in progress.
        NeumorphicCompanySelector dialog(accounts);
        for (auto path : {"companies/1", "companies/2", "employees/9", "employees/10"})
            QVERIFY(TestPictures::waitForPicture(ApiClient::getImageUrl(path, QString("jpg"))));
        QVERIFY(dialog.logo(0)->showsPicture());
        QVERIFY(dialog.photo(0)->showsPicture());
        QCOMPARE(dialog.logo(1)->state(), NetworkImageLoader::State::Failed);
        // isHidden() is used and not isVisible(), because the dialog is never opened here: a child
        // of an unshown window is not visible even when nothing has hidden it.
        QVERIFY(!dialog.logo(1)->fallbackView()->isHidden());
        QVERIFY(!dialog.photo(1)->showsPicture());
        // No extension: no request at all, the fallback at once.
        QCOMPARE(dialog.logo(2)->url(), QString());
        // This employee's extension is null while the company's is an empty string, so both ways
        // of having no picture lead to an empty address.
        QCOMPARE(dialog.photo(2)->url(), QString());
        QVERIFY(!dialog.logo(2)->fallbackView()->isHidden());
    }

    // The line builders are static and are checked without a dialog; the three blocks after them
    // open one and leave it by a row, by Cancel and by a tap outside.
    void companyTextsAndResult() {
        QCOMPARE(NeumorphicCompanySelector::companyLine(company(1, std::nullopt)),
                 QStringLiteral("Azienda Sconosciuta"));
        QCOMPARE(NeumorphicCompanySelector::companyLine(company(1, "Rossi")), QStringLiteral("Rossi"));
        QCOMPARE(NeumorphicCompanySelector::userLine(employee(1, "Mario", "Rossi")),
                 QStringLiteral("Utente: Mario Rossi"));
        QCOMPARE(NeumorphicCompanySelector::userLine(employee(1, std::nullopt, "Rossi")),
                 QStringLiteral("Utente: Rossi"));

        // The two employees share a name and differ in id, so the id returned shows which row was
        // taken.
        const QList<CompanyAccount> accounts{{employee(21, "Mario", "Rossi"), company(1, "A")},
                                             {employee(22, "Mario", "Rossi"), company(2, "B")}};
        {
            NeumorphicCompanySelector dialog(accounts);
            dialog.open();
            QCOMPARE(dialog.rowCount(), 2);
            QTest::mouseClick(dialog.row(1), Qt::LeftButton);
            // QVERIFY leaves the test when the result is empty, which keeps the dereference on the
            // next line valid.
            QVERIFY(dialog.result());
            QCOMPARE(dialog.result()->id, 22);
        }
        {
            NeumorphicCompanySelector dialog(accounts);
            dialog.open();
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::nullopt);
            // fromRgba() reads the number as alpha, red, green, blue, so this is a fully opaque
            // grey with 0x6E in each channel.
            QCOMPARE(dialog.cancelButtonColor(), QColor::fromRgba(0xFF6E6E6E));
        }
        {
            NeumorphicCompanySelector dialog(accounts);
            dialog.open();
            // This picker closes on a tap outside, unlike the country picker.
            tapOutside(dialog);
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
    }

    void countryFilterAndSort_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all, code-unit order") << "" << QStringList{"Germany", "Italy", "austria", "Åland Islands"};
        QTest::newRow("case ignored, lower") << "an" << QStringList{"Germany", "Åland Islands"};
        QTest::newRow("case ignored, upper") << "AN" << QStringList{"Germany", "Åland Islands"};
        // The blank is part of the search: "d i" matches across the gap in "Åland Islands", which
        // it would not do if the filter were split into words.
        QTest::newRow("blank kept") << "d i" << QStringList{"Åland Islands"};
        // DE is Germany's code but occurs in none of the names, so the list is empty.
        QTest::newRow("code not searched") << "DE" << QStringList{};
        QTest::newRow("nothing") << "xyz" << QStringList{};
    }

    void countryFilterAndSort() {
        QFETCH(QString, filter);
        QFETCH(QStringList, names);
        // Given in neither alphabetical nor code-unit order, so a filter that merely kept the
        // input order would fail the first row.
        const QList<NagerCountry> countries{
            {"IT", "Italy"}, {"AX", "Åland Islands"}, {"DE", "Germany"}, {"AT", "austria"}};
        QStringList got;
        for (const auto& c : NeumorphicNationsSelector::filtered(countries, filter))
            got << c.name;
        QCOMPARE(got, names);
    }

    // Walks one server through four situations, with a new dialog for each. The order matters: the
    // answer primed in the first block also serves the second, once the stall is lifted.
    void countryViews() {
        FakeHolidayServer server;
        server.install();
        {
            server.answer(200, R"([{"countryCode":"IT","name":"Italy"},{"countryCode":"AT","name":"Austria"}])");
            // Stalled before the dialog is built, so the answer cannot arrive before the loading
            // view is checked.
            server.setStalled(true);
            NeumorphicNationsSelector dialog(nullptr);
            QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::Loading);
            server.setStalled(false);
        }
        {
            NeumorphicNationsSelector dialog(nullptr);
            // The spy can be attached after construction because the answer is handled in the
            // event loop, which runs inside wait(). A loaded signal sent from the constructor
            // would be missed and the wait would time out.
            QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
            QVERIFY(loaded.wait(30000));
            QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::List);
            QCOMPARE(dialog.shownNames(), (QStringList{"Austria", "Italy"}));
            // The list is filtered as the text changes, so the names are checked with no wait in
            // between. Clearing the box brings both countries back without a new load.
            dialog.searchBox()->lineEdit()->setText("zzz");
            QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::List); // header and box over an empty list
            QCOMPARE(dialog.shownNames(), QStringList{});
            dialog.searchBox()->lineEdit()->clear();
            QCOMPARE(dialog.shownNames(), (QStringList{"Austria", "Italy"}));
        }
        {
            server.answer(200, "[]");
            NeumorphicNationsSelector dialog(nullptr);
            QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
            QVERIFY(loaded.wait(30000));
            QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::Empty);
        }
        {
            // The error text carries the status code, while the body "boom" does not appear in it.
            server.answer(500, "boom");
            NeumorphicNationsSelector dialog(nullptr);
            QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
            QVERIFY(loaded.wait(30000));
            QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::Error);
            QCOMPARE(dialog.errorText(), QStringLiteral("Errore: Exception: Failed to load countries: 500"));
            dialog.open();
            QTest::mouseClick(dialog.closeButton(NeumorphicNationsSelector::View::Error), Qt::LeftButton);
            QVERIFY(dialog.isClosed());
        }
    }

    // No view traps the user: Escape and the view's close button leave each one, without a country.
    void countryEveryViewLetsTheUserOut_data() {
        // Four views times two ways out make eight rows. In the loading rows the status and body
        // do not decide the view, since the stalled server holds its answer back.
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<NeumorphicNationsSelector::View>("view");
        QTest::addColumn<bool>("escape");
        const QByteArray list = R"([{"countryCode":"IT","name":"Italy"}])";
        using View = NeumorphicNationsSelector::View;
        for (const bool escape : {true, false}) {
            const char* how = escape ? "Escape" : "close button";
            QTest::addRow("loading, %s", how) << true << 200 << QByteArray("[]") << View::Loading << escape;
            QTest::addRow("error, %s", how) << false << 500 << QByteArray() << View::Error << escape;
            QTest::addRow("empty, %s", how) << false << 200 << QByteArray("[]") << View::Empty << escape;
            QTest::addRow("list, %s", how) << false << 200 << list << View::List << escape;
        }
    }

    void countryEveryViewLetsTheUserOut() {
        QFETCH(bool, stalled);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(NeumorphicNationsSelector::View, view);
        QFETCH(bool, escape);
        FakeHolidayServer server;
        server.install();
        server.answer(status, body);
        server.setStalled(stalled);
        // Counts calls of the choice callback. It has to stay at 0, so leaving a view is shown to
        // be different from choosing nothing and still telling the caller.
        int chosen = 0;
        NeumorphicNationsSelector dialog([&](const NagerCountry&) { ++chosen; });
        // A stalled dialog is not waited for: its loaded signal would come with the time-out, and
        // by then the loading view would have given way to the error view.
        if (!stalled) {
            QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
            QVERIFY(loaded.wait(30000));
        }
        QCOMPARE(dialog.view(), view);
        dialog.resize(600, 700);
        dialog.open();
        // The dialog has to be on screen first, as isVisible() on the button is false while its
        // window is not shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QAbstractButton* close = dialog.closeButton(view);
        QVERIFY(close);
        QVERIFY(close->isVisible());
        if (escape) {
            // The key goes where the user's typing would go, for instance to the search box, and
            // has to work its way up to the dialog from there. Sending it straight to the dialog
            // would not notice a focused child that swallows Escape. The dialog itself is the
            // target when no child has the focus.
            QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
            QTest::keyClick(target, Qt::Key_Escape);
        } else {
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QVERIFY(dialog.isClosed());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), std::nullopt);
        QCOMPARE(chosen, 0);
    }

    // A service that takes the connection and never answers: the request gives up after the REST client's
    // time-out (shortened to its least, one second) and the error view offers the way out.
    void countryStalledRequestEndsInError() {
        // Awaited before the dialog is built, so that the new limit is in force when the
        // constructor sends its request.
        awaitTask(SettingsService::setApiTimeout(1));
        FakeHolidayServer server;
        server.install();
        server.setStalled(true);
        // Started before the dialog, so the time measured covers the whole request. The bound of
        // 900 ms leaves a tenth of the one-second limit for early timers and still tells a
        // time-out from an immediate failure.
        QElapsedTimer clock;
        clock.start();
        NeumorphicNationsSelector dialog(nullptr);
        QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
        QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::Loading);
        QVERIFY(loaded.wait(30000));
        // Not before the time-out (timers may fire a little early): a load can take longer than planned, not
        // shorter.
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(dialog.view(), NeumorphicNationsSelector::View::Error);
        QCOMPARE(dialog.errorText(),
                 QStringLiteral("Errore: SocketException: Connessione lenta o assente. Riprova più tardi."));
        dialog.open();
        QVERIFY(dialog.closeButton(NeumorphicNationsSelector::View::Error)->isVisible());
    }

    // The search box is as wide as the rows' surfaces and centred with them, whether the list scrolls or not.
    void countrySearchBoxLinesUpWithRows_data() {
        // With 40 countries the rows no longer fit a window 700 high, so the list has to scroll;
        // with 2 they do.
        QTest::addColumn<int>("count");
        QTest::newRow("short list") << 2;
        QTest::newRow("scrolling list") << 40;
    }

    void countrySearchBoxLinesUpWithRows() {
        QFETCH(int, count);
        // Builds a JSON array by hand, with a comma before each entry but the first. A count of 2
        // gives countries C0 and C1, named "Country 0" and "Country 1".
        QByteArray body = "[";
        for (int i = 0; i < count; ++i)
            body += (i ? "," : "") + QStringLiteral(R"({"countryCode":"C%1","name":"Country %1"})").arg(i).toUtf8();
        body += "]";
        FakeHolidayServer server;
        server.install();
        server.answer(200, body);
        NeumorphicNationsSelector dialog(nullptr);
        QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
        QVERIFY(loaded.wait(30000));
        dialog.resize(600, 700);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // This list has one button for each country, including those scrolled out of sight, unlike
        // the painted rows of ResourceSelector.
        QCOMPARE(dialog.rowButtons().size(), count);

        // Puts widgets with different parents into the dialog's coordinates so that their edges
        // can be compared. The inset trims the left and right sides and leaves the height alone.
        auto inDialog = [&](QWidget* w, int inset) {
            return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()).adjusted(inset, 0, -inset, 0);
        };
        // The field's inset surface, and a row's surface inside its shadow room.
        const QRect field = inDialog(dialog.searchBox()->lineEdit()->parentWidget(), 0);
        // Rounded up to whole pixels, since widget geometry is in integers. A row button is wider
        // than its visible surface by this much on each side, so comparing the untrimmed widget
        // with the field would show a false offset.
        const int room = int(std::ceil(SoftShadowPainter::shadowExtent(2)));
        const QRect row = inDialog(dialog.rowButtons().first(), room);
        QCOMPARE(field.left(), row.left());
        QCOMPARE(field.right(), row.right());
        const QRect panel = inDialog(dialog.panel(), 0);
        // QRect::center() rounds to whole pixels, so two rectangles with the same true centre can
        // differ by one when one width is odd and the other even.
        QVERIFY(std::abs(field.center().x() - panel.center().x()) <= 1);
    }

    // The callback must find the dialog already closed, so that a caller may open something else
    // from it. The second half checks that the close button on the list makes no such call.
    void countryChoiceClosesThenCalls() {
        FakeHolidayServer server;
        server.install();
        server.answer(200, R"([{"countryCode":"IT","name":"Italy"},{"countryCode":"AT","name":"Austria"}])");
        QList<NagerCountry> chosen;
        bool closedFirst = false;
        // Filled in right after construction and dereferenced by the callback, so no choice may be
        // made before that assignment. The first click comes well after it.
        NeumorphicNationsSelector* dialogPtr = nullptr;
        NeumorphicNationsSelector dialog([&](const NagerCountry& c) {
            closedFirst = dialogPtr->isClosed();
            chosen.append(c);
        });
        dialogPtr = &dialog;
        QSignalSpy loaded(&dialog, &NeumorphicNationsSelector::loaded);
        QVERIFY(loaded.wait(30000));
        dialog.open();
        // A tap outside does not close this dialog.
        tapOutside(dialog);
        QVERIFY(!dialog.isClosed());
        // The server sends Italy first, but the rows are sorted, so Austria is row 0 and Italy row
        // 1. Getting IT shows that a click is matched to the sorted list and not to the order
        // received.
        QTest::mouseClick(dialog.rowButtons()[1], Qt::LeftButton);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().countryCode, QStringLiteral("IT"));
        QVERIFY(closedFirst);

        // Shares the chosen list with the first dialog, so its size staying at 1 proves that
        // closing added nothing.
        NeumorphicNationsSelector other([&](const NagerCountry& c) { chosen.append(c); });
        QSignalSpy otherLoaded(&other, &NeumorphicNationsSelector::loaded);
        QVERIFY(otherLoaded.wait(30000));
        other.open();
        QTest::mouseClick(other.closeButton(NeumorphicNationsSelector::View::List), Qt::LeftButton);
        QVERIFY(other.isClosed());
        QCOMPARE(chosen.size(), 1);
    }
};

QTEST_MAIN(TestSelectors)
#include "tst_selectors.moc"
