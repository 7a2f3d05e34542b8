/*
 * Tests the state behind the statistics page without any widgets: which service view a choice
 * reads, and how the loaded rows are filtered, sorted and rounded. A Fixture supplies the seeded
 * service, the cache and a clock set in March 2025. Tests await loadData() for the first rows;
 * later choices start loads on their own, so settled() has to come before the rows are compared.
 * Filtering and sorting act on the loaded rows and can be compared at once. The last tests cover a
 * stopped service, an unreadable cache and an answer that arrives too late.
 */
#include "presentation/pages/statistics/statistics_state.h"
#include "statistics_world.h"
#include "support/await_task.h"

#include <QTest>

using namespace StatisticsWorld;

// Lets the optional types travel through QVariant as test data columns. It has to stand at global
// scope and before the first addColumn or QFETCH that uses them.
Q_DECLARE_METATYPE(std::optional<EntityType>)
Q_DECLARE_METATYPE(std::optional<ViewType>)

namespace {

// Tests declare the fixture before the state, so the state is destroyed first and never outlives
// the context it was given.
std::unique_ptr<StatisticsState> makeState(Fixture& world, Employee user,
                                           std::optional<EntityType> entity = std::nullopt,
                                           std::optional<ViewType> view = std::nullopt) {
    return std::make_unique<StatisticsState>(world.context, std::move(user), entity, view);
}

// One text for each visible row, as name, engagements and loaded hours: "Luigi Bianchi:3:16.40".
// The hours are the exact ones, not the rounded ones, and the state's own order is kept.
QStringList shown(const StatisticsState& state) {
    return describe(state.filteredData(), state.selectedEntityType());
}

// For tests that care about which rows came back and not about their order. The sort is
// case-sensitive, so expected lists have to put "gru" after "Zeta".
QStringList sortedShown(const StatisticsState& state) {
    QStringList list = shown(state);
    list.sort();
    return list;
}

// Keeps the state's order, which makes it the helper for sort and filter tests. Rows without a
// vehicle name appear under their placeholder, "Veicolo Sconosciuto".
QStringList names(const StatisticsState& state) {
    QStringList list;
    for (const auto& row : state.filteredData())
        list << row.displayName(state.selectedEntityType());
    return list;
}

// Waits for the loads that the setters start, as those hand back no task to await. It returns
// false if the state is still loading when the wait gives up, so callers wrap it in QVERIFY.
bool settled(const StatisticsState& state) {
    return waitUntil([&] { return !state.isLoading(); });
}

} // namespace

// Apart from the pure rounding test, each test builds its own fixture, so request counts start
// afresh and a service stopped in one test does not affect the next.
class TestStatisticsState : public QObject {
    Q_OBJECT
private slots:
    void sixReads_data();
    void sixReads();
    void nonAdminSeesOnlyTheOwnRow();
    void presets_data();
    void presets();
    void choosingMonthlyAgainReturnsToTheCurrentMonth();
    void filter_data();
    void filter();
    void filterTextStaysAcrossAnEntitySwitch();
    void sort_data();
    void sort();
    void headerTapsToggleTheDirection();
    void roundToHalf_data();
    void roundToHalf();
    void offlineRowsComeFromTheCache();
    void unreadableCacheShowsTheError();
    void overtakenLoadIsDropped();
};

void TestStatisticsState::sixReads_data() {
    QTest::addColumn<EntityType>("entity");
    QTest::addColumn<ViewType>("view");
    QTest::addColumn<int>("year"); // 0: the clock's
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QStringList>("rows");
    const auto e = EntityType::employee;
    const auto v = EntityType::vehicle;
    // The totals add up over the periods tested below: Luigi's 16.40 hours are 7.40 in 2024, 8.00
    // in January 2025 and 1.00 in March 2025.
    QTest::newRow("operators, total") << e << ViewType::total << 0 << 0 << "VSTAT_EMPL_ENG_TOTALI"
                                      << QStringList{"Anna :1:7.60", "Luigi Bianchi:3:16.40", "Mario Rossi:2:8.25"};
    QTest::newRow("operators, 2024") << e << ViewType::yearly << 2024 << 0 << "VSTAT_EMPL_ENG_ANNO"
                                     << QStringList{"Anna :1:7.60", "Luigi Bianchi:1:7.40"};
    QTest::newRow("operators, January 2025")
        << e << ViewType::monthly << 2025 << 1 << "VSTAT_EMPL_ENG_ANNO_MESE" << QStringList{"Luigi Bianchi:1:8.00"};
    // The expected lists are in the order sortedShown() gives, capitals before lower case, not in
    // the order of the page.
    QTest::newRow("vehicles, total") << v << ViewType::total << 0 << 0 << "VSTAT_VEHIC_ENG_TOTALI"
                                     << QStringList{"Furgone:1:7.25", "Veicolo Sconosciuto:1:7.40", "Zeta:1:7.60",
                                                    "gru:2:9.00"};
    QTest::newRow("vehicles, 2025") << v << ViewType::yearly << 2025 << 0 << "VSTAT_VEHIC_ENG_ANNO"
                                    << QStringList{"Furgone:1:7.25", "gru:2:9.00"};
    // Year and month stay 0, so no setter is called and the period comes from the clock: March
    // 2025.
    QTest::newRow("vehicles, March 2025") << v << ViewType::monthly << 0 << 0 << "VSTAT_VEHIC_ENG_ANNO_MESE"
                                          << QStringList{"Furgone:1:7.25", "gru:1:1.00"};
}

// Each choice reaches its own view of the service with its period; the rows are what that view answers.
void TestStatisticsState::sixReads() {
    QFETCH(EntityType, entity);
    QFETCH(ViewType, view);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QString, resource);
    QFETCH(QStringList, rows);
    Fixture world;
    auto state = makeState(world, user(1, true), entity, view);
    // A 0 leaves the period chosen by the constructor alone. Calling the setter also starts a
    // load, in addition to the one awaited below.
    if (year)
        state->setSelectedYear(year);
    if (month)
        state->setSelectedMonth(month);
    awaitTask(state->loadData());
    // The awaited task may not be the last one running, as the setters above started loads too.
    QVERIFY(settled(*state));
    QCOMPARE(sortedShown(*state), rows);
    // The total equals the count for the expected view, so no other view was asked. This holds
    // however many loads ran, because they all read the same view.
    QCOMPARE(world.repositories.service.requestCount(), world.repositories.service.requestCount(resource));
    QVERIFY(!state->errorText());
}

// Whatever the card asked for, a user who is not an administrator gets the operators and only the own row.
void TestStatisticsState::nonAdminSeesOnlyTheOwnRow() {
    Fixture world;
    auto state = makeState(world, user(2, false), EntityType::vehicle, ViewType::monthly);
    // Both presets are dropped, not only the entity: the view falls back to the total, which has
    // no period.
    QCOMPARE(state->selectedEntityType(), EntityType::employee);
    QCOMPARE(state->selectedViewType(), ViewType::total);
    QCOMPARE(state->selectedYear(), std::nullopt);
    awaitTask(state->loadData());
    QCOMPARE(shown(*state), QStringList{"Luigi Bianchi:3:16.40"});

    state->setSelectedViewType(ViewType::yearly);
    state->setSelectedYear(2024);
    QVERIFY(settled(*state));
    QCOMPARE(shown(*state), QStringList{"Luigi Bianchi:1:7.40"});
    // Leaving 2024 for the monthly view goes back to the clock's month. The single hour is March
    // 2025; nothing of the year chosen before is kept.
    state->setSelectedViewType(ViewType::monthly);
    QVERIFY(settled(*state));
    QCOMPARE(shown(*state), QStringList{"Luigi Bianchi:1:1.00"});
    state->setSelectedMonth(6);
    QVERIFY(settled(*state));
    QVERIFY(shown(*state).isEmpty()); // nothing in June 2025

    // Hiding the vehicle rows would not be enough: over the whole test none of the three vehicle
    // views may even be requested.
    QCOMPARE(world.repositories.service.requestCount(QStringLiteral("VSTAT_VEHIC_ENG_TOTALI")) +
                 world.repositories.service.requestCount(QStringLiteral("VSTAT_VEHIC_ENG_ANNO")) +
                 world.repositories.service.requestCount(QStringLiteral("VSTAT_VEHIC_ENG_ANNO_MESE")),
             0);
}

void TestStatisticsState::presets_data() {
    QTest::addColumn<std::optional<EntityType>>("entity");
    QTest::addColumn<std::optional<ViewType>>("view");
    QTest::addColumn<EntityType>("entityAfter");
    QTest::addColumn<ViewType>("viewAfter");
    QTest::addColumn<int>("year"); // 0: none
    QTest::addColumn<int>("month");
    QTest::addColumn<QStringList>("rows");
    // The empty optionals are spelled out with their type, because the value streamed into a test
    // row must have exactly the type of its column.
    QTest::newRow("from the menu") << std::optional<EntityType>() << std::optional<ViewType>() << EntityType::employee
                                   << ViewType::total << 0 << 0
                                   << QStringList{"Anna :1:7.60", "Luigi Bianchi:3:16.40", "Mario Rossi:2:8.25"};
    // Only the year is preset here. Luigi's 9.00 hours are the 8.00 of January and the 1.00 of
    // March; his engagement of 2024 is left out.
    QTest::newRow("operators by year") << std::optional(EntityType::employee) << std::optional(ViewType::yearly)
                                       << EntityType::employee << ViewType::yearly << 2025 << 0
                                       << QStringList{"Luigi Bianchi:2:9.00", "Mario Rossi:2:8.25"};
    QTest::newRow("vehicles by month") << std::optional(EntityType::vehicle) << std::optional(ViewType::monthly)
                                       << EntityType::vehicle << ViewType::monthly << 2025 << 3
                                       << QStringList{"Furgone:1:7.25", "gru:1:1.00"};
    // An entity without a view falls back to the total and so has no period.
    QTest::newRow("vehicles, no view") << std::optional(EntityType::vehicle) << std::optional<ViewType>()
                                       << EntityType::vehicle << ViewType::total << 0 << 0
                                       << QStringList{"Furgone:1:7.25", "Veicolo Sconosciuto:1:7.40", "Zeta:1:7.60",
                                                      "gru:2:9.00"};
}

// A dashboard card presets entity and view; the period is the clock's.
void TestStatisticsState::presets() {
    QFETCH(std::optional<EntityType>, entity);
    QFETCH(std::optional<ViewType>, view);
    QFETCH(EntityType, entityAfter);
    QFETCH(ViewType, viewAfter);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QStringList, rows);
    Fixture world;
    auto state = makeState(world, user(1, true), entity, view);
    QCOMPARE(state->selectedEntityType(), entityAfter);
    QCOMPARE(state->selectedViewType(), viewAfter);
    // A missing period is compared as 0, the same value the data rows use for none.
    QCOMPARE(state->selectedYear().value_or(0), year);
    QCOMPARE(state->selectedMonth().value_or(0), month);
    awaitTask(state->loadData());
    QCOMPARE(sortedShown(*state), rows);
}

void TestStatisticsState::choosingMonthlyAgainReturnsToTheCurrentMonth() {
    Fixture world;
    auto state = makeState(world, user(1, true), EntityType::employee, ViewType::monthly);
    // Moves away from the clock's month first, so that the return to March below is a visible
    // change.
    state->setSelectedMonth(1);
    QVERIFY(settled(*state));
    QCOMPARE(shown(*state), QStringList{"Luigi Bianchi:1:8.00"});
    const int before = world.repositories.service.requestCount();
    // The view is already monthly, yet choosing it again must not be ignored: it resets the
    // period.
    state->setSelectedViewType(ViewType::monthly);
    // Checked before any waiting, since the selection changes at once and only the rows come
    // later.
    QCOMPARE(state->selectedMonth(), 3);
    QCOMPARE(state->selectedYear(), 2025);
    QVERIFY(settled(*state));
    // Year and month are reset in one step, so there is one load and not one for each of them.
    QCOMPARE(world.repositories.service.requestCount(), before + 1);
    QCOMPARE(sortedShown(*state), (QStringList{"Luigi Bianchi:1:1.00", "Mario Rossi:2:8.25"}));
    // "Totale" clears the period; "Annuale" takes the current year without a month.
    state->setSelectedViewType(ViewType::total);
    QCOMPARE(state->selectedYear(), std::nullopt);
    QCOMPARE(state->selectedMonth(), std::nullopt);
    state->setSelectedViewType(ViewType::yearly);
    QCOMPARE(state->selectedYear(), 2025);
    QCOMPARE(state->selectedMonth(), std::nullopt);
    // The two choices above each start a load. Waiting here lets them finish before the state and
    // its fixture are destroyed.
    QVERIFY(settled(*state));
}

void TestStatisticsState::filter_data() {
    QTest::addColumn<EntityType>("entity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // Operators are matched against name, blank, surname, ignoring case. That is why "mario r" is
    // found and "rossi mario" is not.
    QTest::newRow("name and start of surname") << EntityType::employee << "mario r" << QStringList{"Mario Rossi"};
    QTest::newRow("surname") << EntityType::employee << "rossi" << QStringList{"Mario Rossi"};
    QTest::newRow("surname first") << EntityType::employee << "rossi mario" << QStringList{};
    QTest::newRow("upper case typed") << EntityType::employee << "ANNA" << QStringList{"Anna "};
    // A missing surname still leaves the blank after the name, so the trailing blank typed here
    // matches and is not trimmed.
    QTest::newRow("missing surname as empty") << EntityType::employee << "anna " << QStringList{"Anna "};
    // Without a filter the order is that of the engagements: 3, 2, 1.
    QTest::newRow("empty keeps all") << EntityType::employee << ""
                                     << QStringList{"Luigi Bianchi", "Mario Rossi", "Anna "};
    QTest::newRow("vehicle by name") << EntityType::vehicle << "furg" << QStringList{"Furgone"};
    QTest::newRow("vehicle not by plate") << EntityType::vehicle << "mario" << QStringList{};
    // The placeholder is for display only. The filter does not look at it, so typing part of it
    // finds nothing.
    QTest::newRow("vehicle without name") << EntityType::vehicle << "sconosciuto" << QStringList{};
}

// The filter runs in memory over the loaded rows, in the current sort (engagements, descending).
void TestStatisticsState::filter() {
    QFETCH(EntityType, entity);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    Fixture world;
    auto state = makeState(world, user(1, true), entity);
    awaitTask(state->loadData());
    // Counted after the load, to show that setting the filter sends no request. For the same
    // reason the names can be compared without waiting.
    const int requests = world.repositories.service.requestCount();
    state->setFilterText(text);
    QCOMPARE(names(*state), found);
    QCOMPARE(world.repositories.service.requestCount(), requests);
}

void TestStatisticsState::filterTextStaysAcrossAnEntitySwitch() {
    Fixture world;
    auto state = makeState(world, user(1, true));
    awaitTask(state->loadData());
    // One capital letter that occurs in rows of both entities, so the same filter has something to
    // find before and after the switch.
    state->setFilterText(QStringLiteral("U"));
    QCOMPARE(names(*state), QStringList{"Luigi Bianchi"});
    state->setSelectedEntityType(EntityType::vehicle);
    QVERIFY(settled(*state));
    QCOMPARE(state->filterText(), QStringLiteral("U"));
    // Two of the four vehicles contain a "u". The one with two engagements comes before the one
    // with a single engagement, so the sort survives the switch as well.
    QCOMPARE(names(*state), (QStringList{"gru", "Furgone"}));
    // The filter narrows only the visible rows; the loaded ones stay complete.
    QCOMPARE(state->allData().size(), 4);
}

// Columns are given by index: 0 is the name, 1 the engagements, 2 the hours.
void TestStatisticsState::sort_data() {
    QTest::addColumn<EntityType>("entity");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("order");
    const auto v = EntityType::vehicle;
    const auto e = EntityType::employee;
    // Code-unit order: capitals before lower case, a missing name before every name.
    QTest::newRow("vehicle names ascending")
        << v << 0 << true << QStringList{"Veicolo Sconosciuto", "Furgone", "Zeta", "gru"};
    QTest::newRow("vehicle names descending")
        << v << 0 << false << QStringList{"gru", "Zeta", "Furgone", "Veicolo Sconosciuto"};
    // Operators sort by surname, then name; Anna's missing surname is empty text.
    QTest::newRow("operator names ascending") << e << 0 << true << QStringList{"Anna ", "Luigi Bianchi", "Mario Rossi"};
    QTest::newRow("engagements ascending") << e << 1 << true << QStringList{"Anna ", "Mario Rossi", "Luigi Bianchi"};
    QTest::newRow("engagements descending") << e << 1 << false << QStringList{"Luigi Bianchi", "Mario Rossi", "Anna "};
    // 7.25, 7.4 and 7.6 all read 7.5 and still sort by the loaded hours.
    QTest::newRow("hours ascending") << v << 2 << true << QStringList{"Furgone", "Veicolo Sconosciuto", "Zeta", "gru"};
    // The exact reverse of the ascending row: 9.00, 7.60, 7.40, 7.25. Sorting by the rounded text
    // would leave the last three tied and their order open.
    QTest::newRow("hours descending") << v << 2 << false
                                      << QStringList{"gru", "Zeta", "Veicolo Sconosciuto", "Furgone"};
}

void TestStatisticsState::sort() {
    QFETCH(EntityType, entity);
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QStringList, order);
    Fixture world;
    auto state = makeState(world, user(1, true), entity);
    awaitTask(state->loadData());
    // Reorders the rows already loaded, so the names are compared without waiting.
    state->sortData(column, ascending);
    QCOMPARE(names(*state), order);
    QCOMPARE(state->sortColumnIndex(), column);
    QCOMPARE(state->sortAscending(), ascending);
    // A new load comes back in the same sort.
    awaitTask(state->loadData());
    // Guards against a load that puts rows in the service's order or falls back to the default
    // sort.
    QCOMPARE(names(*state), order);
}

// A tap on the current sort column flips its direction, while a tap on another column selects it
// and starts ascending, whatever the direction was before.
void TestStatisticsState::headerTapsToggleTheDirection() {
    Fixture world;
    auto state = makeState(world, user(1, true), EntityType::vehicle);
    awaitTask(state->loadData());
    // A fresh page: engagements, descending.
    QCOMPARE(state->sortColumnIndex(), 1);
    QCOMPARE(state->sortAscending(), false);
    QCOMPARE(names(*state).first(), QStringLiteral("gru"));
    state->onHeaderTapped(1);
    QCOMPARE(state->sortAscending(), true);
    QCOMPARE(names(*state).last(), QStringLiteral("gru"));
    state->onHeaderTapped(1);
    QCOMPARE(state->sortAscending(), false);
    // The direction is descending at this point, so ascending here can only come from the change
    // of column and not from keeping the old value.
    state->onHeaderTapped(2);
    QCOMPARE(state->sortColumnIndex(), 2);
    QCOMPARE(state->sortAscending(), true);
    QCOMPARE(names(*state).first(), QStringLiteral("Furgone"));
    state->onHeaderTapped(0);
    QCOMPARE(state->sortAscending(), true);
    QCOMPARE(names(*state).first(), QStringLiteral("Veicolo Sconosciuto"));
    // The second tap on the name column turns it to descending, which moves the vehicle without a
    // name from the front to the end.
    state->onHeaderTapped(0);
    QCOMPARE(names(*state).last(), QStringLiteral("Veicolo Sconosciuto"));
}

void TestStatisticsState::roundToHalf_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("text");
    // Rounding is to the nearest half, with ties going up: 7.25 is 14.5 halves, taken as 15, which
    // is 7.5.
    QTest::newRow("quarter up") << 7.25 << "7.5";
    // 7.24 is 14.48 halves and goes down to 14, so the text reads 7.0. One decimal is kept even
    // for whole hours.
    QTest::newRow("below the quarter") << 7.24 << "7.0";
    QTest::newRow("three quarters up") << 7.75 << "8.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("whole") << 8.0 << "8.0";
    QTest::newRow("tenths") << 7.6 << "7.5";
}

void TestStatisticsState::roundToHalf() {
    QFETCH(double, hours);
    QFETCH(QString, text);
    QCOMPARE(StatisticsState::roundToHalf(hours), text);
}

// Offline the repository answers the rows an earlier online read cached; a read never made online gives none.
void TestStatisticsState::offlineRowsComeFromTheCache() {
    Fixture world;
    auto state = makeState(world, user(1, true), EntityType::vehicle);
    awaitTask(state->loadData());
    // Kept in the state's order, so the cached rows must match in content and in sequence.
    const QStringList online = shown(*state);
    QCOMPARE(online.size(), 4);
    // From here on the service cannot answer, and the rows of the next load can only come from the
    // cache filled by the first one.
    world.repositories.service.stop();
    awaitTask(state->loadData());
    QCOMPARE(shown(*state), online);
    QVERIFY(!state->errorText());
    // The yearly view was never read while the service ran, so nothing is cached for it. That
    // counts as an empty result and not as an error.
    state->setSelectedViewType(ViewType::yearly);
    QVERIFY(settled(*state));
    QVERIFY(state->filteredData().isEmpty());
    QVERIFY(!state->errorText());
}

void TestStatisticsState::unreadableCacheShowsTheError() {
    Fixture world;
    // A folder where the cache file should be: the cache cannot be opened.
    TempStore dir;
    QDir().mkpath(dir.filePath("cache.db"));
    DatabaseHelper broken(dir.filePath("cache.db"));
    // The repository must not get an answer from the service, or the broken cache would not decide
    // the outcome.
    world.repositories.goOffline();
    // A context of its own, made from the fixture's services with the broken database in place of
    // the working one. It is declared after the database, so it is destroyed before it.
    AppContext brokenContext(world.services(broken));
    StatisticsState state(brokenContext, user(1, true), std::nullopt, std::nullopt);
    awaitTask(state.loadData());
    QVERIFY(state.errorText());
    QVERIFY2(state.errorText()->startsWith(QStringLiteral("Errore nel caricamento delle statistiche: ")),
             qPrintable(*state.errorText()));
    // A failed load has to end the loading as well, or the page would stay busy behind its error.
    QVERIFY(!state.isLoading());
    QVERIFY(state.filteredData().isEmpty());
}

// The answer of a stalled load that a newer choice overtook must not replace the newer rows.
void TestStatisticsState::overtakenLoadIsDropped() {
    Fixture world;
    // The timeout has to be longer than the stall. Otherwise the first load would end in a timeout
    // and no late answer would ever arrive.
    world.repositories.prefs.setInt("api_timeout_seconds", 10);
    world.repositories.service.faults().stall(QStringLiteral("VSTAT_EMPL_ENG_TOTALI"), 700);
    auto state = makeState(world, user(1, true));
    // Deliberately not awaited yet: the task is kept, so that the next choice overtakes it while
    // its request is still stalled.
    auto first = state->loadData();
    state->setSelectedEntityType(EntityType::vehicle);
    // The state counts as settled once the newer load is done, even though the older answer may
    // still be outstanding.
    QVERIFY(settled(*state));
    QCOMPARE(state->filteredData().size(), 4);
    // Only now has the late answer surely been handled. Without this wait the checks below could
    // pass before it had a chance to do damage.
    awaitTask(std::move(first));
    QCOMPARE(state->selectedEntityType(), EntityType::vehicle);
    QCOMPARE(names(*state).first(), QStringLiteral("gru"));
    // Four vehicles, where the late operator answer would have left three rows.
    QCOMPARE(state->filteredData().size(), 4);
    QVERIFY(!state->isLoading());
}

// The state needs a running event loop for its loads, which the application object made here
// provides to the tests.
QTEST_MAIN(TestStatisticsState)
#include "tst_statistics_state.moc"
