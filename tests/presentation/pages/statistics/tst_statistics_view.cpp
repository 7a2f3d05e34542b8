/*
 * Checks the statistics page from its layout arithmetic up to real clicks, keys and window
 * resizes. The cases that need data build a Fixture and put a Screen over it, which joins a
 * StatisticsState to a StatisticsView in one window. Such a case calls load() before it reads
 * rows, or starts the load itself when it wants to see the loading state. Picks and taps then go
 * in through the widgets, and the result is read back from the model and the visible controls.
 */
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_table_model.h"
#include "presentation/pages/statistics/statistics_table_view.h"
#include "presentation/pages/statistics/statistics_view.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/network_image_loader.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "statistics_world.h"
#include "support/await_task.h"
#include "support/widget_theme_fixture.h"

#include "presentation/widgets/controls/neumorphic_circular_loader.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace StatisticsWorld;

namespace {

// The view in a window of the given width over a state of the fixture's service.
struct Screen {
    Screen(Fixture& world, Employee employee, int width, std::optional<EntityType> entity = std::nullopt,
           std::optional<ViewType> view = std::nullopt)
        : state(world.context, std::move(employee), entity, view) {
        window.resize(width, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        body = new StatisticsView(state, &window);
        layout->addWidget(body);
        // Keeps the window off the display while show() still runs the layout and makes
        // isVisible() true for the children, which the filter cases rely on.
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
    }
    void load() {
        awaitTask(state.loadData());
        QCoreApplication::processEvents();
    }
    QStringList column(int c) const {
        QStringList list;
        for (int r = 0; r < body->model()->rowCount(); ++r)
            list << body->model()->index(r, c).data().toString();
        return list;
    }
    QStringList headers() const {
        QStringList list;
        for (int c = 0; c < 3; ++c)
            list << body->model()->headerData(c, Qt::Horizontal).toString();
        return list;
    }
    // Clicks the middle of a section. The header is a scroll area, so the mouse event must go to
    // its viewport, and the x position is taken in the viewport's coordinates to match.
    void tapHeader(int section) {
        QHeaderView* header = body->table()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Counts the rows whose first column holds a real widget; each comparison adds 1 or 0. Three
    // rows give 3 in the wide layout and 0 in the narrow one.
    int nameCells() const {
        int count = 0;
        for (int r = 0; r < body->model()->rowCount(); ++r)
            count += body->table()->indexWidget(body->model()->index(r, 0)) != nullptr;
        return count;
    }
    void choose(QComboBox* box, const QString& text) {
        const int index = box->findText(text);
        // A missing entry is recorded as a failure, but the macro leaves just this helper: the
        // calling case goes on to its next check.
        QVERIFY2(index >= 0, qPrintable(text));
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which Qt keeps for picks by the user, so it
        // is sent by hand. It is also sent when the entry was already current, which lets a case
        // pick the same entry twice.
        emit box->activated(index);
        QVERIFY(waitUntil([&] { return !state.isLoading(); }));
        QCoreApplication::processEvents();
    }

    // Declared before the window because members die in reverse order: the window takes the view
    // with it while the state the view refers to still exists.
    StatisticsState state;
    QWidget window;
    StatisticsView* body = nullptr;
};

} // namespace

// A slot ending in "_data" feeds the slot of the same name one row at a time. Cases that need rows
// from the service build their own Fixture, so a filter picked in one does not carry over to the
// next.
class TestStatisticsView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { _theme.install(this); }
    void layoutRules_data();
    void layoutRules();
    void narrowAndWide_data();
    void narrowAndWide();
    void filtersOfAnAdministrator();
    void filtersOfAnotherUser();
    void typingFiltersAndTheCrossClears();
    void contentStates();
    void avatars();

private:
    WidgetThemeFixture _theme;
};

void TestStatisticsView::layoutRules_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("nameWidth");
    // 35 % of 599 is 209.65, cut to 209. The wide rows expect 0, as no name width is fixed there.
    QTest::newRow("narrow") << 599 << 560 << true << 20.0 << 16 << 209;
    QTest::newRow("wide, small panel") << 600 << 560 << false << 56.0 << 24 << 0;
    // A panel of exactly 800 still gets the fixed 56; past it the spacing is 15 % of the panel, so
    // 1000 gives 150 and 900 gives 135.
    QTest::newRow("panel of 800") << 1000 << 800 << false << 56.0 << 24 << 0;
    QTest::newRow("panel over 800") << 1200 << 1000 << false << 150.0 << 24 << 0;
    // The 800 rule looks at the panel alone, also in the narrow layout.
    QTest::newRow("narrow window, wide panel") << 599 << 900 << true << 135.0 << 16 << 209;
}

void TestStatisticsView::layoutRules() {
    QFETCH(int, window);
    QFETCH(int, panel);
    QFETCH(bool, narrow);
    QFETCH(double, spacing);
    QFETCH(int, margin);
    QFETCH(int, nameWidth);
    const StatisticsLayout layout{window, panel};
    QCOMPARE(layout.isNarrow(), narrow);
    QCOMPARE(layout.showsPictures(), !narrow);
    QCOMPARE(layout.columnSpacing(), spacing);
    QCOMPARE(layout.horizontalMargin(), margin);
    QCOMPARE(layout.narrowNameWidth(), nameWidth);
    const StatisticsColumnPadding padding = StatisticsColumnPadding::of(layout);
    // The outer edges take the full margin, while a gap between two columns is made of the right
    // padding of one and the left padding of the next. The test fixes the sum and leaves the split
    // open.
    QCOMPARE(padding.left[0], double(margin));
    QCOMPARE(padding.right[2], double(margin));
    QCOMPARE(padding.right[0] + padding.left[1], spacing);
    QCOMPARE(padding.right[1] + padding.left[2], spacing);
}

void TestStatisticsView::narrowAndWide_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<bool>("pictures");
    QTest::newRow("599") << 599 << QStringList{"Operatore", "Int.", "Ore"} << false;
    QTest::newRow("600") << 600 << QStringList{"Operatore", "Tot. Interventi", "Tot. Ore"} << true;
}

// Under 600 px the short headers, no pictures and a name cell of 35 % of the window; the header taps sort by the
// column's index whatever its label.
void TestStatisticsView::narrowAndWide() {
    QFETCH(int, width);
    QFETCH(QStringList, headers);
    QFETCH(bool, pictures);
    Fixture world;
    Screen screen(world, user(1, true), width);
    screen.load();
    QCOMPARE(screen.body->content(), StatisticsView::Content::table);
    QCOMPARE(screen.headers(), headers);
    QCOMPARE(screen.body->columns(), headers);
    QCOMPARE(screen.nameCells(), pictures ? 3 : 0);
    const StatisticsLayout measures = screen.body->layoutNow();
    QCOMPARE(measures.isNarrow(), !pictures);
    if (!pictures) {
        const int nameWidth = screen.body->table()->columnWidth(0);
        // A lower bound: at least 209 + 16 = 225 pixels, the share for the name plus the left
        // margin.
        QVERIFY2(nameWidth >= int(599 * 0.35) + 16, qPrintable(QString::number(nameWidth)));
    }
    QCOMPARE(screen.column(1), (QStringList{"3", "2", "1"}));
    QVERIFY(screen.body->table()->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(screen.body->table()->horizontalHeader()->sortIndicatorSection(), 1);
    screen.tapHeader(1);
    QCOMPARE(screen.column(1), (QStringList{"1", "2", "3"}));
    QCOMPARE(screen.body->table()->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A newly chosen column starts ascending. The values also prove a numeric sort: as text,
    // "16.5" would come before "7.5".
    screen.tapHeader(2);
    QCOMPARE(screen.column(2), (QStringList{"7.5", "8.5", "16.5"}));
    QCOMPARE(screen.body->table()->horizontalHeader()->sortIndicatorSection(), 2);
    screen.tapHeader(2);
    QCOMPARE(screen.column(2), (QStringList{"16.5", "8.5", "7.5"}));
    QCOMPARE(screen.body->table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Going narrow or wide rebuilds the measures.
    screen.window.resize(width < 600 ? 900 : 500, 700);
    // Both directions are covered: the 599 row has grown to 900 and gains three picture cells, the
    // 600 row has shrunk to 500 and loses them.
    QCoreApplication::processEvents();
    QCOMPARE(screen.nameCells(), pictures ? 0 : 3);
    QCOMPARE(screen.body->table()->selectionMode(), QAbstractItemView::NoSelection);
}

void TestStatisticsView::filtersOfAnAdministrator() {
    Fixture world;
    Screen screen(world, user(1, true), 1000, EntityType::employee, ViewType::yearly);
    screen.load();
    QVERIFY(screen.body->entityTypeSelector());
    QVERIFY(screen.body->filterField());
    QCOMPARE(screen.body->entityTypeSelector()->width(), 150);
    QCOMPARE(screen.body->viewTypeSelector()->width(), 150);
    QCOMPARE(screen.body->yearSelector()->width(), 150);
    QCOMPARE(screen.body->monthSelector()->width(), 180);
    QCOMPARE(screen.body->filterField()->width(), 250);
    QCOMPARE(screen.body->yearSelector()->currentText(), QStringLiteral("2025"));
    QVERIFY(screen.body->yearSelector()->isVisible());
    QVERIFY(!screen.body->monthSelector()->isVisible());
    QStringList years;
    for (int i = 0; i < screen.body->yearSelector()->count(); ++i)
        years << screen.body->yearSelector()->itemText(i);
    QCOMPARE(years, (QStringList{"2025", "2024", "2023", "2022", "2021", "2020", "2019", "2018", "2017", "2016"}));
    QStringList months;
    for (int i = 0; i < screen.body->monthSelector()->count(); ++i)
        months << screen.body->monthSelector()->itemText(i);
    QCOMPARE(months, (QStringList{"Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio", "Agosto",
                                  "Settembre", "Ottobre", "Novembre", "Dicembre"}));

    screen.choose(screen.body->yearSelector(), QStringLiteral("2024"));
    QCOMPARE(screen.column(0), (QStringList{"Luigi Bianchi", "Anna "}));
    // Changing the view type drops the year picked before: 2024 goes back to 2025, and the month
    // starts at Marzo.
    screen.choose(screen.body->viewTypeSelector(), QStringLiteral("Mensile"));
    QVERIFY(screen.body->monthSelector()->isVisible());
    QCOMPARE(screen.body->monthSelector()->currentText(), QStringLiteral("Marzo"));
    QCOMPARE(screen.body->yearSelector()->currentText(), QStringLiteral("2025"));
    screen.choose(screen.body->monthSelector(), QStringLiteral("Gennaio"));
    QCOMPARE(screen.column(0), QStringList{"Luigi Bianchi"});
    // Picks the entry that is already current. It still counts as a fresh choice and puts the
    // month back from Gennaio to Marzo.
    screen.choose(screen.body->viewTypeSelector(), QStringLiteral("Mensile"));
    QCOMPARE(screen.body->monthSelector()->currentText(), QStringLiteral("Marzo"));
    QCOMPARE(screen.column(0), (QStringList{"Mario Rossi", "Luigi Bianchi"}));
    screen.choose(screen.body->entityTypeSelector(), QStringLiteral("Veicoli"));
    QCOMPARE(screen.headers().first(), QStringLiteral("Veicolo"));
    QCOMPARE(screen.column(0), (QStringList{"Furgone", "gru"}));
    screen.choose(screen.body->viewTypeSelector(), QStringLiteral("Totale"));
    QVERIFY(!screen.body->yearSelector()->isVisible());
    QVERIFY(!screen.body->monthSelector()->isVisible());
    QCOMPARE(screen.column(0).first(), QStringLiteral("gru"));
}

void TestStatisticsView::filtersOfAnotherUser() {
    Fixture world;
    // Asks for vehicles by month, but a user who is no administrator gets the operator list with
    // his own row under "Totale" instead.
    Screen screen(world, user(2, false), 1000, EntityType::vehicle, ViewType::monthly);
    screen.load();
    // The two controls are not built at all for this user, so these are null checks and not
    // visibility checks.
    QVERIFY(!screen.body->entityTypeSelector());
    QVERIFY(!screen.body->filterField());
    QCOMPARE(screen.body->viewTypeSelector()->currentText(), QStringLiteral("Totale"));
    QCOMPARE(screen.column(0), QStringList{"Luigi Bianchi"});
    screen.choose(screen.body->viewTypeSelector(), QStringLiteral("Annuale"));
    screen.choose(screen.body->yearSelector(), QStringLiteral("2023"));
    QCOMPARE(screen.body->content(), StatisticsView::Content::empty);
    QVERIFY(screen.body->emptyLabel()->isVisible());
    QCOMPARE(screen.body->emptyLabel()->text(), QStringLiteral("Nessun dato da mostrare per i filtri selezionati."));
}

void TestStatisticsView::typingFiltersAndTheCrossClears() {
    Fixture world;
    Screen screen(world, user(1, true), 1000);
    screen.load();
    NeumorphicInputField* field = screen.body->filterField();
    QCOMPARE(field->trailingWidget(), nullptr);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("rossi"));
    // Read right after the last key, with no wait: the filter works on the rows already loaded and
    // ignores case, as "rossi" finds "Mario Rossi".
    QCOMPARE(screen.column(0), QStringList{"Mario Rossi"});
    QVERIFY(field->suffixButton());
    QVERIFY(field->suffixButton()->isVisible());
    QTest::mouseClick(field->suffixButton(), Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QCOMPARE(screen.column(0).size(), 3);
    QCOMPARE(field->trailingWidget(), nullptr);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("zzz"));
    QCOMPARE(screen.body->content(), StatisticsView::Content::empty);
}

void TestStatisticsView::contentStates() {
    Fixture world;
    // Both settings must be in place before the load starts: the stall keeps the loader up long
    // enough to be seen, and the time limit leaves room for the late answer.
    world.repositories.prefs.setInt("api_timeout_seconds", 10);
    world.repositories.service.faults().stall(QStringLiteral("VSTAT_EMPL_ENG_TOTALI"), 400);
    Screen screen(world, user(1, true), 1000);
    auto load = screen.state.loadData();
    QCoreApplication::processEvents();
    QCOMPARE(screen.body->content(), StatisticsView::Content::loading);
    QVERIFY(screen.body->loader()->isVisible());
    QCOMPARE(screen.body->loader()->ringSize(), 40.0);
    awaitTask(std::move(load));
    QCOMPARE(screen.body->content(), StatisticsView::Content::table);
}

// Pictures come from the image store under employees/<id> with the row's extension; without one, or when the
// picture cannot be had, the first letter of the name (or "?") or a car.
void TestStatisticsView::avatars() {
    StatisticsRow mario;
    mario.id = 7;
    mario.name = QStringLiteral("mario");
    mario.imageExtension = QStringLiteral("jpg");
    Fixture world;
    // The same row gives two addresses: the entity type picks the folder, while id and extension
    // make the file name, as in employees/7.jpg.
    QCOMPARE(StatisticsView::avatarUrl(mario, EntityType::employee),
             world.repositories.service.baseUrl() + QStringLiteral("/images/employees/7.jpg"));
    QCOMPARE(StatisticsView::avatarUrl(mario, EntityType::vehicle),
             world.repositories.service.baseUrl() + QStringLiteral("/images/vehicles/7.jpg"));
    std::unique_ptr<QWidget> withPicture(StatisticsView::buildAvatar(mario, EntityType::employee));
    QCOMPARE(withPicture->size(), QSize(40, 40));
    auto* image = withPicture->findChild<NetworkImage*>();
    QVERIFY(image);
    withPicture->show();
    // The store holds no such picture: the fallback letter shows.
    QVERIFY(waitUntil([&] { return image->state() == NetworkImageLoader::State::Failed; }));
    auto* letter = qobject_cast<QLabel*>(image->fallbackView());
    QVERIFY(letter);
    QCOMPARE(letter->text(), QStringLiteral("M"));

    // With neither name nor extension the avatar is built straight from its fallback, with no
    // NetworkImage inside to wait for.
    StatisticsRow nameless;
    nameless.imageExtension = QString();
    std::unique_ptr<QWidget> plain(StatisticsView::buildAvatar(nameless, EntityType::employee));
    QVERIFY(!plain->findChild<NetworkImage*>());
    QCOMPARE(plain->findChild<QLabel*>(QStringLiteral("avatarFallback"))->text(), QStringLiteral("?"));
    std::unique_ptr<QWidget> car(StatisticsView::buildAvatar(nameless, EntityType::vehicle));
    QCOMPARE(car->findChild<QLabel*>(QStringLiteral("avatarFallback"))->text(),
             MaterialIcons::text(Icons::directions_car));
}

// Makes a main() with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestStatisticsView)
#include "tst_statistics_view.moc"
