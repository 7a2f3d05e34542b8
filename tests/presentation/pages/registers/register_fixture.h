/*
 * Builds the stored rows and the logged-in user that the register page tests start from. The row
 * helpers return one JSON object per record, baseSeed() gathers them into arrays under short table
 * names, and a test may change the returned value before it hands it to PageTestContext. user()
 * gives an Employee with the name, phone and rights of seeded employee 1 or 2, so that the page's
 * user and the service's data agree. setText() is the shared way to replace what a field holds.
 */
#pragma once

#include "data/models/employee.h"
#include "support/page_test_context.h"
#include "support/wait_for_dialog.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <nlohmann/json.hpp>

// Rows and helpers shared by the register page tests.
namespace RegisterFixture {
using Json = nlohmann::ordered_json;

// position is a Json value, so a caller can pass a number or a null. The serial is derived from
// the id: id 3 gives "SN3".
inline Json vehicleRow(int id, Json position, const std::string& name, const std::string& plate) {
    return Json{{"VE01_ID", id},
                {"VE01_ID_CM01", 1},
                {"VE01_NAME", name},
                {"VE01_PLATE", plate},
                {"VE01_SERIAL", "SN" + std::to_string(id)},
                {"VE01_ISDELETED", 0},
                {"VE01_ISACTIVE", 1},
                {"VE01_POSITION", position},
                {"VE01_IMG_EXT", ""},
                {"VE01_ID_CM02", 0},
                {"VE01_TYPE", "Furgone"},
                {"VE01_DATE_NEXT_REV", "2026-06-30T00:00:00.000"},
                {"VE01_ALERT_DAYS_BEF_REV", 30},
                {"VE01_CREATION_DATE", "2025-01-10T08:00:00.000"},
                {"VE01_CHANGE_DATE", "2025-02-11T09:15:00.000"}};
}

// Position and creator flag follow from the id: id 2 gets position 20.0, and id 1 alone is marked
// as the company's creator.
inline Json employeeRow(int id, const std::string& name, const std::string& surname, const std::string& phone,
                        int admin, int active = 1, int deleted = 0) {
    return Json{{"EM01_ID", id},
                {"EM01_ID_CM01", 1},
                {"EM01_NAME", name},
                {"EM01_SURNAME", surname},
                {"EM01_MOBILE_PHONE", phone},
                {"EM01_ISADMIN", admin},
                {"EM01_ISACTIVE", active},
                {"EM01_ISDELETED", deleted},
                {"EM01_HIDDEN", 0},
                {"EM01_POSITION", 10.0 * id},
                {"EM01_IMG_EXT", ""},
                {"EM01_ID_CM02", 0},
                {"EM01_COMPANY_CREATOR", id == 1 ? 1 : 0}};
}

// The drive columns describe a connected company; a test that needs another state overwrites them
// in the returned row.
inline Json companyRow(int storage = 1) {
    return Json{{"CM01_ID", 1},
                {"CM01_COMPANY_NAME", "Trasporti Rossi"},
                {"CM01_ADDRESS", "Via Roma 1"},
                {"CM01_CITY", "Milano"},
                {"CM01_ZIPCODE", "20100"},
                {"CM01_PHONE1", "02 123456"},
                {"CM01_EMAIL1", "info@rossi.it"},
                {"CM01_ISDELETED", 0},
                {"CM01_IMG_EXT", ""},
                {"CM01_STORAGE_SERVICE", storage},
                {"CM01_GOOGLEDRIVE_ACTIVE", 1},
                {"CM01_GOOGLEDRIVE_TOKEN", "refresh-token-1"},
                {"CM01_GOOGLEDRIVE_ID", "folder-1"},
                {"CM01_CREATION_DATE", "2024-05-02T10:00:00.000"}};
}

// Order matters: tests reach a stored row by its index, so further employees go after id 3.
inline Json baseSeed() {
    return Json{
        {"CM01", Json::array({companyRow()})},
        {"CM02", Json::array({Json{{"CM02_ID", 5}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}},
                              Json{{"CM02_ID", 7}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}})},
        {"VE01",
         Json::array({vehicleRow(1, 10.0, "Iveco Daily", "AB123CD"), vehicleRow(2, 20.0, "Fiat Ducato", "EF456GH"),
                      vehicleRow(3, 30.0, "Gru Liebherr", "IL789MN")})},
        {"LK04", Json::array({Json{{"LK04_ID", 1}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 1}, {"LK04_ID_CM02", 5}},
                              Json{{"LK04_ID", 2}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 1}, {"LK04_ID_CM02", 7}}})},
        {"EM01", Json::array({employeeRow(1, "Mario", "Rossi", "333 1234567", 1),
                              employeeRow(2, "Luca", "Bianchi", "(333) 765-4321", 0),
                              employeeRow(3, "Anna", "Verdi", "340 1112223", 0)})}};
}

// The id does not pick the name: user(true, 4) is still Mario Rossi, with id 4.
inline Employee user(bool admin, int id = 1) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    e.name = admin ? QStringLiteral("Mario") : QStringLiteral("Luca");
    e.surname = admin ? QStringLiteral("Rossi") : QStringLiteral("Bianchi");
    e.mobilePhone = admin ? QStringLiteral("333 1234567") : QStringLiteral("(333) 765-4321");
    e.isAdmin = admin;
    e.isActive = true;
    return e;
}

// Typed as key events, so the edit reports textEdited as it does for a user; an empty text leaves
// the field cleared.
inline void setText(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    edit->clear();
    if (!text.isEmpty())
        QTest::keyClicks(edit, text);
}
} // namespace RegisterFixture
