/*
 * Supplies the data, the pinned time and the starting objects that the board tests share. Small
 * builders return one JSON row each, keyed by column name, and seed() groups such rows by table
 * for the page context's service. From there a test takes one of two ways: World builds a
 * BoardState directly, with no page, while showBoard opens a real page on a context the caller has
 * made. Only World moves the clock to now(); showBoard leaves it as the context has it.
 */
#pragma once

#include "core/providers/theme_provider.h"
#include "core/utils/clock.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/pages/boards/planning_board_page.h"
#include "support/await_task.h"
#include "support/page_test_context.h"
#include "support/repository_fixture.h"
#include "support/wait_until.h"

#include <QTest>

#include <functional>
#include <memory>

// A board's world for the tests: the page context over the stand-in service seeded with one company (1), its
// vehicles, operators, engagements and links, its clock moved to Wednesday 5 March 2025 at 10:00, and the state of
// the board of the kind asked for, for user 7 of company 1.
namespace BoardFixture {

using Json = nlohmann::ordered_json;

// The seeded days and World's clock both come from here, so "today" in the rows stays the board's
// today.
inline QDateTime now() {
    return QDateTime(QDate(2025, 3, 5), QTime(10, 0));
}

// Local time without an offset: 5 March 2025 at 8 gives "2025-03-05T08:00:00.000". Keep hours
// within 0 to 23, since Qt turns an invalid time into midnight of the same day.
inline std::string stamp(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute)).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
}

// The calendar is a Json value, so a null can be passed as well as a number. A test that needs an
// unset column erases its key from the returned row.
inline Json vehicle(int id, Json mainCalendar, int active, double position) {
    return Json{{"VE01_ID", id},       {"VE01_ID_CM01", 1},           {"VE01_NAME", "Furgone " + std::to_string(id)},
                {"VE01_ISDELETED", 0}, {"VE01_ISACTIVE", active},     {"VE01_POSITION", position},
                {"VE01_IMG_EXT", ""},  {"VE01_ID_CM02", mainCalendar}};
}

inline Json employee(int id, const char* name, const char* surname, int active, double position) {
    return Json{{"EM01_ID", id},
                {"EM01_ID_CM01", 1},
                {"EM01_NAME", name},
                {"EM01_SURNAME", surname},
                {"EM01_ISDELETED", 0},
                {"EM01_ISACTIVE", active},
                {"EM01_HIDDEN", 0},
                {"EM01_ISADMIN", 0},
                {"EM01_POSITION", position},
                {"EM01_ID_CM02", 0},
                {"EM01_MOBILE_PHONE", "333000" + std::to_string(id)}};
}

// endDays is added to the start day, so it is one less than the days covered: 2 with hours 8 and 9
// runs from 08:00 to 09:00 two days later, over three days. The row names no vehicle or operator;
// separate link rows do that.
inline Json engagementRow(int id, const QDate& day, int startHour, int endHour, const char* title,
                          const char* color = "&h001E88E5", int endDays = 0, const char* note = nullptr) {
    Json row{{"EN01_ID", id},
             {"EN01_ID_CM01", 1},
             {"EN01_TITLE", title},
             {"EN01_DATE_INI", stamp(day, startHour)},
             {"EN01_DATE_END", stamp(day.addDays(endDays), endHour)},
             {"EN01_DEST_NAME", "Cliente " + std::to_string(id)},
             {"EN01_ISDELETED", 0},
             {"EN01_COLOR_ENG", color},
             {"EN01_ID_DUPLICA", 0}};
    // Without a note the key is left out altogether, not written as empty text.
    if (note)
        row["EN01_NOTE"] = note;
    return row;
}

// Vehicles 1 and 3 are in "Default", 2 in calendar 4 (by link), 3 inactive; operators 11 and 12.
inline Json seed() {
    const QDate today = now().date();
    // A table with a single row keeps an extra pair of braces, which makes it an array of one
    // object; without them the row itself would become the table's value.
    return Json{
        {"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}, {"CM01_ISDELETED", 0}}}},
        {"CM02",
         {{{"CM02_ID", 4}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}},
          {{"CM02_ID", 9}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Vuoto"}}}},
        {"CM03",
         {{{"CM03_ID", 1}, {"CM03_ID_CM01", 1}, {"CM03_NAME", "Natale"}, {"CM03_DAY", 25}, {"CM03_MONTH", 12}}}},
        {"VE01", {vehicle(1, 0, 1, 1), vehicle(2, 4, 1, 2), vehicle(3, 0, 0, 3)}},
        {"LK04", {{{"LK04_ID", 1}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 2}, {"LK04_ID_CM02", 4}}}},
        {"EM01", {employee(11, "Mario", "Rossi", 1, 1), employee(12, "Luca", "Bianchi", 0, 2)}},
        {"EN01",
         {engagementRow(100, today, 8, 10, "Trasloco"), engagementRow(101, today, 14, 16, "Consegna", "#FFEB3B"),
          engagementRow(102, today.addDays(1), 8, 9, "Tre giorni", "&h00E53935", 2,
                        "Portare il carrello grande e i documenti di trasporto firmati"),
          engagementRow(103, today.addDays(70), 8, 9, "Lontano"), engagementRow(104, today, 18, 19, "Grigio", "#ABC")}},
        {"LK02",
         {linkRow("LK02", 1, 1, 100, 1), linkRow("LK02", 2, 1, 101, 1), linkRow("LK02", 3, 1, 102, 2),
          linkRow("LK02", 4, 1, 103, 1), linkRow("LK02", 5, 1, 104, 1)}},
        {"LK01", {linkRow("LK01", 1, 1, 100, 11), linkRow("LK01", 2, 1, 102, 12), linkRow("LK01", 3, 1, 104, 11)}},
    };
}

struct World {
    explicit World(BoardKind kind, const Json& data = seed()) : fixture(data), theme(fixture.theme) {
        // The clock and the user are set before the state is built, so it never starts from
        // another day or an empty user.
        fixture.clock->set(now());
        user.id = 7;
        user.companyId = 1;
        state = std::make_unique<BoardState>(kind, *fixture.context, user);
    }
    ~World() { state.reset(); }

    // Waits until the condition holds (or fails the test after the time).
    static bool waitFor(const std::function<bool()>& condition, int ms = 30000) { return waitUntil(condition, ms); }
    // Looks only at the two flags, so it cannot tell a finished load from one not yet begun.
    bool loaded() {
        return waitFor([this] { return !state->isFetching() && !state->isLoading(); });
    }
    void goOffline() { fixture.connectivity.service().setLogicalOffline(true); }

    // Must stay declared before theme, which is bound to a member of it during construction.
    PageTestContext fixture;
    ThemeProvider& theme;
    Employee user;
    std::unique_ptr<BoardState> state;
};

// The user the board pages are opened for: operator 7 of company 1.
inline Employee boardUser() {
    // Id 7 is not among the seeded operators, so this user has no row of their own on the board.
    Employee e;
    e.id = 7;
    e.companyId = 1;
    e.name = QStringLiteral("Anna");
    return e;
}

// The board page alone on the stack, once its first load has ended; none when the factory made another page.
inline PlanningBoardPage* showBoard(PageTestContext& t, bool vehicle) {
    Page* page = vehicle ? PageFactory::vehicleCalendarPage(*t.context, boardUser())
                         : PageFactory::employeeCalendarPage(*t.context, boardUser());
    t.show(page);
    auto* board = qobject_cast<PlanningBoardPage*>(page);
    if (board)
        World::waitFor([board] { return !board->state()->isLoading() && !board->state()->isFetching(); });
    return board;
}

} // namespace BoardFixture
