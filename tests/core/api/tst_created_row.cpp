/*
 * Checks which answers to a create request are accepted as the created row, and which answers to
 * an upload as a stored picture. The row cases start from one sent body and one stored row, and
 * most change a single column of the stored row, so that a failing case points at one rule. Each
 * data function fills the table for the test function of the same name, which makes one call to
 * CreatedRow and compares its verdict.
 */
#include "core/api/created_row.h"

#include <QTest>

using Json = nlohmann::ordered_json;

// Needed to pass JSON values through addColumn and QFETCH, which find the type by its metatype.
Q_DECLARE_METATYPE(Json)

// Which answers of a create are its row. What a service may rewrite in the row it stores does not make the answer
// another row (the stand-in service's own rewrites are proven by the creates over it); a body that lacks the
// table's id, or holds other values than were sent, is not the row.
class TestCreatedRow : public QObject {
    Q_OBJECT
private slots:
    void rowOfTheTable_data() {
        QTest::addColumn<QString>("resource");
        QTest::addColumn<Json>("sent");
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("isRow");

        // The body as a client sends it. It holds values that may come back changed or not at all:
        // a phone number with separators, a password, an empty date and a change date.
        const Json sent = {{"EM01_ID_CM01", 1},
                           {"EM01_SURNAME", "Verdi"},
                           {"EM01_MOBILE_PHONE", "333 123-4567"},
                           {"EM01_PASSWORD", "segreta"},
                           {"EM01_ISACTIVE", 1},
                           {"EM01_POSITION", 10},
                           {"EM01_DATE_NEXT_LICENSE", "2026-03-16T08:00:00.000"},
                           {"EM01_DATE_LAST_MEDICAL", ""},
                           {"EM01_CHANGE_DATE", "2026-01-01T00:00:00.000"}};
        // The accepted answer, which differs from the sent body in several ways: the phone number
        // lost its space and hyphen, the password is absent, the position is 10.0 instead of 10,
        // the empty date is null, the change date is newer, and columns such as the id were added.
        const Json stored = {{"EM01_ID", 12},
                             {"EM01_ID_CM01", 1},
                             {"EM01_MOBILE_PHONE", "3331234567"},
                             {"EM01_ISACTIVE", 1},
                             {"EM01_ISADMIN", 0},
                             {"EM01_SURNAME", "Verdi"},
                             {"EM01_CREATION_DATE", "2026-03-16T09:12:00.123"},
                             {"EM01_CHANGE_DATE", "2026-03-16T09:12:00.123"},
                             {"EM01_GUID", "0c3e"},
                             {"EM01_POSITION", 10.0},
                             {"EM01_DATE_NEXT_LICENSE", "2026-03-16T08:00:00.000"},
                             {"EM01_DATE_LAST_MEDICAL", nullptr}};
        // Works on a copy of the stored row, so that no case sees another's change. A column that
        // is not there yet would be added.
        const auto with = [&stored](const char* column, const Json& value) {
            Json row = stored;
            row[column] = value;
            return row;
        };
        const auto without = [&stored](const char* column) {
            Json row = stored;
            row.erase(column);
            return row;
        };
        const QString employees = QStringLiteral("EM01_EMPLOYEES");
        QTest::newRow("the row as stored") << employees << sent << stored << true;
        // A missing column is no contradiction; only the id has to be present, as the case without
        // it shows further down.
        QTest::newRow("a sent column left out") << employees << sent << without("EM01_SURNAME") << true;
        QTest::newRow("a flag as true") << employees << sent << with("EM01_ISACTIVE", true) << true;
        QTest::newRow("a flag sent as true")
            << employees << Json{{"EM01_ISACTIVE", true}} << with("EM01_ISACTIVE", 1) << true;
        // Both texts name 08:00:00 on 16 March 2026. The separator and the milliseconds differ, so
        // a plain text comparison would refuse this answer.
        QTest::newRow("a date in another form of the instant")
            << employees << sent << with("EM01_DATE_NEXT_LICENSE", "2026-03-16 08:00:00") << true;
        QTest::newRow("another date") << employees << sent << with("EM01_DATE_NEXT_LICENSE", "2026-03-17T08:00:00.000")
                                      << false;
        // The date was sent as an empty text. The stored row answers it with null and this one
        // with an empty text, and both must pass.
        QTest::newRow("an emptied date kept as an empty text")
            << employees << sent << with("EM01_DATE_LAST_MEDICAL", "") << true;
        QTest::newRow("another text") << employees << sent << with("EM01_SURNAME", "Rossi") << false;
        // Reformatting is tolerated but other digits are not: 333 123-4567 matches 3331234567 in
        // the stored row, yet not 3339999999.
        QTest::newRow("another phone number") << employees << sent << with("EM01_MOBILE_PHONE", "3339999999") << false;
        QTest::newRow("another company") << employees << sent << with("EM01_ID_CM01", 2) << false;
        QTest::newRow("another flag") << employees << sent << with("EM01_ISACTIVE", 0) << false;
        QTest::newRow("another position") << employees << sent << with("EM01_POSITION", 20.5) << false;
        // An ordinary number may come back as text if it reads as the same value: "1" matches 1,
        // while "uno" in the next case does not.
        QTest::newRow("a number as a text") << employees << sent << with("EM01_ID_CM01", "1") << true;
        QTest::newRow("a text where a number was sent") << employees << sent << with("EM01_ID_CM01", "uno") << false;
        QTest::newRow("without the id") << employees << sent << without("EM01_ID") << false;
        // The id is held to a stricter rule than other columns. It must be a positive whole number
        // given as a JSON number, so 0, -4, "12" and 12.5 are all refused.
        QTest::newRow("id 0") << employees << sent << with("EM01_ID", 0) << false;
        QTest::newRow("a negative id") << employees << sent << with("EM01_ID", -4) << false;
        QTest::newRow("the id as a text") << employees << sent << with("EM01_ID", "12") << false;
        QTest::newRow("the id with a fraction") << employees << sent << with("EM01_ID", 12.5) << false;
        // When the body names its own id, the answer must carry that same id: 12 matches 12 and 13
        // does not. An id of 0 counts as none given, so any valid new id will do.
        QTest::newRow("the id given, answered") << employees << Json{{"EM01_ID", 12}} << stored << true;
        QTest::newRow("the id given, another answered") << employees << Json{{"EM01_ID", 13}} << stored << false;
        QTest::newRow("id 0 given asks for a new one") << employees << Json{{"EM01_ID", 0}} << stored << true;
        QTest::newRow("another table's row")
            << employees << sent << Json{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti"}} << false;
        // The answer must be the row object itself. A list is refused even if its single element
        // would pass.
        QTest::newRow("a list holding the row") << employees << sent << Json::array({stored}) << false;
        QTest::newRow("a number") << employees << sent << Json(12) << false;
        // The resource name contains several table prefixes, and the id that counts is that of the
        // first one, LK03_ID.
        QTest::newRow("a link table")
            << "LK03_LINKS_EM01_CM02" << Json{{"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 10}, {"LK03_ID_CM02", 3}}
            << Json{{"LK03_ID", 4}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 10}, {"LK03_ID_CM02", 3}} << true;
        QTest::newRow("a link to another calendar")
            << "LK03_LINKS_EM01_CM02" << Json{{"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 10}, {"LK03_ID_CM02", 3}}
            << Json{{"LK03_ID", 4}, {"LK03_ID_CM01", 1}, {"LK03_ID_EM01", 10}, {"LK03_ID_CM02", 5}} << false;
    }
    void rowOfTheTable() {
        QFETCH(QString, resource);
        QFETCH(Json, sent);
        QFETCH(Json, answer);
        QFETCH(bool, isRow);
        QCOMPARE(CreatedRow::isRowOf(answer, resource, sent), isRow);
    }

    // A picture's answer is judged by filePath alone, which must be a non-empty text in a
    // top-level object.
    void storedPicture_data() {
        QTest::addColumn<Json>("answer");
        QTest::addColumn<bool>("isRow");
        QTest::newRow("its path") << Json{{"filePath", "/images/employees/10.jpg"}} << true;
        QTest::newRow("an empty path") << Json{{"filePath", ""}} << false;
        QTest::newRow("no path") << Json{{"result", "ok"}} << false;
        QTest::newRow("a path that is no text") << Json{{"filePath", 10}} << false;
        QTest::newRow("a list") << Json::array({Json{{"filePath", "/images/employees/10.jpg"}}}) << false;
    }
    void storedPicture() {
        QFETCH(Json, answer);
        QFETCH(bool, isRow);
        QCOMPARE(CreatedRow::isStoredPicture(answer), isRow);
    }
};

QTEST_GUILESS_MAIN(TestCreatedRow)
#include "tst_created_row.moc"
