#pragma once

#include "data/models/employee.h"
#include "support/seed_rows.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The world of the editor's tests: company 5 with an administrator and three operators (one inactive), two vehicles,
// a one-day engagement 100 on Monday 16 March 2026 (operator 2 linked twice, vehicle 20), a multi-day one 101 and
// a series of three (110 master, 111 and 112 copies).
namespace EditorSeed {
using Json = nlohmann::ordered_json;

// The user who opens the editor: operator 1 of company 5, an administrator or not (or with the flag unset).
inline Employee user(std::optional<bool> admin) {
    Employee e;
    e.id = 1;
    e.companyId = 5;
    e.isAdmin = admin;
    e.isActive = true;
    e.name = QStringLiteral("Anna");
    e.surname = QStringLiteral("Admin");
    return e;
}

inline Json employee(int id, const char* name, const char* surname, int active, int admin) {
    return SeedRows::employee(id, 5, name, surname, active, admin);
}

inline Json vehicle(int id, const char* name) {
    return SeedRows::vehicle(id, 5, name);
}

inline Json engagement(int id, const char* title, const char* start, const char* end, Json color, int series = 0) {
    Json e = {{"EN01_ID", id},
              {"EN01_ID_CM01", 5},
              {"EN01_TITLE", title},
              {"EN01_DATE_INI", start},
              {"EN01_DATE_END", end},
              {"EN01_DEST_NAME", "Cantiere Nord"},
              {"EN01_DEST_PHONE", "+39 02 1234"},
              {"EN01_MAPS", "https://maps.example.com/?q=nord"},
              {"EN01_NOTE", "Portare le chiavi"},
              {"EN01_ISDELETED", 0},
              {"EN01_ID_DUPLICA", series}};
    if (!color.is_null())
        e["EN01_COLOR_ENG"] = color;
    return e;
}

inline Json link(const char* table, int id, int engagement, int resource) {
    return SeedRows::link(table, id, 5, engagement, resource);
}

inline Json company(int storage = 1, Json token = Json()) {
    Json c = {{"CM01_ID", 5},
              {"CM01_COMPANY_NAME", "Trasporti Rossi"},
              {"CM01_ISDELETED", 0},
              {"CM01_STORAGE_SERVICE", storage}};
    if (!token.is_null())
        c["CM01_GOOGLEDRIVE_TOKEN"] = token;
    return c;
}

// One more engagement, booked as link `link` of `table` to `resource` (LK01 an operator, LK02 a vehicle).
struct Booking {
    int id;
    const char* title;
    const char* start;
    const char* end;
    const char* table;
    int link;
    int resource;
    const char* color = "&h00000000";
};

// The tables and views the pages read this world through.
inline QStringList readResources() {
    return {"CM01_COMPANY",
            "CM02_CALENDARS",
            "CM03_HOLIDAYS",
            "CM04_ENGAGEMENT_TYPES",
            "EM01_EMPLOYEES",
            "EN01_ENGAGEMENTS",
            "CM05_DOCUMENTS",
            "EM02_DOCUMENTS",
            "VE02_DOCUMENTS",
            "EN02_DOCUMENTS",
            "LK01_LINKS_EN01_EM01",
            "LK02_LINKS_EN01_VE01",
            "LK03_LINKS_EM01_CM02",
            "LK04_LINKS_VE01_CM02",
            "VE01_VEHICLES",
            "VIEW_LOGIN_DETAILS",
            "VIEW_TOTAL_COUNTS",
            "VIEW_UPCOMING_ENGAGEMENTS",
            "VIEW_EXPIRING_LICENSES",
            "VIEW_EXPIRING_MEDICAL_VISITS",
            "VIEW_EXPIRING_REVISIONS",
            "VIEW_EXPIRING_ISPESL",
            "VIEW_EXPIRING_BOLLO",
            "VIEW_EXPIRING_INSURANCE",
            "VSTAT_EMPL_ENG_TOTALI",
            "VSTAT_EMPL_ENG_ANNO",
            "VSTAT_EMPL_ENG_ANNO_MESE",
            "VSTAT_VEHIC_ENG_TOTALI",
            "VSTAT_VEHIC_ENG_ANNO",
            "VSTAT_VEHIC_ENG_ANNO_MESE"};
}

inline Json world(Json companyRow = company()) {
    return {{"CM01", Json::array({companyRow})},
            {"EM01", Json::array({employee(1, "Anna", "Admin", 1, 1), employee(2, "Bruno", "Rossi", 1, 0),
                                  employee(3, "Carla", "Verdi", 1, 0), employee(4, "Dario", "Inattivo", 0, 0)})},
            {"VE01", Json::array({vehicle(20, "Furgone"), vehicle(21, "Gru")})},
            {"EN01",
             Json::array(
                 {engagement(100, "Consegna", "2026-03-16T09:00:00.000", "2026-03-16T11:00:00.000", "&h00FF5733"),
                  engagement(101, "Trasferta", "2026-03-18T08:00:00.000", "2026-03-19T17:00:00.000", Json()),
                  engagement(110, "Serie", "2026-03-23T10:00:00.000", "2026-03-23T12:00:00.000", "&h00112233", 110),
                  engagement(111, "Serie", "2026-03-24T10:00:00.000", "2026-03-24T12:00:00.000", "&h00112233", 110),
                  engagement(112, "Serie", "2026-03-25T10:00:00.000", "2026-03-25T12:00:00.000", "&h00112233", 110)})},
            {"LK01", Json::array({link("LK01", 1, 100, 2), link("LK01", 2, 100, 2), link("LK01", 3, 101, 3),
                                  link("LK01", 4, 110, 2), link("LK01", 5, 111, 2), link("LK01", 6, 112, 2)})},
            {"LK02", Json::array({link("LK02", 1, 100, 20)})}};
}

// The world with a booking more, which a test's change may clash with.
inline Json worldWith(const Booking& booking) {
    Json seed = world();
    seed["EN01"].push_back(engagement(booking.id, booking.title, booking.start, booking.end, booking.color));
    seed[booking.table].push_back(link(booking.table, booking.link, booking.id, booking.resource));
    return seed;
}
} // namespace EditorSeed
