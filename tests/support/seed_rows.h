#pragma once

#include <nlohmann/json.hpp>

#include <string>

// Rows of the stand-in service's tables that several seeds share.
namespace SeedRows {
using Json = nlohmann::ordered_json;

// An operator placed by id, on no calendar, with a phone of its own; imageExtension: the picture's, when one is given.
inline Json employee(int id, int company, const char* name, const char* surname, int active, int admin,
                     const char* imageExtension = nullptr) {
    Json row = {{"EM01_ID", id},
                {"EM01_ID_CM01", company},
                {"EM01_MOBILE_PHONE", "33300" + std::to_string(id)},
                {"EM01_ISACTIVE", active},
                {"EM01_ISADMIN", admin},
                {"EM01_NAME", name},
                {"EM01_SURNAME", surname},
                {"EM01_HIDDEN", 0},
                {"EM01_ISDELETED", 0},
                {"EM01_POSITION", double(id)}};
    if (imageExtension)
        row["EM01_IMG_EXT"] = imageExtension;
    row["EM01_ID_CM02"] = 0;
    return row;
}

// An active vehicle placed by id, on no calendar.
inline Json vehicle(int id, int company, const char* name) {
    return {{"VE01_ID", id},       {"VE01_ID_CM01", company},     {"VE01_NAME", name}, {"VE01_ISACTIVE", 1},
            {"VE01_ISDELETED", 0}, {"VE01_POSITION", double(id)}, {"VE01_ID_CM02", 0}};
}

// A booking of an engagement: table LK01 to an operator, LK02 to a vehicle.
inline Json link(const char* table, int id, int company, int engagement, int resource) {
    const std::string p = table;
    return {{p + "_ID", id},
            {p + "_ID_CM01", company},
            {p + "_ID_EN01", engagement},
            {p + (p == "LK01" ? "_ID_EM01" : "_ID_VE01"), resource},
            {p + "_ISDELETED", 0}};
}
} // namespace SeedRows
