#include "core/theme/neumorphic_constants.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/window_persistence.h"
#include "presentation/pages/dashboard/dashboard_card.h"
#include "presentation/pages/dashboard/dashboard_grid.h"
#include "presentation/pages/dashboard/dashboard_layout.h"
#include "presentation/pages/dashboard/detail_body.h"
#include "presentation/pages/dashboard/employee_stats_details.h"
#include "presentation/pages/dashboard/expiring_employees_details.h"
#include "presentation/pages/dashboard/expiring_vehicles_details.h"
#include "presentation/pages/dashboard/home_page.h"
#include "presentation/pages/dashboard/monthly_stats_details.h"
#include "presentation/pages/dashboard/upcoming_engagements_details.h"
#include "presentation/pages/dashboard/yearly_stats_details.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/page_test_context.h"
#include "support/temp_store.h"
#include "support/wait_until.h"
#include "support/window_titled.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <memory>

using Json = nlohmann::ordered_json;

namespace {
const QStringList all = DashboardLayout::allCardKeys();

QStringList without(QStringList list, const QStringList& gone) {
    for (const QString& key : gone)
        list.removeAll(key);
    return list;
}

Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.isAdmin = true;
    return e;
}

Json vehicle(int id, const std::string& revision) {
    return {{"VE01_ID", id},           {"VE01_ID_CM01", 1},   {"VE01_NAME", "Mezzo " + std::to_string(id)},
            {"VE01_ISACTIVE", 1},      {"VE01_ISDELETED", 0}, {"VE01_DATE_NEXT_REV", revision},
            {"VE01_ALERT_NEXT_REV", 1}};
}

Json employee(int id) {
    return {{"EM01_ID", id},
            {"EM01_ID_CM01", 1},
            {"EM01_NAME", "Nome" + std::to_string(id)},
            {"EM01_SURNAME", "Cognome" + std::to_string(id)},
            {"EM01_ISACTIVE", 1},
            {"EM01_ISDELETED", 0}};
}

// Company 1 with seven operators and twelve vehicles due for revision (four of them active).
Json seed() {
    Json vehicles = Json::array();
    for (int i = 1; i <= 12; ++i) {
        Json v = vehicle(i, "{today+" + std::to_string(20 - i) + "}");
        if (i > 4)
            v["VE01_ISACTIVE"] = 0;
        vehicles.push_back(v);
    }
    Json employees = Json::array();
    for (int i = 1; i <= 7; ++i)
        employees.push_back(employee(i));
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Uno"}}})},
            {"VE01", vehicles},
            {"EM01", employees}};
}

HomePage* showHome(PageTestContext& t) {
    auto* home = qobject_cast<HomePage*>(PageFactory::homePage(*t.context, admin()));
    QSignalSpy loaded(home, &HomePage::dataLoaded);
    t.show(home);
    // Offline without a cached company the load ends without a dataLoaded(): the page's idle state tells too.
    if (!waitUntil([&] { return !loaded.isEmpty() || (!home->isLoading() && home->runningTasks() == 0); }, 30000))
        qWarning("the dashboard did not load");
    return home;
}

QScrollArea* scrollAround(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            return scroll;
    return nullptr;
}

DashboardCard* cardTitled(QWidget* root, const QString& title) {
    for (auto* card : root->findChildren<DashboardCard*>())
        if (card->title() == title)
            return card;
    return nullptr;
}
} // namespace

class TestDashboard : public QObject {
    Q_OBJECT

private slots:
    // ---- layout ----

    void layoutLoads_data() {
        QTest::addColumn<std::optional<QStringList>>("storedVisible");
        QTest::addColumn<std::optional<QStringList>>("storedHidden");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        using L = std::optional<QStringList>;
        QTest::newRow("first start") << L() << L() << all << QStringList();
        QTest::newRow("stray text dropped, new keys at the end")
            << L({"vehicle_stats", "no_such_card", "revisions"}) << L(QStringList())
            << (QStringList{"vehicle_stats", "revisions"} + without(all, {"vehicle_stats", "revisions"}))
            << QStringList();
        QTest::newRow("only a hidden list")
            << L() << L(QStringList{"bollo"}) << without(all, {"bollo"}) << QStringList{"bollo"};
        QTest::newRow("every card hidden") << L(QStringList()) << L({"vehicle_monthly_stats", "revisions"})
                                           << without(all, {"vehicle_monthly_stats", "revisions"})
                                           << QStringList{"vehicle_monthly_stats", "revisions"};
        QTest::newRow("repeats keep the first, both lists keep visible")
            << L({"ispesl", "bollo", "ispesl"}) << L({"bollo", "licenses", "licenses"})
            << (QStringList{"ispesl", "bollo"} + without(all, {"ispesl", "bollo", "licenses"}))
            << QStringList{"licenses"};
    }
    void layoutLoads() {
        QFETCH(std::optional<QStringList>, storedVisible);
        QFETCH(std::optional<QStringList>, storedHidden);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        TempStore dir;
        {
            PreferencesStore prefs(dir.filePath("prefs.json"));
            if (storedVisible)
                prefs.setStringList(DashboardLayout::visibleKey, *storedVisible);
            if (storedHidden)
                prefs.setStringList(DashboardLayout::hiddenKey, *storedHidden);
        }
        PreferencesStore prefs(dir.filePath("prefs.json"));
        DashboardLayout layout(prefs);
        QVERIFY(layout.load());
        QCOMPARE(layout.visible(), visible);
        QCOMPARE(layout.hidden(), hidden);
        // Written back on every start, cleaned.
        PreferencesStore reread(dir.filePath("prefs.json"));
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(visible));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(hidden));
    }

    void unreadableLayoutGivesTheDefaultUnsaved() {
        TempStore dir;
        PreferencesStore prefs(dir.filePath("prefs.json"));
        prefs.setString(DashboardLayout::visibleKey, "revisions");
        DashboardLayout layout(prefs);
        QVERIFY(!layout.load());
        QCOMPARE(layout.visible(), all);
        QCOMPARE(prefs.getString(DashboardLayout::visibleKey), std::optional<QString>("revisions"));
    }

    void hideShowAndMoveAreStored() {
        TempStore dir;
        PreferencesStore prefs(dir.filePath("prefs.json"));
        prefs.setStringList(DashboardLayout::visibleKey, {"revisions", "ispesl", "bollo"});
        prefs.setStringList(DashboardLayout::hiddenKey, without(all, {"revisions", "ispesl", "bollo"}));
        DashboardLayout layout(prefs);
        QVERIFY(layout.load());
        layout.move(0, 2);
        QCOMPARE(layout.visible(), (QStringList{"ispesl", "bollo", "revisions"}));
        layout.hide("bollo");
        QCOMPARE(layout.hidden().last(), QStringLiteral("bollo"));
        layout.show("insurance");
        QCOMPARE(layout.visible(), (QStringList{"ispesl", "revisions", "insurance"}));
        PreferencesStore reread(dir.filePath("prefs.json"));
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(layout.visible()));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(layout.hidden()));
    }

    // Two instances on one profile, each with its dashboard open over the same file, change its cards one after
    // the other ("hide KEY", "show KEY", "move FROM TO"): each keeps the other's change.
    void twoInstancesKeepEachOthersCardChanges_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        const QStringList shown = without(all, {"licenses"});
        QTest::newRow("each hides a card")
            << "hide bollo"
            << "hide ispesl" << without(shown, {"bollo", "ispesl"}) << QStringList{"licenses", "bollo", "ispesl"};
        QTest::newRow("both hide the same card")
            << "hide bollo"
            << "hide bollo" << without(shown, {"bollo"}) << QStringList{"licenses", "bollo"};
        QTest::newRow("one shows a card, the other hides another")
            << "show licenses"
            << "hide ispesl" << (without(shown, {"ispesl"}) << "licenses") << QStringList{"ispesl"};
        QTest::newRow("one moves a card, the other hides another")
            << "move 0 2"
            << "hide bollo" << (QStringList{"ispesl", "revisions"} + without(shown, {"revisions", "ispesl", "bollo"}))
            << QStringList{"licenses", "bollo"};
    }
    void twoInstancesKeepEachOthersCardChanges() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        TempStore dir;
        const QString path = dir.filePath("prefs.json");
        PreferencesStore(path).setStringList(DashboardLayout::hiddenKey, {"licenses"});
        PreferencesStore storeA(path);
        PreferencesStore storeB(path);
        DashboardLayout a(storeA);
        DashboardLayout b(storeB);
        QVERIFY(a.load());
        QVERIFY(b.load());
        auto apply = [](DashboardLayout& layout, const QString& change) {
            const QStringList words = change.split(' ');
            if (words[0] == "hide")
                layout.hide(words[1]);
            else if (words[0] == "show")
                layout.show(words[1]);
            else
                layout.move(words[1].toInt(), words[2].toInt());
        };
        apply(b, first);
        apply(a, second);
        PreferencesStore reread(path);
        QCOMPARE(reread.getStringList(DashboardLayout::visibleKey), std::optional<QStringList>(visible));
        QCOMPARE(reread.getStringList(DashboardLayout::hiddenKey), std::optional<QStringList>(hidden));
        // The next start shows the same.
        DashboardLayout next(reread);
        QVERIFY(next.load());
        QCOMPARE(next.visible(), visible);
        QCOMPARE(next.hidden(), hidden);
    }

    void columnsByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("ratio");
        QTest::newRow("599") << 599 << 1 << 1.2;
        QTest::newRow("600") << 600 << 2 << 1.0;
        QTest::newRow("899") << 899 << 2 << 1.0;
        QTest::newRow("900") << 900 << 4 << 1.0;
    }
    void columnsByWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(double, ratio);
        DashboardGrid grid;
        QList<QWidget*> cells{new QWidget, new QWidget, new QWidget, new QWidget, new QWidget};
        grid.setCells({"a", "b", "c", "d", "e"}, cells);
        grid.layoutFor(width);
        QCOMPARE(grid.columns(), columns);
        QCOMPARE(grid.cellSize().width(), (width - 8 * (columns - 1)) / columns);
        QCOMPARE(grid.cellSize().height(), int(grid.cellSize().width() / ratio));
        QCOMPARE(cells[1]->x(), columns > 1 ? grid.cellSize().width() + 8 : 0);
    }

    void columnsFollowTheWindowWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("599") << 599 << 1;
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("635") << 635 << 2;
        QTest::newRow("899") << 899 << 2;
        QTest::newRow("900") << 900 << 4;
        QTest::newRow("935") << 935 << 4;
    }
    void columnsFollowTheWindowWidth() {
        // The grid sits inside margins and beside a scroll bar; the breakpoints are the window's all the same.
        QFETCH(int, width);
        QFETCH(int, columns);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        t.window->resize(width, 700);
        QTRY_COMPARE(t.window->width(), width);
        QTRY_COMPARE(home->grid()->columns(), columns);
        QVERIFY(home->grid()->width() < width);
        const int gap = DashboardLayout::gap;
        QTRY_COMPARE(home->grid()->cellSize().width(), (home->grid()->width() - gap * (columns - 1)) / columns);
    }

    // ---- detail bodies ----

    void rowsElide_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        const QString longTitle = "Trasloco ufficio e magazzino con furgone grande e due operatori";
        QTest::newRow("long title at 180") << longTitle << 180;
        QTest::newRow("long title at 260") << longTitle << 260;
        QTest::newRow("long title at 420") << longTitle << 420;
        QTest::newRow("one long word at 200") << QString(60, u'W') << 200;
        QTest::newRow("narrower than the date") << longTitle << 60;
    }
    void rowsElide() {
        QFETCH(QString, title);
        QFETCH(int, width);
        Engagement e;
        e.dateIni = QDateTime(QDate(2026, 12, 15), QTime(19, 45));
        e.title = title;
        UpcomingEngagementsDetails upcoming({e});
        upcoming.resize(width, 100);
        const DetailBody::Shown shown = upcoming.shown(0);
        // The date and time stay whole; the title follows 8 px after them, cut with an ellipsis.
        QCOMPARE(shown.left, QStringLiteral("15/12 - 19:45"));
        const QFont bold = [&] {
            QFont f = upcoming.font();
            f.setPixelSize(13);
            f.setBold(true);
            return f;
        }();
        if (width > 100) {
            QCOMPARE(shown.leftRect.width(), QFontMetrics(bold).horizontalAdvance(shown.left));
            QCOMPARE(shown.rightRect.left() - shown.leftRect.right() - 1, DetailBody::gap);
            QVERIFY2(shown.right.endsWith(QChar(0x2026)), qPrintable(shown.right));
        }
        QFont plain = upcoming.font();
        plain.setPixelSize(13);
        QVERIFY(QFontMetrics(plain).horizontalAdvance(shown.right) <= shown.rightRect.width());
        QVERIFY(shown.rightRect.right() <= width - DetailBody::sidePadding);

        // A vehicle row the other way round: its name is cut, the due date whole at the right.
        Vehicle v;
        v.name = title;
        v.plate = "AB123CD";
        v.dateNextRevision = QDateTime(QDate(2026, 12, 15), QTime(0, 0));
        ExpiringVehiclesDetails vehicles({v}, "revisione", QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        vehicles.resize(width, 100);
        const DetailBody::Shown row = vehicles.shown(0);
        QCOMPARE(row.right, QStringLiteral("15/12/26"));
        QCOMPARE(row.rightRect.right(), width - DetailBody::sidePadding - 1);
        if (width > 100) {
            QVERIFY(row.leftRect.right() + 1 + DetailBody::gap <= row.rightRect.left());
            QVERIFY2(row.left.endsWith(QChar(0x2026)), qPrintable(row.left));
        }
        QVERIFY(QFontMetrics(plain).horizontalAdvance(row.left) <= row.leftRect.width());
    }

    void aThousandRowsAreOneWidgetAndScroll() {
        QList<StatEmployeeTotal> stats;
        for (int i = 0; i < 1000; ++i) {
            StatEmployeeTotal s;
            s.name = QStringLiteral("Nome%1").arg(i);
            s.surname = QStringLiteral("Cognome");
            s.totalEngagements = 1000 - i;
            s.totalHours = 2.0 * (1000 - i);
            stats << s;
        }
        int taps = 0;
        DashboardCard::Options o;
        o.title = "Statistiche Operatori";
        o.onTap = [&] { ++taps; };
        auto* body = new EmployeeStatsDetails(stats);
        o.details = body;
        DashboardCard card(ThemeProvider::instance(), o);
        card.resize(480, 320);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY2(card.findChildren<QWidget*>().size() < 20,
                 qPrintable(QString::number(card.findChildren<QWidget*>().size())));

        // The wheel scrolls the rows; the row at the top of the view is the one the list holds there.
        QScrollArea* scroll = scrollAround(body);
        QVERIFY(scroll);
        QWidget* viewport = scroll->viewport();
        for (int i = 0; i < 40; ++i) {
            const QPointF at = viewport->rect().center();
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        const int offset = scroll->verticalScrollBar()->value();
        QVERIFY(offset > 1000);
        const int top = body->rowAt(offset);
        QVERIFY(top > 20);
        QCOMPARE(body->shown(top).left, QStringLiteral("Nome%1 Cognome").arg(top));
        QCOMPARE(body->shown(top).right, DetailBody::totalsText(1000 - top, 2.0 * (1000 - top)));
        // What is painted there is that row's text: the top of the view equals a fresh drawing of the row.
        const QRect rowInView = body->shown(top).row.translated(0, -offset);
        const QImage view = viewport->grab().toImage();
        const QRect rowRect = body->shown(top).row;
        QImage alone(rowRect.size(), QImage::Format_ARGB32_Premultiplied);
        alone.fill(Qt::transparent);
        body->render(&alone, QPoint(), QRegion(rowRect), QWidget::DrawChildren);
        const QRect visible = rowInView.intersected(view.rect());
        QVERIFY(!visible.isEmpty());
        // The body paints only its texts: its fully covered pixels must be in the view as they are.
        int inked = 0;
        for (int y = visible.top(); y <= visible.bottom(); ++y)
            for (int x = visible.left(); x <= visible.right(); ++x) {
                const QRgb drawn = alone.pixel(x - rowRect.left(), y + offset - rowRect.top());
                if (qAlpha(drawn) < 255)
                    continue;
                ++inked;
                QCOMPARE(view.pixel(x, y), drawn);
            }
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));

        // A press on a row is a press on the card.
        const QPoint onRow = body->mapTo(&card, QPoint(40, body->shown(top).row.center().y()));
        QTest::mouseClick(&card, Qt::LeftButton, {}, onRow);
        QTest::mouseClick(body, Qt::LeftButton, {}, QPoint(40, body->shown(top).row.center().y()));
        QCOMPARE(taps, 2);
    }

    // ---- the page ----

    // The add dialog opens over the whole window with its panel in the middle, wholly inside, whatever the
    // window's size.
    void addDialogPanelCentredInTheWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("900 x 700") << QSize(900, 700);
        QTest::newRow("450 x 600") << QSize(450, 600);
        QTest::newRow("1200 x 800") << QSize(1200, 800);
    }
    void addDialogPanelCentredInTheWindow() {
        QFETCH(QSize, window);
        PageTestContext t(seed());
        t.window->resize(window);
        HomePage* home = showHome(t);
        QTRY_COMPARE(t.window->size(), window);
        for (const QString key : {"bollo", "vehicle_stats", "licenses"})
            home->hideWidget(key);
        QVERIFY(home->addButton());
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        QPointer<NeumorphicDialogBase> dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QTRY_COMPARE(dialog->size(), window);
        const QRect panel = dialog->panel()->geometry();
        QTRY_VERIFY2(
            std::abs(dialog->panel()->geometry().center().x() - dialog->rect().center().x()) <= 1,
            qPrintable(
                QString("panel %1,%2 %3x%4").arg(panel.x()).arg(panel.y()).arg(panel.width()).arg(panel.height())));
        QVERIFY(std::abs(dialog->panel()->geometry().center().y() - dialog->rect().center().y()) <= 1);
        QVERIFY(dialog->rect().contains(dialog->panel()->geometry()));
        // Each row's title is shown whole within the panel.
        for (const QString key : {"bollo", "vehicle_stats", "licenses"}) {
            QWidget* row = dialog->findChild<QWidget*>("addRow_" + key);
            QVERIFY(row);
            QTRY_VERIFY(row->isVisible());
            const QRect inPanel(row->mapTo(dialog->panel(), QPoint(0, 0)), row->size());
            QVERIFY2(dialog->panel()->rect().contains(inPanel), qPrintable(key));
        }
        dialog->dismiss();
    }

    // "Aggiungi Widget" by keys alone: it opens on its first row, Tab goes down the rows to "Annulla" and round
    // again, each row shows the focus ring while it has the focus, and Space or Return on a row adds its card.
    void addDialogByKeysAlone_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
    }
    void addDialogByKeysAlone() {
        QFETCH(int, key);
        PageTestContext t(seed());
        HomePage* home = showHome(t);
        QVERIFY(QTest::qWaitForWindowActive(t.window.get()));
        for (const QString hidden : {"bollo", "vehicle_stats", "licenses"})
            home->hideWidget(hidden);
        QVERIFY(home->addButton());
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        QPointer<NeumorphicDialogBase> dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QWidget* first = dialog->findChild<QWidget*>("addRow_bollo");
        QWidget* second = dialog->findChild<QWidget*>("addRow_vehicle_stats");
        QWidget* cancel = dialog->findChild<QWidget*>("addDialogCancel");
        QVERIFY(first && second && cancel);
        QTRY_VERIFY(first->hasFocus());
        const QImage ringed = first->grab().toImage();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QVERIFY(first->grab().toImage() != ringed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(cancel->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(first->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key(key));
        QTRY_COMPARE(home->grid()->keys().last(), QString("vehicle_stats"));
        // The dialog closes and goes.
        QTRY_VERIFY(!dialog || dialog->isClosed());
        QVERIFY(!home->grid()->keys().contains("bollo"));
    }

    void pageHidesShowsAndDragsCards() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QVERIFY(!home->isLoading());
        QCOMPARE(home->grid()->keys(), all);
        QVERIFY(!home->addButton());

        // The combination's first card hides both; "Totale Veicoli" has no close button.
        QWidget* combo = home->grid()->cell(DashboardLayout::comboKey);
        QVERIFY(!cardTitled(combo, "Totale Veicoli")->closeButton());
        QTest::mouseClick(cardTitled(combo, "Totale Operatori")->closeButton(), Qt::LeftButton);
        QVERIFY(!home->grid()->keys().contains(DashboardLayout::comboKey));
        QVERIFY(home->addButton());
        QCOMPARE(t.prefs.getStringList(DashboardLayout::hiddenKey),
                 std::optional<QStringList>(QStringList{DashboardLayout::comboKey}));

        // The add dialog lists it; its row shows it again at the end.
        QTest::mouseClick(home->addButton(), Qt::LeftButton);
        auto* dialog = home->window()->findChild<NeumorphicDialogBase*>("addWidgetDialog");
        QVERIFY(dialog);
        QWidget* row = dialog->findChild<QWidget*>("addRow_employees_vehicles_combo");
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(home->grid()->keys().last(), DashboardLayout::comboKey);
        QTRY_VERIFY(!home->addButton());

        // Dragging the first card onto the third cell.
        QWidget* first = home->grid()->cell("revisions");
        QWidget* third = home->grid()->cell("bollo");
        const QPoint start = first->rect().center();
        const QPoint target = first->mapFromGlobal(third->mapToGlobal(third->rect().center()));
        QTest::mousePress(first, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(30, 0)),
                         first->mapToGlobal(QPointF(start + QPoint(30, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(first, &move);
        QTest::mouseRelease(first, Qt::LeftButton, {}, target);
        QCOMPARE(home->grid()->keys().mid(0, 3), (QStringList{"ispesl", "bollo", "revisions"}));
        QCOMPARE(t.prefs.getStringList(DashboardLayout::visibleKey)->mid(0, 3),
                 (QStringList{"ispesl", "bollo", "revisions"}));
    }

    void dataFillsTheCards() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QCOMPARE(home->totalEmployees(), 7);
        QCOMPARE(home->totalVehicles(), 4);
        QCOMPARE(home->revisionsCount(), 4); // only active vehicles fall due
        QList<QDateTime> dates;
        for (const Vehicle& v : home->expiringRevisions())
            dates << *v.dateNextRevision;
        QVERIFY(std::is_sorted(dates.begin(), dates.end()));
        QCOMPARE(t.window->windowHandle()->title(), WindowPersistence::baseTitle() + " - Trasporti Uno");
        QWidget* combo = home->grid()->cell(DashboardLayout::comboKey);
        QCOMPARE(cardTitled(combo, "Totale Operatori")->value(), QStringLiteral("7"));
        QCOMPARE(cardTitled(combo, "Totale Veicoli")->value(), QStringLiteral("4"));
        QCOMPARE(cardTitled(home, "Stat. Operatori (2026/03)") ? 1 : 0, 1);
        QCOMPARE(cardTitled(home, "Statistiche Veicoli (2026)") ? 1 : 0, 1);
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    void tenRowsAtMost() {
        Json s = seed();
        for (auto& v : s["VE01"])
            v["VE01_ISACTIVE"] = 1;
        PageTestContext t(s);
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        QCOMPARE(home->revisionsCount(), 10);
        QCOMPARE(cardTitled(home, "Revisioni in Scadenza")->value(), QStringLiteral("10"));
    }

    void failingStatisticsLeaveOnlyTheirCardEmpty() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        t.service.faults().failWith("VSTAT_EMPL_ENG_TOTALI", 500);
        ConsoleCapture console;
        HomePage* home = showHome(t);
        QVERIFY(home->employeeTotalStats().isEmpty());
        QCOMPARE(home->totalEmployees(), 7);
        QVERIFY(t.notices().historyTexts().isEmpty());
        QCOMPARE(console.startingWith("--- PERF [EmpTotalStats]: ").size(), 1);
        auto* body = cardTitled(home, "Statistiche Operatori")->findChild<DetailBody*>();
        QCOMPARE(body->emptyText(), QStringLiteral("Nessuna statistica disponibile."));
    }

    void offlineWithoutCachedCompanyShowsTheRedNotice() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        t.connectivity.monitor().report({});
        HomePage* home = showHome(t);
        QCOMPARE(t.notices().history().size(), 1);
        const Notices::Notice notice = t.notices().history().first();
        QVERIFY2(notice.text.startsWith("Errore nel caricamento della dashboard: "), qPrintable(notice.text));
        QVERIFY(!notice.text.mid(40).startsWith("Exception: "));
        QVERIFY(notice.text.size() > 40);
        QCOMPARE(notice.background, Notices::red());
        QCOMPARE(home->totalEmployees(), 0);
        QCOMPARE(home->revisionsCount(), 0);
        QVERIFY(!home->isLoading());
        QCOMPARE(cardTitled(home, "Revisioni in Scadenza")->value(), QStringLiteral("0"));
    }

    void leavingDuringAStalledLoadStillSetsTheTitle() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        t.service.faults().stall("CM01_COMPANY", 400);
        auto* home = PageFactory::homePage(*t.context, admin());
        t.show(home);
        QVERIFY(qobject_cast<HomePage*>(home)->isLoading());
        t.navigator().replaceAll(PageFactory::settingsPage(*t.context, admin()));
        QTRY_COMPARE_WITH_TIMEOUT(t.window->windowHandle()->title(),
                                  WindowPersistence::baseTitle() + " - Trasporti Uno", 5000);
        QVERIFY(t.notices().historyTexts().isEmpty());
    }

    void refreshIsIgnoredWhileALoadRuns() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        t.service.faults().resetCounts();
        t.service.faults().stall("CM01_COMPANY", 300);
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        QTest::keyClick(home, Qt::Key_F5);
        QVERIFY(home->isLoading());
        QTest::keyClick(home, Qt::Key_F5);
        QVERIFY(loaded.wait(30000));
        // A refresh held back for later would have started by the time the page has no task left.
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE_WITH_TIMEOUT(home->runningTasks(), 0, 30000);
        QVERIFY(!home->isLoading());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(t.service.requestCount("CM01_COMPANY"), 1);
    }

    // ---- cards ----

    void dueStates_data() {
        QTest::addColumn<std::optional<QDateTime>>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("below");
        const QDate today(2026, 3, 16);
        QTest::newRow("yesterday") << std::optional<QDateTime>(QDateTime(today.addDays(-1), QTime(0, 0))) << "Scaduto"
                                   << "15/03/26";
        QTest::newRow("today") << std::optional<QDateTime>(QDateTime(today, QTime(0, 0))) << "Oggi"
                               << "";
        QTest::newRow("tomorrow") << std::optional<QDateTime>(QDateTime(today.addDays(1), QTime(0, 0))) << "Oggi"
                                  << "";
        QTest::newRow("after tomorrow") << std::optional<QDateTime>(QDateTime(today.addDays(2), QTime(0, 0)))
                                        << "18/03/26"
                                        << "";
        QTest::newRow("none") << std::optional<QDateTime>() << "N/D"
                              << "";
    }
    void dueStates() {
        QFETCH(std::optional<QDateTime>, due);
        QFETCH(QString, text);
        QFETCH(QString, below);
        FixedClock clock(QDateTime(QDate(2026, 3, 16), QTime(10, 0)));
        const DetailBody::Cell cell = DetailBody::dueState(due, clock.now());
        QCOMPARE(cell.text, text);
        QCOMPARE(cell.below, below);
    }

    void bodiesFillMissingTexts() {
        const QDateTime now(QDate(2026, 3, 16), QTime(10, 0));
        Vehicle nameless;
        ExpiringVehiclesDetails vehicles({nameless}, "revisione", now);
        QCOMPARE(vehicles.rows().first().left, QStringLiteral("Senza nome"));
        QCOMPARE(vehicles.rows().first().leftBelow, QStringLiteral("Senza targa"));
        EmployeeExpirationLicense surnameOnly;
        surnameOnly.surname = "Neri";
        ExpiringEmployeesDetails employees(QList<EmployeeExpirationLicense>{surnameOnly}, now);
        QCOMPARE(employees.rows().first().left, QStringLiteral("Neri"));
        Engagement bare;
        UpcomingEngagementsDetails upcoming({bare});
        QCOMPARE(upcoming.rows().first().left, QStringLiteral("N/D - "));
        QCOMPARE(upcoming.rows().first().right.text, QStringLiteral("Senza titolo"));
        StatVehicleYearly unnamed;
        unnamed.totalEngagements = 3;
        unnamed.totalHours = 0.04;
        YearlyStatsDetails yearly(QList<StatVehicleYearly>{unnamed});
        QCOMPARE(yearly.rows().first().left, QStringLiteral("Veicolo Sconosciuto"));
        QCOMPARE(yearly.rows().first().right.text, QStringLiteral("3 int. / 0.0h"));
        QCOMPARE(DetailBody::totalsText(12, 30.5), QStringLiteral("12 int. / 30.5h"));
        QCOMPARE(DetailBody::totalsText(3, 7), QStringLiteral("3 int. / 7.0h"));
        MonthlyStatsDetails empty(QList<StatEmployeeMonthly>{});
        QCOMPARE(empty.emptyText(), QStringLiteral("Nessuna statistica disponibile per il mese corrente."));
    }

    // On a dark base each card's number stands out, also after a switch with the page open: the Material shades
    // chosen for light bases (brown 700 of "Bolli") are lifted there; the light themes keep them as they are.
    void numbersReadableOnEveryBase_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("white") << AppCustomTheme::white << false;
        QTest::newRow("grey") << AppCustomTheme::grey << false;
        QTest::newRow("black") << AppCustomTheme::black << true;
        QTest::newRow("carbon") << AppCustomTheme::carbon << true;
    }
    void numbersReadableOnEveryBase() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(bool, dark);
        PageTestContext t(seed());
        HomePage* home = showHome(t);
        t.theme.setTheme(theme);
        const QColor base = NeumorphicConstants::getBaseColor();
        const QList<QPair<QString, QColor>> cards{{"Bolli in Scadenza", QColor(0x79, 0x55, 0x48)},
                                                  {"Totale Veicoli", QColor(0x21, 0x96, 0xF3)}};
        for (const auto& [title, colour] : cards) {
            DashboardCard* card = cardTitled(home, title);
            QVERIFY2(card && card->valueLabel(), qPrintable(title));
            const QColor shown = card->valueLabel()->palette().color(QPalette::WindowText);
            if (!dark) {
                QCOMPARE(shown, colour);
                continue;
            }
            const double contrast = ReadableColor::contrast(shown, base);
            QVERIFY2(
                contrast >= 3.0,
                qPrintable(QStringLiteral("%1: %2 on %3, %4").arg(title, shown.name(), base.name()).arg(contrast)));
        }
    }

    void tapsPushTheirPages_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("entity");
        QTest::addColumn<int>("view");
        QTest::newRow("licenses") << "Patenti in Scadenza"
                                  << "EmployeeListPage" << -1 << -1;
        QTest::newRow("insurance") << "Assicurazioni in Scadenza"
                                   << "VehicleListPage" << -1 << -1;
        QTest::newRow("engagements") << "Prossimi Interventi"
                                     << "VehicleCalendarPage" << -1 << -1;
        QTest::newRow("vehicles total") << "Totale Veicoli"
                                        << "VehicleListPage" << -1 << -1;
        QTest::newRow("employee stats") << "Statistiche Operatori"
                                        << "StatisticsPage" << int(EntityType::employee) << int(ViewType::total);
        QTest::newRow("vehicle yearly") << "Statistiche Veicoli (2026)"
                                        << "StatisticsPage" << int(EntityType::vehicle) << int(ViewType::yearly);
        QTest::newRow("employee monthly") << "Stat. Operatori (2026/03)"
                                          << "StatisticsPage" << int(EntityType::employee) << int(ViewType::monthly);
    }
    void tapsPushTheirPages() {
        QFETCH(QString, title);
        QFETCH(QString, route);
        QFETCH(int, entity);
        QFETCH(int, view);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardCard* card = cardTitled(home, title);
        QVERIFY(card);
        card->window()->resize(1600, 1200);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        QTRY_COMPARE(t.currentPage()->routeName(), route);
        QCOMPARE(t.navigator().depth(), 2);
        QCOMPARE(t.navigator().currentRouteName(), QString());
        if (entity >= 0) {
            auto* stats = qobject_cast<StatisticsPage*>(t.currentPage());
            QCOMPARE(stats->state().selectedEntityType(), EntityType(entity));
            QCOMPARE(stats->state().selectedViewType(), ViewType(view));
        }
        t.service.faults().resetCounts();
        const QPointer<Page> pushed = t.currentPage();
        t.navigator().pop();
        QCOMPARE(t.currentPage(), home);
        // A reload would be one of the home page's tasks, started as it is uncovered, by the time the page has gone.
        QTRY_VERIFY_WITH_TIMEOUT(!pushed, 30000);
        QVERIFY(!home->isLoading());
        QCOMPARE(home->runningTasks(), 0);
        QCOMPARE(t.service.requestCount("VIEW_TOTAL_COUNTS"), 0); // not reloaded
    }

    // ---- lifting and pulling ----

    void dragMovesOnceAndKeepsTheScroll() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QScrollArea* scroll = scrollAround(grid);
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 150);
        scroll->verticalScrollBar()->setValue(150);
        const QStringList before = grid->keys();
        QList<QWidget*> cells;
        for (const QString& key : before)
            cells << grid->cell(key);
        QSignalSpy moves(grid, &DashboardGrid::moveRequested);

        // The card at index 4 (second row) sideways onto index 6.
        QWidget* card = grid->cell(before[4]);
        QWidget* target = grid->cell(before[6]);
        const QPoint start = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        const QPoint halfway = card->mapFromGlobal(target->mapToGlobal(target->rect().center())) - QPoint(0, 20);
        for (const QPoint& at : {start + QPoint(30, 0), halfway}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), card->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(card, &move);
        }
        // The lifted card is under the pointer, the marker on the cell where it lands.
        QVERIFY(grid->liftedCard() && grid->liftedCard()->isVisible());
        const QPoint pointer = grid->mapFromGlobal(card->mapToGlobal(halfway));
        QVERIFY(grid->liftedCard()->geometry().contains(pointer));
        QCOMPARE(grid->liftedCard()->geometry().topLeft(), pointer - start);
        QVERIFY(grid->dropMarker()->isVisible());
        QCOMPARE(grid->dropMarker()->geometry(), target->geometry());
        QCOMPARE(grid->dropIndex(), 6);
        QTest::mouseRelease(card, Qt::LeftButton, {}, halfway);

        QCOMPARE(moves.count(), 1);
        QStringList expected = before;
        expected.move(4, 6);
        QCOMPARE(grid->keys(), expected);
        QCOMPARE(*t.prefs.getStringList(DashboardLayout::visibleKey), expected);
        QCOMPARE(scroll->verticalScrollBar()->value(), 150);
        // The same cells, in their new places.
        QCOMPARE(grid->cell(before[4]), cells[4]);
        QCOMPARE(cells[4]->geometry().topLeft(),
                 grid->cell(expected[5])->geometry().topLeft() + QPoint(grid->cellSize().width() + 8, 0));
        QTRY_VERIFY(!grid->liftedCard());
        QVERIFY(!grid->dropMarker()->isVisible());
        QCOMPARE(scroll->verticalScrollBar()->value(), 150);
        QCOMPARE(t.navigator().depth(), 1); // no tap
    }

    void heldCardLiftsAndMovesStraightDown() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QCOMPARE(scrollAround(grid)->verticalScrollBar()->value(), 0);
        const QStringList before = grid->keys();
        const int columns = grid->columns();
        QWidget* card = grid->cell(before[0]);
        QWidget* below = grid->cell(before[columns]);
        const QPoint start = card->rect().center();
        QTest::mousePress(card, Qt::LeftButton, {}, start);
        // Held still, it lifts: then straight down is a move, not a pull.
        QTRY_VERIFY(grid->liftedCard());
        const QPoint to = card->mapFromGlobal(below->mapToGlobal(below->rect().center()));
        QMouseEvent move(QEvent::MouseMove, QPointF(to), card->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(card, &move);
        QVERIFY(!grid->pullIndicator()->isVisible());
        QTest::mouseRelease(card, Qt::LeftButton, {}, to);
        QCOMPARE(grid->keys().indexOf(before[0]), columns);
        QVERIFY(!home->isLoading());
    }

    void pullFromAnywhereRefreshes_data() {
        QTest::addColumn<int>("distance");
        QTest::addColumn<bool>("onCard");
        QTest::addColumn<int>("scrolled");
        QTest::addColumn<bool>("refreshes");
        QTest::newRow("from a card's middle") << 120 << true << 0 << true;
        QTest::newRow("between the cards") << 120 << false << 0 << true;
        QTest::newRow("too short") << 50 << true << 0 << false;
        QTest::newRow("not at the top") << 120 << false << 200 << false;
    }

    void pullFromAnywhereRefreshes() {
        QFETCH(int, distance);
        QFETCH(bool, onCard);
        QFETCH(int, scrolled);
        QFETCH(bool, refreshes);
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QScrollArea* scroll = scrollAround(grid);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > scrolled);
        scroll->verticalScrollBar()->setValue(scrolled);
        const QStringList before = grid->keys();
        // The middle of the second card, or the gap after the first one.
        QWidget* card = grid->cell(before[1]);
        QWidget* pressed = onCard ? card : grid;
        const QPoint start =
            onCard ? card->rect().center() : QPoint(card->geometry().left() - 4, card->geometry().center().y());
        if (!onCard)
            QCOMPARE(grid->indexAt(start), -1);
        const int before0 = t.service.requestCount();
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        QTest::mousePress(pressed, Qt::LeftButton, {}, start);
        for (int step = 20; step <= distance; step += 20) {
            const QPoint at = start + QPoint(0, step);
            QMouseEvent move(QEvent::MouseMove, QPointF(at), pressed->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(pressed, &move);
        }
        if (scrolled == 0) {
            // The indicator follows the pull, full at the refresh's distance.
            QVERIFY(grid->pullIndicator()->isVisible());
            QCOMPARE(grid->pullProgress(), qMin(1.0, double(distance / 20 * 20) / DashboardGrid::pullDistance));
        }
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, start + QPoint(0, distance));
        QVERIFY(!grid->pullIndicator()->isVisible());
        QCOMPARE(home->isLoading(), refreshes);
        if (refreshes) {
            QVERIFY(loaded.wait(10000));
            QVERIFY(t.service.requestCount() > before0);
            // The list stays at its top, as after F5.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        }
        QCOMPARE(t.navigator().depth(), 1); // no tap
        QCOMPARE(grid->keys(), before);     // and no move
    }

    void touchPullRefreshes() {
        PageTestContext t(seed());
        WindowTitled titled(t);
        HomePage* home = showHome(t);
        DashboardGrid* grid = home->grid();
        QWidget* card = grid->cell(grid->keys()[1]);
        // The test owns the device it makes.
        const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
        QPointingDevice* screen = device.get();
        QSignalSpy loaded(home, &HomePage::dataLoaded);
        const QPoint start = card->rect().center();
        QTest::touchEvent(card, screen).press(0, start, card);
        for (int step = 20; step <= 120; step += 20)
            QTest::touchEvent(card, screen).move(0, start + QPoint(0, step), card);
        QVERIFY(grid->pullIndicator()->isVisible());
        QTest::touchEvent(card, screen).release(0, start + QPoint(0, 120), card);
        QVERIFY(loaded.wait(30000));
        QCOMPARE(t.navigator().depth(), 1);
    }
};

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
