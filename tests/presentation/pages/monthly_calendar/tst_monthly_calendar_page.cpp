/*
 * Drives a real MonthlyCalendarPage with clicks, wheel events and window sizes, and checks what it
 * shows and how many requests it makes. A test seeds a PageTestContext, sets clock, preferences or
 * faults before the page loads, opens the page and waits in settle() until its loads and tasks are
 * over. The helpers then read the grid's chips or the cards, or go through the operator picker.
 * Stepping or reloading can replace cells and cards, so tests fetch them from the page again
 * instead of keeping old pointers.
 */
#include "calendar_seed.h"
#include "core/api/api_client.h"
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/monthly_calendar/engagement_card.h"
#include "presentation/pages/monthly_calendar/monthly_calendar_page.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
// The table that links operators to engagements. quickPicksNeverMix counts and stalls requests by
// this name, so that a fault there leaves the other reads alone.
const QString operatorLinks = QStringLiteral("LK01_LINKS_EN01_EM01");

// Builds the signed-in user directly, not from the seed, so id and company have to agree with a
// seeded row for the links to find him. He is active in every case.
Employee person(int id, int company, bool admin, const char* name, const char* surname) {
    Employee e;
    e.id = id;
    e.companyId = company;
    e.isAdmin = admin;
    e.isActive = true;
    e.name = QString::fromUtf8(name);
    e.surname = QString::fromUtf8(surname);
    return e;
}
Employee admin() {
    return person(1, 5, true, "Anna", "Admin");
}
Employee bruno() {
    return person(2, 5, false, "Bruno", "Rossi");
}
// The calendar's world with Bruno booked to both engagements, each on a day of its own.
Json brunoOnBoth() {
    // Link id 5 is the first one free after the seed's 1 to 4. With it operator 2 has engagement
    // 100 on the 16th and 101 on the 17th, which gives the single-day view a card on two
    // neighbouring days.
    Json seed = CalendarSeed::company();
    seed["LK01"].push_back(CalendarSeed::link("LK01", 5, 5, 101, 2));
    return seed;
}

// A calendar whose first engagement read, or its company-wide fallback, fails as told.
class FailingCalendarPage : public MonthlyCalendarPage {
public:
    using MonthlyCalendarPage::MonthlyCalendarPage;
    // Each hook is expected to throw. An empty one leaves the read as it is in the base class.
    std::function<void()> failFirstRead;
    std::function<void()> failFallback;

protected:
    // The hook runs inside the coroutine, so what it throws is kept in the task and comes out
    // where the page awaits it, as a failure of the real read would.
    QCoro::Task<std::optional<EngagementReads>> readEmployeeEngagements(int employeeId, int companyId) override {
        // Calling an empty std::function would throw std::bad_function_call, hence the test before
        // the call.
        if (failFirstRead)
            failFirstRead();
        // The qualified name calls the base class's read. A plain call would be virtual and come
        // back to this override without end.
        auto read = MonthlyCalendarPage::readEmployeeEngagements(employeeId, companyId);
        auto reads = co_await read;
        co_return reads;
    }
    // The page comes here when the operator's own read failed in a way that permits the fallback,
    // so this hook takes effect after failFirstRead has thrown.
    QCoro::Task<EngagementReads> readCompanyEngagements(int employeeId, int companyId) override {
        if (failFallback)
            failFallback();
        auto read = MonthlyCalendarPage::readCompanyEngagements(employeeId, companyId);
        auto reads = co_await read;
        co_return reads;
    }
};

// Waits for the resources, the engagements and the page's remaining tasks, as one of them can end
// while another still runs. The 30000 ms are a limit and not a delay: the wait ends as soon as all
// three conditions hold. The last processEvents lets layout and queued calls that followed the
// load take effect.
void settle(MonthlyCalendarPage* page) {
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading() && !page->isLoadingEngagements() && page->runningTasks() == 0, 30000);
    QCoreApplication::processEvents();
}

// The page is returned settled, so a test may compare its texts at once. Clock, preferences and
// faults that shall affect the first load have to be set before this call.
MonthlyCalendarPage* open(PageTestContext& t, const Employee& who) {
    auto* page = new MonthlyCalendarPage(*t.context, who);
    t.show(page);
    settle(page);
    return page;
}

// Opens the picker by a click on the operator field and gives it.
EmployeePickerDialog* openPicker(PageTestContext& t, MonthlyCalendarPage* page) {
    // The click only starts the opening, which goes through a task of the page's. The lambda
    // therefore looks for the dialog anew at each poll and stores what it finds, and it asks for
    // visibility too, since a dialog not yet shown could not be clicked.
    QTest::mouseClick(page->employeeField()->lineEdit(), Qt::LeftButton);
    EmployeePickerDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = t.window->findChild<EmployeePickerDialog*>()) && dialog->isVisible(); }, 30000);
    return dialog;
}

// Returns when the dialog is gone, not when the chosen operator's engagements are there.
// quickPicksNeverMix needs this to pick again while a load is running; other callers settle the
// page themselves.
void pick(PageTestContext& t, MonthlyCalendarPage* page, const QString& name) {
    auto* dialog = openPicker(t, page);
    for (int i = 0; i < dialog->rowCount(); ++i)
        if (dialog->nameLabel(i)->text() == name) {
            QTest::mouseClick(dialog->row(i), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<EmployeePickerDialog*>() == nullptr, 30000);
            QCoreApplication::processEvents();
            return;
        }
    QFAIL("no such operator in the picker");
}

// A missing surname becomes an empty text, so the list keeps its length and a nameless operator
// shows up in a comparison.
QStringList surnames(const QList<Employee>& list) {
    QStringList names;
    for (const auto& e : list)
        names << e.surname.value_or(QString());
    return names;
}

// A day outside the grid gives an empty list, just like a day without chips. Where that difference
// matters, a test has to look at the cell itself.
QStringList chipTitles(MonthlyCalendarPage* page, const QDate& day) {
    QStringList titles;
    if (auto* cell = page->grid()->cell(day))
        for (auto* chip : cell->chips())
            titles << chip->title();
    return titles;
}

// A wheel turned over the widget, as the window system's would travel: from the widget under the pointer up to
// the first one that handles and accepts it (a sent event goes to its receiver alone).
void rollWheel(QWidget* target, QPoint delta, Qt::KeyboardModifiers modifiers) {
    // Any point inside the widget would do. The global position is taken once and stays the same
    // on the way up, while the local one is moved into each parent's coordinates.
    QPointF at(5, 5);
    const QPointF global = target->mapToGlobal(at);
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // The pixel delta is left empty and the angle delta carries the turn, as with an ordinary
        // mouse wheel: 120 is one notch, a negative y turns towards the user.
        QWheelEvent wheel(at, global, QPoint(), delta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        // Every receiver starts with an accepted event. A widget that does not want it calls
        // ignore(), which clears the mark and sends the loop on to the parent.
        wheel.setAccepted(true);
        const bool handled = QCoreApplication::sendEvent(w, &wheel);
        // Both conditions are needed, since an event can be handled and still be ignored. The
        // window is the last stop, because the wheel does not travel beyond it.
        if ((handled && wheel.isAccepted()) || w->isWindow())
            return;
        // Turns the point into the parent's coordinates: for a widget at (20, 30) in its parent,
        // (5, 5) becomes (25, 35).
        at += w->pos();
    }
}

// Counts over every cell of the grid, the neighbouring months' days included, so a chip on an
// unexpected day is noticed as well.
int chipCount(MonthlyCalendarPage* page) {
    int n = 0;
    for (auto* cell : page->grid()->cells())
        n += int(cell->chips().size());
    return n;
}

// Makes the page exactly `width` wide.
void setPageWidth(PageTestContext& t, MonthlyCalendarPage* page, int width) {
    // What the window needs beyond the page. If the window is 1000 wide and the page 990, extra is
    // 10, and a page of 599 takes a window of 609. The difference is measured at each call, so
    // nothing depends on the width of the frame around the page.
    const int extra = t.window->width() - page->width();
    t.window->resize(width + extra, 800);
    QCoreApplication::processEvents();
    QTRY_COMPARE_WITH_TIMEOUT(page->width(), width, 30000);
}
} // namespace

// Qt Test runs each private slot as a test of its own; a slot ending in _data supplies the rows
// for the one named before the suffix. Each test builds its own PageTestContext, so requests,
// preferences, notices and clock do not carry over to the next.
class TestMonthlyCalendarPage : public QObject {
    Q_OBJECT
private slots:
    void ordinaryUserSeesHimselfOnly() {
        PageTestContext t(CalendarSeed::company());
        auto* page = open(t, bruno());
        QCOMPARE(page->employeeField()->text(), QStringLiteral("Bruno Rossi"));
        QVERIFY(!page->errorMessage());
        QVERIFY(page->showsMonthGrid());
        QCOMPARE(page->monthTitle()->text(), QStringLiteral("MARZO 2026"));
        QCOMPARE(chipTitles(page, QDate(2026, 3, 16)), QStringList{"Intervento A"});
        // The seed's other engagement, 101, is linked to Carla. A second chip here would mean that
        // the user sees a colleague's bookings.
        QCOMPARE(chipCount(page), 1);
        // The inactive co-worker is not named; the vehicle is.
        QCOMPARE(surnames(page->engagementEmployees().value(100)), (QStringList{"Rossi", "Neri"}));
        QCOMPARE(page->engagementVehicles().value(100).size(), 1);
        QCOMPARE(page->engagementVehicles().value(100).first().name, QString("Furgone"));
        // The field does nothing for him: no picker, an inactive arrow.
        QTest::mouseClick(page->employeeField()->lineEdit(), Qt::LeftButton);
        // Text field and arrow are clicked separately, since both could open the picker.
        QTest::mouseClick(page->employeeField()->suffixButton(), Qt::LeftButton);
        // The picker opens from a task of the page's; the taps started none.
        QCoreApplication::sendPostedEvents();
        // The posted events are delivered first. Otherwise a picker about to open through a queued
        // call would pass unnoticed, and this check and the next would prove nothing.
        QCOMPARE(page->runningTasks(), 0);
        QVERIFY(t.window->findChild<EmployeePickerDialog*>() == nullptr);
        // A flat button, depth 0, is how the arrow looks inactive; for the administrator the same
        // button is expected at depth 2.
        QCOMPARE(page->employeeField()->suffixButton()->depth(), 0.0);
        // The chip: the engagement colour, the contrast colour; the company holiday of 19 March.
        auto* chip = page->grid()->cell(QDate(2026, 3, 16))->chips().first();
        // The seed's "&h00FF0000" has 00 as its first byte, yet the chip must be opaque: the rest
        // is kept and alpha becomes FF.
        QCOMPARE(chip->fill().rgba(), QRgb(0xFFFF0000));
        QCOMPARE(chip->textColor(), QColor(Qt::white));
        // The 19th is a Thursday, so its holiday look can come only from the seeded CM03 row and
        // not from the weekend rules.
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 19))->look(), MonthlyCalendarRules::DayLook::Holiday);
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 16))->look(), MonthlyCalendarRules::DayLook::Selected);
        // March 2026 begins on a Sunday, so the first week starts on Monday 23 February, which
        // belongs to another month.
        QCOMPARE(page->grid()->cell(QDate(2026, 2, 23))->look(), MonthlyCalendarRules::DayLook::Outside);
    }

    void administratorPicksByClicks() {
        PageTestContext t(CalendarSeed::company());
        auto* page = open(t, admin());
        QCOMPARE(page->employeeField()->text(), QStringLiteral("Scegli operatore"));
        QVERIFY(page->bodyMessage()->isVisible());
        QCOMPARE(page->bodyMessage()->text(), QStringLiteral("Seleziona un operatore per visualizzare il calendario."));
        QCOMPARE(page->employeeField()->suffixButton()->depth(), 2.0);

        auto* dialog = openPicker(t, page);
        QCOMPARE(dialog->panelWidth(), 380);
        // The list may take up to 60 percent of the window's height, so a long list of operators
        // has to scroll instead of outgrowing the window.
        QVERIFY(dialog->list()->height() <= int(t.window->height() * 0.6));
        QStringList names;
        for (int i = 0; i < dialog->rowCount(); ++i)
            names << dialog->nameLabel(i)->text();
        // Dario is inactive and left out. The expected order agrees with both the ids and the
        // first names, but not with the surnames.
        QCOMPARE(names, (QStringList{"Anna Admin", "Bruno Rossi", "Carla Verdi", "Elena Neri", "Franco Bianchi"}));
        // No picture, or one that the image store does not have: the person icon.
        QVERIFY(dialog->picture(1)->url().isEmpty());
        // Row 2 is Carla, the one operator seeded with a picture extension; id 3 and "png" give
        // the end of the address.
        QVERIFY(dialog->picture(2)->url().endsWith(QStringLiteral("/images/employees/3.png")));
        // The address is set at once, but the failed fetch is known only later, so the icon has to
        // be waited for. Row 1 has no address.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->picture(2)->showsPicture() && dialog->picture(2)->fallbackView()->isVisible(),
                                 30000);
        QVERIFY(dialog->picture(1)->fallbackView()->isVisible());
        QTest::mouseClick(dialog->row(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<EmployeePickerDialog*>() == nullptr, 30000);
        settle(page);
        QCOMPARE(page->employeeField()->text(), QStringLiteral("Bruno Rossi"));
        QCOMPARE(chipTitles(page, QDate(2026, 3, 16)), QStringList{"Intervento A"});

        // The operator already shown, or "Annulla": no request.
        const int before = t.service.requestCount();
        dialog = openPicker(t, page);
        auto* shown = qobject_cast<NeumorphicButton*>(dialog->row(1));
        // The sign of the depth marks the current choice: Bruno's row is sunk, below 0, while
        // Carla's is raised, above 0.
        QVERIFY(shown->depth() < 0);
        QVERIFY(qobject_cast<NeumorphicButton*>(dialog->row(2))->depth() > 0);
        QTest::mouseClick(dialog->row(1), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<EmployeePickerDialog*>() == nullptr, 30000);
        dialog = openPicker(t, page);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.window->findChild<EmployeePickerDialog*>() == nullptr, 30000);
        settle(page);
        // A request still on its way might not be in the count yet, so nothing may be in flight
        // when the number is compared.
        QCOMPARE(ApiClient::exchangesInFlight(), 0);
        QCOMPARE(t.service.requestCount(), before);
        QVERIFY(!page->isLoadingEngagements());

        // An operator without links: an empty grid and no error.
        pick(t, page, "Franco Bianchi");
        // pick() comes back as soon as the dialog has closed. Without this wait the empty grid
        // below could be that of a load not yet finished.
        settle(page);
        QVERIFY(!page->errorMessage());
        QVERIFY(page->showsMonthGrid());
        QCOMPARE(chipCount(page), 0);
    }

    // The rows separate the two ways a failed read can go. A SocketException, whatever its text
    // here, leads to the company-wide read and a normal calendar; a GeneralException is shown as
    // an error. In the last row the fallback is reached and fails too, which gives another message
    // with the inner exception in brackets. An empty error column means that no error is expected.
    void fallbackChosenByErrorText_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fallbackFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("calendar");
        QTest::newRow("offline refusal") << "offline" << false << QString() << true;
        QTest::newRow("socket failure") << "socket" << false << QString() << true;
        QTest::newRow("other failure") << "other" << false
                                       << "Errore nel caricamento degli interventi: Exception: Errore 500" << false;
        QTest::newRow("fallback fails too")
            << "offline" << true << "Modellità Offline: Errore nel recupero dati locali. (Exception: cache illeggibile)"
            << false;
    }
    void fallbackChosenByErrorText() {
        QFETCH(QString, kind);
        QFETCH(bool, fallbackFails);
        QFETCH(QString, error);
        QFETCH(bool, calendar);
        PageTestContext t(CalendarSeed::company());
        auto* page = new FailingCalendarPage(*t.context, bruno());
        // The hooks are in place before the page is shown and settled; one set after that would
        // miss the load under test. kind is captured by value, so the hook does not depend on the
        // test's local variable.
        page->failFirstRead = [kind] {
            if (kind == "offline")
                throw SocketException("App is in Offline Mode");
            if (kind == "socket")
                throw SocketException("Connection refused");
            throw GeneralException("Errore 500");
        };
        if (fallbackFails)
            page->failFallback = [] { throw GeneralException("cache illeggibile"); };
        t.show(page);
        settle(page);
        QCOMPARE(page->errorMessage().value_or(QString()), error);
        // Message and grid exclude each other: the message is visible exactly when the calendar is
        // not expected.
        QCOMPARE(page->bodyMessage()->isVisible(), !calendar);
        QCOMPARE(page->showsMonthGrid(), calendar);
        QCOMPARE(page->engagementsByDay().contains(QDate(2026, 3, 16)), calendar);
        // The fallback must give the same names as the ordinary read: of the linked operators 2, 4
        // and 6, the inactive 4 is dropped. Reading more rows must not bring him back.
        if (calendar)
            QCOMPARE(surnames(page->engagementEmployees().value(100)), (QStringList{"Rossi", "Neri"}));
        if (!error.isEmpty())
            QCOMPARE(page->bodyMessage()->text(), error);
    }

    void offlineTheCalendarComesFromTheCache() {
        PageTestContext t(CalendarSeed::company());
        // The first page reads online and so fills the cache that the second page, in the same
        // context, depends on. Going offline before this load would leave it nothing to show.
        auto* first = open(t, bruno());
        QCOMPARE(chipCount(first), 1);
        t.connectivity.service().setLogicalOffline(true);
        // Counted after the switch and after the first page has settled, so any increase belongs
        // to the second page.
        const int before = t.service.requestCount();
        auto* page = open(t, bruno());
        QCOMPARE(t.service.requestCount(), before);
        QVERIFY(!page->errorMessage());
        QCOMPARE(chipTitles(page, QDate(2026, 3, 16)), QStringList{"Intervento A"});
        QCOMPARE(surnames(page->engagementEmployees().value(100)), (QStringList{"Rossi", "Neri"}));
        // The one holiday is the seed's Patrono; it shows that the resources come from the cache
        // as well as the engagements.
        QCOMPARE(page->holidays().size(), 1);
    }

    void quickPicksNeverMix() {
        PageTestContext t(CalendarSeed::company());
        auto* page = open(t, admin());
        const int before = t.service.requestCount(operatorLinks);
        // Holds back the answer to Bruno's link request, so that the second pick overtakes it.
        t.service.faults().stall(operatorLinks, 800);
        pick(t, page, "Bruno Rossi");
        // The stall may be lifted only when the service has received Bruno's request. Cleared
        // earlier, it would not hold him back; left in place, it would delay Carla's request too,
        // and her load would not end first.
        QTRY_COMPARE_WITH_TIMEOUT(t.service.requestCount(operatorLinks), before + 1, 30000);
        t.service.faults().clear();
        pick(t, page, "Carla Verdi");
        // Carla's load ends first and owns the maps; Bruno's answer comes later and is dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoadingEngagements(), 30000);
        // Carla is linked to engagement 101 alone, on the 17th. The 16th among the keys would be
        // Bruno's answer.
        QCOMPARE(page->engagementsByDay().keys(), QList<QDate>{QDate(2026, 3, 17)});
        // Bruno's load is one of the page's tasks: settled, his answer has come and gone.
        settle(page);
        QCOMPARE(page->selectedEmployee()->id, 3);
        // The same check as before, now with the late answer in. The first comparison shows that
        // Carla's load works alone, this one that Bruno's does not overwrite or add to it.
        QCOMPARE(page->engagementsByDay().keys(), QList<QDate>{QDate(2026, 3, 17)});
        QVERIFY(!page->engagementEmployees().contains(100));
        QVERIFY(!page->errorMessage());
    }

    // The buttons' circles lie inside the first band, its text clear of them, and the bands follow the card's
    // rounded corners.
    void cardButtonsInsideTheFirstBandAndRoundCorners() {
        PageTestContext t(brunoOnBoth());
        auto* page = open(t, bruno());
        // 599 is the widest page that still shows a single day and its cards.
        setPageWidth(t, page, 599);
        QVERIFY(page->showsSingleDay());
        EngagementCard* card = page->cards().first();
        // The card gets its width from the layout some time after the switch. Geometry read before
        // that would not be the final one.
        QTRY_VERIFY_WITH_TIMEOUT(card->width() > 300, 30000);
        QVERIFY(card->phoneButton() && card->mapButton());
        QLabel* first = card->bands().first();
        const QFontMetrics metrics(first->font());
        // The right end of the drawn text: the band's left edge, 12 pixels of inset and the text's
        // width in the band's own font. The label itself reaches further, so its geometry could
        // not tell whether a button covers the words.
        const int textRight = first->geometry().left() + 12 + metrics.horizontalAdvance(first->text());
        for (NeumorphicButton* button : {card->phoneButton(), card->mapButton()}) {
            // The button's geometry includes margins around the visible surface. Taking them off
            // leaves the square that encloses the circle, and if that square lies inside the band,
            // the circle does too.
            const QRect circle = button->geometry().marginsRemoved(button->surfaceMargins());
            QVERIFY(first->geometry().contains(circle));
            QVERIFY(circle.left() > textRight);
        }

        const QImage image = card->grab().toImage();
        // The grabbed image is in device pixels, the geometry in logical ones. At a ratio of 2 the
        // point (10, 5) is read at (20, 10).
        const auto at = [&image](QPoint p) { return image.pixelColor(p * image.devicePixelRatio()); };
        const QRect top = first->geometry();
        const QRect bottom = card->bands().last()->geometry();
        // Two pixels in from the left at half height lies beyond the reach of the rounded corners
        // and before the text, so this is the band's plain fill.
        const QColor topFill = at(QPoint(top.left() + 2, top.center().y()));
        const QColor bottomFill = at(QPoint(bottom.left() + 2, bottom.center().y()));
        // One pixel in from a corner along the diagonal must show something other than the fill,
        // because the rounding cuts it away. QRect's right and bottom edges are the last pixels
        // inside, so the offsets there are negative.
        QVERIFY(at(top.topLeft() + QPoint(1, 1)) != topFill);
        QVERIFY(at(top.topRight() + QPoint(-1, 1)) != topFill);
        QVERIFY(at(bottom.bottomLeft() + QPoint(1, -1)) != bottomFill);
        QVERIFY(at(bottom.bottomRight() + QPoint(-1, -1)) != bottomFill);
    }

    void narrowWindowShowsOneDay() {
        PageTestContext t(brunoOnBoth());
        auto* page = open(t, bruno());
        // 600 and 599 lie on either side of the switch: at 600 the page still shows the month, one
        // pixel less gives the single day.
        setPageWidth(t, page, 600);
        QVERIFY(page->showsMonthGrid());
        setPageWidth(t, page, 599);
        QVERIFY(page->showsSingleDay());
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Lu 16/03/26"));
        QCOMPARE(page->cards().size(), 1);
        EngagementCard* card = page->cards().first();
        QTRY_VERIFY_WITH_TIMEOUT(card->width() > 300, 30000);
        // The order counts as well as the words: time, title, place, note, operators, vehicles.
        // The inactive Dario is missing from the operators here too.
        QCOMPARE(card->bandTexts(), (QStringList{"09:00 - 11:00", "Intervento A", "Cantiere Nord", "Portare le chiavi",
                                                 "Operatori: Rossi, Neri", "Veicoli: Furgone"}));
        // Both links: the map button left of the telephone button.
        QVERIFY(card->phoneButton() && card->mapButton());
        QCOMPARE(card->phoneButton()->toolTip(), QStringLiteral("Chiama +39 02 1234"));
        const int right = card->width() - 8;
        // QRect::right() is left + width - 1, so 1 is added to get the true edge. The distance is
        // measured from 8 pixels inside the card's right side.
        QCOMPARE(card->phoneButton()->geometry().right() + 1, right - EngagementCard::buttonEdge);
        QCOMPARE(card->mapButton()->geometry().right() + 1, right - EngagementCard::mapBesidePhone);
        QTest::mouseClick(card->phoneButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.urlOpener.opened.size(), 1, 30000);
        QCOMPARE(t.urlOpener.opened.first().scheme(), QStringLiteral("tel"));
        // The number keeps its plus sign and spaces in the address, just as it stands in the seed.
        QCOMPARE(t.urlOpener.opened.first().path(), QStringLiteral("+39 02 1234"));

        // Forward to Tuesday: the map link only, at the right edge.
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        // Compared without waiting: a step by the arrow has to change the title within the click.
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Ma 17/03/26"));
        // The other day has a card of its own, so the pointer to Monday's must not be used any
        // further.
        card = page->cards().first();
        QTRY_VERIFY_WITH_TIMEOUT(card->width() > 300, 30000);
        QVERIFY(!card->phoneButton());
        // Without a telephone button the map button moves to the outer place, buttonEdge, instead
        // of mapBesidePhone.
        QCOMPARE(card->mapButton()->geometry().right() + 1, card->width() - 8 - EngagementCard::buttonEdge);
        QCOMPARE(page->focusedDay(), QDate(2026, 3, 17));
        // An empty day; Thursday 19 is a company holiday, its title red.
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        QCOMPARE(page->dayEmptyLabel()->text(), QStringLiteral("Nessun intervento per il 18/03/2026"));
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        QCOMPARE(page->dayTitle()->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFFF5252));
        setPageWidth(t, page, 900);
        QVERIFY(page->showsMonthGrid());
        // The day reached with the arrows in the narrow view is the selected one in the month.
        // Selection also wins over the holiday look that the 19th has in
        // ordinaryUserSeesHimselfOnly.
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 19))->look(), MonthlyCalendarRules::DayLook::Selected);
    }

    // Only the http and https rows expect the link to be opened. The malformed row has a web
    // scheme but an unclosed bracket in its host, so looking at the scheme alone would not be
    // enough.
    void mapLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://maps.example.com/?q=nord" << true;
        QTest::newRow("http") << "http://maps.example.com/x" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "geo:45.1,9.2" << false;
        QTest::newRow("malformed") << "http://[::1" << false;
    }
    void mapLinks() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // The temporary byte array lives to the end of this statement, and the JSON value makes
        // its own copy of the text, so the pointer is not needed afterwards.
        PageTestContext t(CalendarSeed::company(link.toUtf8().constData()));
        auto* page = open(t, bruno());
        setPageWidth(t, page, 500);
        QTest::mouseClick(page->cards().first()->mapButton(), Qt::LeftButton);
        if (opens) {
            // Comparing the whole list shows that the link was opened once and unchanged.
            QTRY_COMPARE_WITH_TIMEOUT(t.urlOpener.opened, QList<QUrl>{QUrl(link)}, 30000);
            QVERIFY(t.notices().historyTexts().isEmpty());
        } else {
            // The notice repeats the link as it was stored, and it is waited for first, so the
            // check that nothing was opened comes after the page has dealt with the click.
            QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                      QStringList{"Impossibile aprire il link della mappa: " + link}, 30000);
            QVERIFY(t.urlOpener.opened.isEmpty());
        }
    }

    void refusedCallShowsTheNotice() {
        PageTestContext t(CalendarSeed::company());
        // The opener then reports that it could not start the call, and the page has to turn that
        // answer into a notice.
        t.urlOpener.answer = false;
        auto* page = open(t, bruno());
        setPageWidth(t, page, 500);
        QTest::mouseClick(page->cards().first()->phoneButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(t.notices().historyTexts(),
                                  QStringList{"Impossibile avviare la chiamata a +39 02 1234"}, 30000);
    }

    // A restricted user of company 1 shortly after midnight of Monday 30 March 2026, the day after the spring
    // change: he sees up to Monday.
    void restrictedUserAcrossTheSpringChange() {
        Json seed = CalendarSeed::company();
        // The added rows use ids from 10 and from 200, clear of the seed's own. All belong to
        // company 1, while the rest of the seed stays with company 5.
        seed["EM01"].push_back(CalendarSeed::employee(10, 1, "Gino", "Corti", 1, 0));
        seed["EN01"].push_back(
            CalendarSeed::engagement(200, 1, "Oggi", "2026-03-30T08:00:00.000", "2026-03-30T09:00:00.000", "", "", ""));
        seed["EN01"].push_back(CalendarSeed::engagement(201, 1, "Domani", "2026-03-31T08:00:00.000",
                                                        "2026-03-31T09:00:00.000", "", "", ""));
        seed["LK01"].push_back(CalendarSeed::link("LK01", 10, 1, 200, 10));
        seed["LK01"].push_back(CalendarSeed::link("LK01", 11, 1, 201, 10));
        PageTestContext t(seed);
        // At half past midnight a day reckoned as 24 hours goes wrong where the clocks went
        // forward on the 29th: 24 hours before 30 March 00:30 is 28 March 23:30, and Sunday would
        // be skipped. The steps back and forth further down have to meet every date.
        t.clock->set(QDateTime(QDate(2026, 3, 30), QTime(0, 30)));
        auto* page = open(t, person(10, 1, false, "Gino", "Corti"));
        // The grid: tomorrow is disabled and carries no chip; no "Mese successivo" in the current month.
        QCOMPARE(chipTitles(page, QDate(2026, 3, 30)), QStringList{"Oggi"});
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 31))->look(), MonthlyCalendarRules::DayLook::Disabled);
        QVERIFY(chipTitles(page, QDate(2026, 3, 31)).isEmpty());
        // isHidden() tells that the button itself was hidden, independently of whether its parents
        // are visible. At the lower end of the range the arrow is expected to be disabled instead.
        QVERIFY(page->nextMonthButton()->isHidden());
        QTest::mouseClick(page->grid()->cell(QDate(2026, 3, 31)), Qt::LeftButton);
        QCoreApplication::sendPostedEvents(); // a tap is heard at once or through a queued call
        // The click on the disabled 31st must leave the selection on today.
        QCOMPARE(page->selectedDay(), QDate(2026, 3, 30));
        QTest::mouseClick(page->previousMonthButton(), Qt::LeftButton);
        QCOMPARE(page->monthTitle()->text(), QStringLiteral("FEBBRAIO 2026"));
        // From February there is a permitted month ahead again, so the arrow returns.
        QVERIFY(!page->nextMonthButton()->isHidden());
        QTest::mouseClick(page->nextMonthButton(), Qt::LeftButton);
        QCOMPARE(page->monthTitle()->text(), QStringLiteral("MARZO 2026"));

        setPageWidth(t, page, 599);
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Lu 30/03/26"));
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        // The refused step leaves the day as it was and gives one notice, shown for 4000 ms.
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Lu 30/03/26"));
        QCOMPARE(t.notices().historyTexts(), QStringList{"Non puoi visualizzare giorni oltre il limite consentito."});
        QCOMPARE(t.notices().history().first().duration, std::chrono::milliseconds(4000));
        QTest::mouseClick(page->dayBackButton(), Qt::LeftButton);
        // Sunday the 29th is the day of the change; the two steps back and the two forward cross
        // it in both directions.
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Do 29/03/26"));
        QTest::mouseClick(page->dayBackButton(), Qt::LeftButton);
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Sa 28/03/26"));
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        QTest::mouseClick(page->dayForwardButton(), Qt::LeftButton);
        QCOMPARE(page->dayTitle()->text(), QStringLiteral("Lu 30/03/26"));
        QCOMPARE(page->cards().size(), 1);
    }

    void monthStepsByHeaderDragAndWheel() {
        PageTestContext t(CalendarSeed::company());
        // The last day of January is chosen because February has no 31st: the step must end on the
        // 28th and not run over into March.
        t.clock->set(QDateTime(QDate(2026, 1, 31), QTime(10, 0)));
        auto* page = open(t, bruno());
        QTest::mouseClick(page->nextMonthButton(), Qt::LeftButton);
        QCOMPARE(page->focusedDay(), QDate(2026, 2, 28));
        QCOMPARE(page->monthTitle()->text(), QStringLiteral("FEBBRAIO 2026"));
        // Stepping the month moves the focused day, while the selected day stays where the user
        // put it.
        QCOMPARE(page->selectedDay(), QDate(2026, 1, 31));
        // A drag to the left shows the next month, to the right the previous one.
        QWidget* cell = page->grid()->cell(QDate(2026, 2, 11));
        // From x 60 to -40 the drag goes 100 pixels left and 5 down, so it is clearly sideways.
        // The release lies outside the cell but is still sent to it, as a pressed mouse button
        // holds the mouse.
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(60, 40));
        QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(-40, 45));
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("MARZO 2026"), 30000);
        QCOMPARE(chipTitles(page, QDate(2026, 3, 16)), QStringList{"Intervento A"});
        // The month has changed, so the cell is taken from the grid as it is now. This drag runs
        // 80 pixels to the right.
        cell = page->grid()->cell(QDate(2026, 3, 11));
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(10, 40));
        QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(90, 40));
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("FEBBRAIO 2026"), 30000);
        // Sent straight to the grid, without the way up from a child that rollWheel takes. One
        // notch down with Ctrl shows the next month.
        QWheelEvent wheel(QPointF(50, 50), page->grid()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(page->grid(), &wheel);
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("MARZO 2026"), 30000);
        // A tap on a day of the next month selects it and shows its month.
        QTest::mouseClick(page->grid()->cell(QDate(2026, 4, 2)), Qt::LeftButton);
        // 2 April is in view because March takes six weeks here, from 23 February to 5 April.
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("APRILE 2026"), 30000);
        QCOMPARE(page->selectedDay(), QDate(2026, 4, 2));
    }

    // In a low window the wheel scrolls down to the lower weeks and back, over a day or over its chips;
    // Ctrl+wheel and the sideways wheel step the month.
    void wheelScrollsTheGridAndCtrlWheelStepsTheMonth_data() {
        QTest::addColumn<bool>("overChips");
        QTest::newRow("over a day") << false;
        QTest::newRow("over a day's chips") << true;
    }
    void wheelScrollsTheGridAndCtrlWheelStepsTheMonth() {
        QFETCH(bool, overChips);
        PageTestContext t(CalendarSeed::company());
        t.clock->set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        // At a height of 600 the six weeks do not fit, which gives the grid something to scroll.
        // The size is set before the page opens, so that its first layout already uses it.
        t.window->resize(1000, 600);
        auto* page = open(t, bruno());
        QTRY_VERIFY_WITH_TIMEOUT(page->showsMonthGrid(), 30000);
        QScrollBar* bar = page->gridScroll()->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 30000);
        QCOMPARE(bar->value(), 0);
        QWidget* target = page->grid()->cell(QDate(2026, 3, 11));
        if (overChips) {
            auto* cell = page->grid()->cell(QDate(2026, 3, 16));
            QVERIFY(cell->chipArea());
            // The viewport is the widget under the pointer in a scroll area. The wheel starts
            // there and has to get past the chip list, whose single chip leaves nothing to scroll,
            // to the grid's own scroll area.
            target = cell->chipArea()->viewport();
        }
        rollWheel(target, QPoint(0, -120), Qt::NoModifier);
        QVERIFY(bar->value() > 0);
        // Ten notches at once go beyond the end, and the scroll bar stops at its maximum.
        rollWheel(target, QPoint(0, -1200), Qt::NoModifier);
        QCOMPARE(bar->value(), bar->maximum());
        // The last week is in the view now.
        const QWidget* lastWeek = page->grid()->cells().last();
        // The bottom line of the last cell, in the viewport's coordinates. If that point is
        // inside, the lowest week is fully scrolled into view; the bar's value alone would not
        // show it.
        const QPoint lastBottom = lastWeek->mapTo(page->gridScroll()->viewport(), QPoint(0, lastWeek->height() - 1));
        QVERIFY(page->gridScroll()->viewport()->rect().contains(lastBottom));
        rollWheel(target, QPoint(0, 240), Qt::NoModifier);
        QVERIFY(bar->value() < bar->maximum());
        QCoreApplication::sendPostedEvents();
        // Posted events are delivered first, so that a month step waiting in the queue would be
        // seen here. The plain wheel must not have moved the day.
        QCOMPARE(page->focusedDay(), QDate(2026, 3, 10));

        // Down with Ctrl goes forward, up goes back, and a positive sideways turn goes back as
        // well. After each step the cell is looked up again, since it belongs to the month shown.
        rollWheel(target, QPoint(0, -120), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("APRILE 2026"), 30000);
        rollWheel(page->grid()->cell(QDate(2026, 4, 15)), QPoint(0, 120), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("MARZO 2026"), 30000);
        rollWheel(page->grid()->cell(QDate(2026, 3, 11)), QPoint(120, 0), Qt::NoModifier);
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("FEBBRAIO 2026"), 30000);
    }

    // A day with more chips than fit scrolls them on the wheel, but Ctrl+wheel there steps the month all the same.
    void ctrlWheelOverAFullDayStepsTheMonth() {
        Json seed = CalendarSeed::company();
        // Five engagements at the same hour on the 18th, with ids 110 to 114 and link ids 10 to
        // 14, all for operator 2. They are more than the cell can hold, so its chip list gets a
        // scroll range.
        for (int i = 0; i < 5; ++i) {
            const int id = 110 + i;
            seed["EN01"].push_back(CalendarSeed::engagement(id, 5, "Extra", "2026-03-18T08:00:00.000",
                                                            "2026-03-18T09:00:00.000", "&h0000FF00", "", ""));
            seed["LK01"].push_back(CalendarSeed::link("LK01", 10 + i, 5, id, 2));
        }
        PageTestContext t(seed);
        t.clock->set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
        auto* page = open(t, bruno());
        QTRY_VERIFY_WITH_TIMEOUT(page->showsMonthGrid(), 30000);
        QScrollArea* chips = page->grid()->cell(QDate(2026, 3, 18))->chipArea();
        QVERIFY(chips);
        QTRY_VERIFY_WITH_TIMEOUT(chips->verticalScrollBar()->maximum() > 0, 30000);
        rollWheel(chips->viewport(), QPoint(0, -120), Qt::NoModifier);
        QVERIFY(chips->verticalScrollBar()->value() > 0);
        QCoreApplication::sendPostedEvents();
        // The list has used the plain wheel for itself; the month may not have followed it.
        QCOMPARE(page->monthTitle()->text(), QStringLiteral("MARZO 2026"));
        // Up, where the list itself could page back.
        rollWheel(chips->viewport(), QPoint(0, 120), Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(page->monthTitle()->text(), QStringLiteral("FEBBRAIO 2026"), 30000);
    }

    void monthArrowsStopAtTheRange() {
        PageTestContext t(CalendarSeed::company());
        // January 2020 is the first month of the range, so there is nothing to step back to.
        t.clock->set(QDateTime(QDate(2020, 1, 15), QTime(10, 0)));
        auto* page = open(t, bruno());
        QVERIFY(!page->previousMonthButton()->isEnabled());
        // The first week of January 2020 starts on 30 December 2019. Being before the range, that
        // day is disabled and not merely shown as another month's.
        QCOMPARE(page->grid()->cell(QDate(2019, 12, 30))->look(), MonthlyCalendarRules::DayLook::Disabled);
        QWidget* cell = page->grid()->cell(QDate(2020, 1, 15));
        // The same drag to the right that steps back in monthStepsByHeaderDragAndWheel. Here it
        // must not get past the limit that the disabled arrow shows.
        QTest::mousePress(cell, Qt::LeftButton, {}, QPoint(10, 40));
        QTest::mouseRelease(cell, Qt::LeftButton, {}, QPoint(90, 40));
        QCoreApplication::sendPostedEvents(); // a swipe is heard at once or through a queued call
        QCOMPARE(page->focusedDay(), QDate(2020, 1, 15));
    }

    void editorReloadsOnTrueOnly() {
        PageTestContext t(CalendarSeed::company());
        auto* page = open(t, bruno());
        const QString engagements = QStringLiteral("EN01_ENGAGEMENTS");
        // An empty result, as when the user simply goes back, and false must both leave the
        // calendar alone; true stands for a saved change. True comes last, so the first two rounds
        // run on the data of the first load.
        for (const QVariant& result : {QVariant(), QVariant(false), QVariant(true)}) {
            // The chip is looked up in each round, since a reload may have built the grid anew.
            QTest::mouseClick(page->grid()->cell(QDate(2026, 3, 16))->chips().first(), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentPage()->routeName(), QStringLiteral("EngagementEditPage"),
                                      30000);
            auto* editor = static_cast<EngagementEditPage*>(t.navigator().currentPage());
            // The editor reads its engagement; count from when it has done so.
            QTRY_VERIFY_WITH_TIMEOUT(
                !EngagementEditPageTestAccess::model(editor).isLoading() && editor->runningTasks() == 0, 30000);
            const int before = t.service.requestCount(engagements);
            QCOMPARE(editor->engagementId(), std::optional<int>(100));
            QCOMPARE(editor->employee().id, 2);
            t.navigator().pop(result);
            // The cast gives both sides the same type, Page*, which the comparison macro requires.
            QTRY_COMPARE_WITH_TIMEOUT(t.navigator().currentPage(), static_cast<Page*>(page), 30000);
            // Only the reload can be waited for. That no request follows the other two results is
            // shown below, after the queue is empty and the page has settled.
            if (result == QVariant(true))
                QTRY_COMPARE_WITH_TIMEOUT(t.service.requestCount(engagements), before + 1, 30000);
            QCoreApplication::sendPostedEvents();
            settle(page);
            QCOMPARE(ApiClient::exchangesInFlight(), 0);
            // An exact count: one more for true, so a double reload fails too, and none for the
            // others.
            QCOMPARE(t.service.requestCount(engagements), before + (result == QVariant(true) ? 1 : 0));
        }
    }

    void coloursFollowPreferencesAndTheme() {
        PageTestContext t(CalendarSeed::company());
        // The keys end in the theme's suffix, so these values apply to the light theme. They are
        // stored before the page opens, because it reads them while loading.
        t.prefs.setString("defaultTodayColor_light", "#112233");
        t.prefs.setString("defaultHolidayColor_light", "");
        t.prefs.setString("btnTextColorCancel_light", "#00FF00");
        t.prefs.setBool("force_dark_text_enabled", true);
        auto* page = open(t, bruno());
        QCOMPARE(page->colors().today.rgba(), QRgb(0xFF112233));
        QCOMPARE(page->colors().holiday.rgba(), QRgb(0xFF9E9E9E)); // a stored empty text is grey
        QCOMPARE(page->colors().normalRow.rgba(), QRgb(0xFFFAFAFA));
        QCOMPARE(page->cancelButtonColor()->rgba(), QRgb(0xFF00FF00));
        QVERIFY(page->forceDarkText());
        // The same red chip has white text in ordinaryUserSeesHimselfOnly; the preference
        // overrides the contrast colour.
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 16))->chips().first()->textColor(), QColor(Qt::black));

        // A theme change reads the "_dark" keys; absent ones give the dark defaults.
        t.theme.setTheme(AppCustomTheme::black);
        settle(page);
        QTRY_COMPARE_WITH_TIMEOUT(page->colors().holiday.rgba(), QRgb(0xFF4A1F1F), 30000);
        // The light theme's #112233 must not carry over: the dark key is absent, so the dark
        // default applies.
        QCOMPARE(page->colors().today.rgba(), QRgb(0xFF4F4723));
        QCOMPARE(page->colors().gridLine.rgba(), QRgb(0xFF424242));
        QCOMPARE(page->cancelButtonColor()->rgba(), QRgb(0xFF6E6E6E));

        // A value of another kind is ignored: the colours stay.
        t.prefs.setInt("defaultTodayColor_dark", 3);
        // The spy exists before the theme changes, otherwise it would miss the signal. Carbon
        // reads the "_dark" keys too and so meets the number just stored where a text is expected.
        QSignalSpy themed(&t.theme, &ThemeProvider::changed);
        t.theme.setTheme(AppCustomTheme::carbon);
        QTRY_COMPARE_WITH_TIMEOUT(themed.count(), 1, 30000); // the page heard it first, connected before the spy
        settle(page);
        QCOMPARE(page->colors().today.rgba(), QRgb(0xFF4F4723));
    }

    void holidaySwitchesAndResourceFailure() {
        PageTestContext t(CalendarSeed::company());
        // Stored before the page opens. With the switch off, Saturday the 21st falls back to the
        // weekend look, while Sunday the 22nd, which has no such setting here, keeps the holiday
        // look.
        t.prefs.setBool("holiday_show_saturday", false);
        auto* page = open(t, bruno());
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 21))->look(), MonthlyCalendarRules::DayLook::Weekend);
        QCOMPARE(page->grid()->cell(QDate(2026, 3, 22))->look(), MonthlyCalendarRules::DayLook::Holiday);

        // The company's holidays cannot be read: the resources error, no operator.
        t.service.faults().failWith("CM03_HOLIDAYS", 500);
        // A second page is opened because the first has already read its holidays. The fault acts
        // on this load.
        auto* failed = open(t, bruno());
        // Only the beginning is compared, as the rest depends on the text of the service's error.
        QVERIFY(failed->errorMessage()->startsWith(QStringLiteral("Errore nel caricamento delle risorse: ")));
        QVERIFY(!failed->selectedEmployee());
        // One failed resource discards them all: no operator is taken over although the employees
        // themselves could be read, and the field returns to its prompt.
        QVERIFY(failed->activeEmployees().isEmpty());
        QCOMPARE(failed->bodyMessage()->text(), *failed->errorMessage());
        QCOMPARE(failed->employeeField()->text(), QStringLiteral("Scegli operatore"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included at the end
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestMonthlyCalendarPage)
#include "tst_monthly_calendar_page.moc"
