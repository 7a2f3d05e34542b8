/*
 * Opens seven kinds of page in a test window at set widths and checks that their widgets fit. Each
 * test seeds a PageTestContext, sizes its window and calls open(), which builds the page, shows it
 * and waits for its loading to end; only then are geometries read. The shared measuring helpers
 * walk the page's descendants and return a list of readable findings, so an empty list means
 * success and a failed check prints every offender at once. The seed, clock and window size have
 * to be in place before open().
 */
#include "presentation/app/page_factory.h"
#include "presentation/pages/editor/engagement_edit_page.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "registers/register_fixture.h"
#include "statistics/statistics_world.h"
#include "support/editor_seed.h"
#include "support/engagement_edit_page_test_access.h"
#include "support/page_test_context.h"
#include "support/wait_until.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// The seed has to match the user open() picks for the same page: the editor and statistics pages
// each take both from their own world, and the other five share the register fixture.
nlohmann::ordered_json seedOf(const QString& page) {
    if (page == "engagement editor")
        return EditorSeed::world();
    if (page == "statistics")
        return StatisticsWorld::seed();
    return RegisterFixture::baseSeed();
}

// Opens the page in the window and waits until what it loads is on screen.
Page* open(PageTestContext& t, const QString& kind) {
    // Used by the five register pages; the engagement editor and the statistics page take a user
    // from their own seed instead.
    const Employee admin = RegisterFixture::user(true);
    // Both stay empty for a kind no branch below knows, and calling an empty std::function throws,
    // so a new page name needs a branch here as well as a row in the test data.
    Page* page = nullptr;
    // Each page type reports loading in its own way, so each branch stores its test here,
    // capturing the concrete pointer; the wait below then needs no knowledge of the type.
    std::function<bool()> settled;
    if (kind == "engagement editor") {
        auto* editor = new EngagementEditPage(*t.context, EditorSeed::user(true), 100);
        // Two loads are tracked separately here, and the editor counts as settled only when both
        // are over.
        settled = [editor] {
            return !EngagementEditPageTestAccess::model(editor).isLoading() &&
                   !EngagementEditPageTestAccess::model(editor).isLoadingCompany();
        };
        page = editor;
    } else if (kind == "vehicle editor") {
        auto* editor = new VehicleEditPage(*t.context, 1, 1, std::nullopt, admin);
        settled = [editor] { return !editor->form()->isLoading(); };
        page = editor;
    } else if (kind == "operator editor") {
        auto* editor = new EmployeeEditPage(*t.context, 1, 1, std::nullopt, {}, admin, false);
        settled = [editor] { return !editor->isLoading(); };
        page = editor;
    } else if (kind == "company") {
        auto* company = new CompanyPage(*t.context, admin);
        settled = [company] { return !company->isLoading(); };
        page = company;
    } else if (kind == "statistics") {
        const Employee user = StatisticsWorld::user(1, true);
        // The context gets the same employee as the page, before the page is created.
        t.context->setEmployee(user);
        auto* statistics = static_cast<StatisticsPage*>(PageFactory::statisticsPage(*t.context, user));
        settled = [statistics] { return !statistics->state().isLoading(); };
        page = statistics;
    } else if (kind == "vehicle list") {
        auto* list = new VehicleListPage(*t.context, admin);
        settled = [list] { return !list->showsLoader(); };
        page = list;
    } else if (kind == "operator list") {
        auto* list = new EmployeeListPage(*t.context, admin);
        settled = [list] { return !list->showsLoader(); };
        page = list;
    }
    t.show(page);
    // The page's own loading flag is not enough: its running tasks must also have dropped to zero,
    // so that no late result changes the layout while it is being measured.
    waitUntil([&] { return settled() && page->runningTasks() == 0; }, 30000);
    // The register lists show the first record's editor beside them where there is room.
    if (auto* list = qobject_cast<RegisterListPage*>(page); list && list->isWide()) {
        RegisterListView* view = list->listView();
        // A real click at the centre of the first row, so the detail editor opens through the
        // list's normal selection path. The seed must hold at least one record for this.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
        waitUntil([list] { return list->detailEditor() && list->runningTasks() == 0; }, 30000);
    }
    // Delivers layout requests still in the queue, so the geometries read next are the final ones.
    QCoreApplication::processEvents();
    return page;
}

// Names a widget for a failure message, as in QLabel#title "Totale": class, object name if set,
// and at most 30 characters of a label's text.
QString describe(const QWidget* w) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    if (auto* label = qobject_cast<const QLabel*>(w))
        name += QStringLiteral(" \"%1\"").arg(label->text().left(30));
    return name;
}

// A null widget or one without a parent gives false, so callers need not check first.
bool isScrollViewport(const QWidget* w) {
    const auto* area = w ? qobject_cast<const QAbstractScrollArea*>(w->parentWidget()) : nullptr;
    return area && area->viewport() == w;
}

// Every shown widget lies within its parent: the content of a scroll view may run past it downwards only.
QStringList overflows(const QWidget* root) {
    QStringList found;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        const QWidget* parent = w->parentWidget();
        // Widgets hidden within the page keep stale geometry and are skipped. Windows such as
        // popups are skipped too, as their geometry is in screen coordinates, not their parent's.
        if (!w->isVisibleTo(root) || w->isWindow() || !parent)
            continue;
        const QRect inside = parent->rect();
        const QRect box = w->geometry();
        // Scrolled content is moved to a negative y, so under a viewport neither the top nor the
        // bottom is compared; the sideways test still applies.
        const bool scrolled = isScrollViewport(parent);
        // QRect::right() is left + width - 1. In a parent 450 wide, a child at x 0 and 450 wide
        // ends at 449 and fits; at x 1 it ends at 450 and is reported.
        const bool sideways = box.left() < inside.left() || box.right() > inside.right();
        const bool vertical = !scrolled && (box.top() < inside.top() || box.bottom() > inside.bottom());
        if (sideways || vertical)
            found << QStringLiteral("%1 %2,%3 %4x%5 in %6 %7x%8")
                         .arg(describe(w))
                         .arg(box.x())
                         .arg(box.y())
                         .arg(box.width())
                         .arg(box.height())
                         .arg(describe(parent))
                         .arg(inside.width())
                         .arg(inside.height());
    }
    return found;
}

// Complements overflows(): content wider than its viewport may be legal for a scroll view, but the
// bar it brings up is reported here with the view's parent, to tell similar views apart.
QStringList sidewaysScrollBars(const QWidget* root) {
    QStringList found;
    for (const auto* area : root->findChildren<QAbstractScrollArea*>())
        if (area->isVisibleTo(root) && area->horizontalScrollBar()->isVisibleTo(root))
            found << describe(area) + QStringLiteral(" under ") + describe(area->parentWidget());
    return found;
}

// The room a one-line field has for its text: the line edit's contents less its text margins and Qt's own 2 px
// on each side.
int textRoom(const QLineEdit* edit) {
    // With contents 100 px wide and text margins of 8 px left and right, 100 - 8 - 8 - 4 leaves 80
    // px.
    const QMargins margins = edit->textMargins();
    return edit->contentsRect().width() - margins.left() - margins.right() - 4;
}

} // namespace

class TestPageWidths : public QObject {
    Q_OBJECT
private slots:
    // The locale override is static and outlives a test's context, so it is set afresh before each
    // data row, keeping time texts independent of the machine's settings.
    void init() { EngagementFormRules::setSystemLocale(QLocale(QLocale::Italian, QLocale::Italy)); }
    // Runs after a failed row too, so an override made inside a test does not leak into the next.
    void cleanup() { EngagementFormRules::setSystemLocale(std::nullopt); }

    // Each page at the minimum width, both sides of the editor's two-column switch and wide: nothing sticks out of
    // its parent, nothing scrolls sideways.
    void fitsItsWidth_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("width");
        const QStringList pages{"engagement editor", "vehicle editor", "operator editor", "company",
                                "statistics",        "vehicle list",   "operator list"};
        // Seven pages at four widths give 28 rows, each with a context of its own.
        for (const QString& page : pages)
            for (int width : {450, 700, 800, 1200})
                QTest::addRow("%s at %d", qPrintable(page), width) << page << width;
    }
    void fitsItsWidth() {
        QFETCH(QString, page);
        QFETCH(int, width);
        PageTestContext t(seedOf(page));
        if (page == "statistics")
            t.clock->set(StatisticsWorld::now());
        // Sized before the page exists, because open() decides from the list's width whether to
        // click a record.
        t.window->resize(width, 800);
        Page* shown = open(t, page);
        // A window can refuse a width below its content's minimum; without this check the row
        // would measure another width than its name says.
        QTRY_COMPARE_WITH_TIMEOUT(t.window->width(), width, 30000);
        QCoreApplication::processEvents();
        if (auto* list = qobject_cast<RegisterListPage*>(shown))
            QCOMPARE(list->detailEditor() != nullptr, list->isWide());
        const QStringList out = overflows(shown);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral("\n"))));
        const QStringList bars = sidewaysScrollBars(shown);
        QVERIFY2(bars.isEmpty(), qPrintable(bars.join(QStringLiteral("\n"))));
    }

    // A table longer than its view scrolls down only: the columns fill the view beside the vertical bar.
    void statisticsTableScrollsOnlyDownwards_data() {
        QTest::addColumn<int>("width");
        for (int width : {450, 700, 800, 1200})
            QTest::addRow("%d", width) << width;
    }
    void statisticsTableScrollsOnlyDownwards() {
        QFETCH(int, width);
        auto seed = StatisticsWorld::seed();
        // Adds twenty operators, ids 10 to 29, each with its link row, to make the table taller
        // than the 600 px window.
        for (int id = 10; id < 30; ++id) {
            seed["EM01"].push_back(StatisticsWorld::employee(id, "Operatore", "Aggiunto", false));
            seed["LK01"].push_back(linkRow("LK01", id, 1, 1, id));
        }
        PageTestContext t(seed);
        t.clock->set(StatisticsWorld::now());
        t.window->resize(width, 600);
        auto* page = static_cast<StatisticsPage*>(open(t, "statistics"));
        QTRY_COMPARE_WITH_TIMEOUT(t.window->width(), width, 30000);
        QCoreApplication::processEvents();
        // More than 20 means the added operators came through the filter along with at least one
        // from the base seed; a short table would make the scroll checks below meaningless.
        QVERIFY(page->state().filteredData().size() > 20);
        auto* table = page->findChild<QTableView*>();
        QVERIFY(table && table->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(table->verticalScrollBar()->isVisible(), 30000);
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        // A hidden bar can still have a range to scroll, so the range itself must be zero.
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        int columns = 0;
        for (int c = 0; c < 3; ++c)
            columns += table->columnWidth(c);
        // The viewport excludes the space taken by the vertical bar, so columns laid out for the
        // full table width would fail here.
        QVERIFY2(columns <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 in %2").arg(columns).arg(table->viewport()->width())));
        const QStringList out = overflows(page);
        QVERIFY2(out.isEmpty(), qPrintable(out.join(QStringLiteral("\n"))));
    }

    // The start and end fields show their time whole, in the 24-hour and in the 12-hour form, at every width of the
    // editor from its minimum up, the narrow two-column range included.
    void timeFieldsShowTheirTimeWhole_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("widest");
        QTest::newRow("24h") << "it_IT"
                             << "00:00";
        QTest::newRow("12h") << "en_US"
                             << "12:00 PM";
    }
    void timeFieldsShowTheirTimeWhole() {
        QFETCH(QString, locale);
        QFETCH(QString, widest);
        // Replaces the Italian locale from init() before the page is built, so its fields are
        // filled in the row's time form.
        EngagementFormRules::setSystemLocale(QLocale(locale));
        PageTestContext t(EditorSeed::world());
        t.window->resize(1200, 800);
        auto* page = static_cast<EngagementEditPage*>(open(t, "engagement editor"));
        // One page is resized through all the widths, so it must also rearrange itself correctly
        // while open; 719 and 720 differ by a single pixel to catch an error right at the switch.
        for (int width : {450, 600, 700, 719, 720, 760, 800, 880, 1024, 1200}) {
            t.window->resize(width, 800);
            QTRY_COMPARE_WITH_TIMEOUT(t.window->width(), width, 30000);
            QCoreApplication::processEvents();
            for (NeumorphicInputField* field : {EngagementEditPageTestAccess::startTimeField(page),
                                                EngagementEditPageTestAccess::endTimeField(page)}) {
                QLineEdit* edit = field->lineEdit();
                const QFontMetrics metrics(edit->font());
                // The seeded time may be a narrow one, so the row's widest text is measured
                // against the same room without being typed in.
                for (const QString& text : {edit->text(), widest})
                    QVERIFY2(metrics.horizontalAdvance(text) <= textRoom(edit),
                             qPrintable(QStringLiteral("\"%1\" at %2 px: %3 px of text in %4 px")
                                            .arg(text)
                                            .arg(width)
                                            .arg(metrics.horizontalAdvance(text))
                                            .arg(textRoom(edit))));
            }
            const QStringList out = overflows(page);
            QVERIFY2(out.isEmpty(), qPrintable(QString::number(width) + ": " + out.join(QStringLiteral("\n"))));
            // Wide, the two halves of the Part; in the narrow two-column range one under the other.
            if (width >= 1024)
                QVERIFY(EngagementEditPageTestAccess::timesSideBySide(page));
            // The widths between 720 and 1024 have no required arrangement; there only the text
            // room and the overflow checks apply.
            if (width == 720)
                QVERIFY(!EngagementEditPageTestAccess::timesSideBySide(page));
        }
    }
};

QTEST_MAIN(TestPageWidths)
#include "tst_page_widths.moc"
