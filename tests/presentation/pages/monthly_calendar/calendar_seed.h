/*
 * Builds the JSON rows that the calendar's page tests hand to their PageTestContext, grouped in
 * arrays by table name. company() assembles the whole set; employee, engagement and the two
 * functions taken over from SeedRows let a test push further rows into the same arrays. Links join
 * rows by id, the engagement first and then the operator or the vehicle, so an added link has to
 * match the ids of those rows.
 */
#pragma once

#include "support/seed_rows.h"

#include <nlohmann/json.hpp>

#include <string>

// The world of the monthly calendar's page tests: company 5 with an administrator, four active operators (one without
// links) and an inactive one, two vehicles and two engagements on Monday 16 and Tuesday 17 March 2026.
namespace CalendarSeed {
using Json = nlohmann::ordered_json;

inline Json employee(int id, int company, const char* name, const char* surname, int active, int admin,
                     const char* imageExtension = "") {
    return SeedRows::employee(id, company, name, surname, active, admin, imageExtension);
}

using SeedRows::link;
using SeedRows::vehicle;

// The colour is text: "&h00FF0000" is expected on the chip as opaque red, 0xFFFF0000. Place, note
// and the deleted mark are the same for every engagement built here.
inline Json engagement(int id, int company, const char* title, const char* start, const char* end, const char* color,
                       const char* phone, const char* maps) {
    return {{"EN01_ID", id},
            {"EN01_ID_CM01", company},
            {"EN01_TITLE", title},
            {"EN01_DATE_INI", start},
            {"EN01_DATE_END", end},
            {"EN01_DEST_NAME", "Cantiere Nord"},
            {"EN01_DEST_PHONE", phone},
            {"EN01_MAPS", maps},
            {"EN01_NOTE", "Portare le chiavi"},
            {"EN01_ISDELETED", 0},
            {"EN01_COLOR_ENG", color}};
}

// Engagement 100 has three operator links, 2, 4 and 6, but 4 is inactive, so tests expect two
// names. Bruno is linked to 100 and not to 101. The result is a new object, which a test may
// extend freely.
inline Json company(const char* maps = "https://maps.example.com/?q=nord") {
    return {
        {"EM01", Json::array({employee(1, 5, "Anna", "Admin", 1, 1), employee(2, 5, "Bruno", "Rossi", 1, 0),
                              employee(3, 5, "Carla", "Verdi", 1, 0, "png"), employee(4, 5, "Dario", "Inattivo", 0, 0),
                              employee(6, 5, "Elena", "Neri", 1, 0), employee(7, 5, "Franco", "Bianchi", 1, 0)})},
        {"VE01", Json::array({vehicle(20, 5, "Furgone"), vehicle(21, 5, "Gru")})},
        {"EN01", Json::array({engagement(100, 5, "Intervento A", "2026-03-16T09:00:00.000", "2026-03-16T11:00:00.000",
                                         "&h00FF0000", "+39 02 1234", maps),
                              engagement(101, 5, "Intervento B", "2026-03-17T14:00:00.000", "2026-03-17T15:00:00.000",
                                         "&h00FFFF00", "", maps)})},
        {"LK01", Json::array({link("LK01", 1, 5, 100, 2), link("LK01", 2, 5, 100, 4), link("LK01", 3, 5, 100, 6),
                              link("LK01", 4, 5, 101, 3)})},
        {"LK02", Json::array({link("LK02", 1, 5, 100, 20)})},
        {"CM03",
         Json::array(
             {{{"CM03_ID", 1}, {"CM03_ID_CM01", 5}, {"CM03_NAME", "Patrono"}, {"CM03_DAY", 19}, {"CM03_MONTH", 3}}})}};
}
} // namespace CalendarSeed
