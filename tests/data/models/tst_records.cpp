/*
 * Checks how the data records map to and from JSON and how their copyWith methods behave. The
 * layouts table lists each record's keys and kinds; fieldsOf parses it, rowOf builds a sample row
 * from it, and roundTrip sends that row through the record's fromJson and toJson. The mapping test
 * runs this chain once per table entry, then spoils one key at a time and expects a
 * FormatException. The copyWith tests start from the same sample rows and mostly compare through
 * changedKeys, so a field changed by accident shows up too. Login details, calendar equality and
 * records placed straight into a JSON body have tests of their own.
 */
#include "data/models/app_version.h"
#include "data/models/calendar.h"
#include "data/models/company.h"
#include "data/models/document_record.h"
#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/engagement_type.h"
#include "data/models/format_exception.h"
#include "data/models/holiday.h"
#include "data/models/link_engagement_employee.h"
#include "data/models/link_engagement_vehicle.h"
#include "data/models/login_details.h"
#include "data/models/stat_rows.h"
#include "data/models/vehicle.h"

#include <QSet>
#include <QTest>

using RecordJson::Json;

namespace {

// Each record's keys in the order its writer must give them, with the kind of each:
// I required integer, T required text, i optional integer, r optional real, t optional text, f flag, d date-time.
const QMap<QString, QString> layouts{
    {"Company",
     "CM01_ID:I CM01_ALIAS:t CM01_COMPANY_NAME:t CM01_COMPANY_EXT:t CM01_ADDRESS:t CM01_ADDRESS_EXT:t CM01_ZIPCODE:t "
     "CM01_CITY:t CM01_COUNTRY:t CM01_COUNTRY_ISO:t CM01_PROVINCE:t CM01_PROVINCE_CODE:t CM01_VAT:t CM01_SURNAME:t "
     "CM01_NAME:t CM01_TAXCODE:t CM01_PHONE1:t CM01_PHONE2:t CM01_MOBILE1:t CM01_MOBILE2:t CM01_FAX1:t CM01_EMAIL1:t "
     "CM01_EMAIL2:t CM01_EMAIL_INVOICE:t CM01_EMAIL_PEC:t CM01_SDI:t CM01_GOOGLEDRIVE_ID:t CM01_GOOGLEDRIVE_TOKEN:t "
     "CM01_GOOGLEDRIVE_ACTIVE:f CM01_CREATION_DATE:d CM01_CHANGE_DATE:d CM01_GUID:t CM01_ISDELETED:f CM01_IMG_EXT:t "
     "CM01_STORAGE_SERVICE:i"},
    {"Employee",
     "EM01_ID:I EM01_ID_CM01:I EM01_MOBILE_PHONE:t EM01_PASSWORD:t EM01_ISACTIVE:f EM01_ISADMIN:f EM01_SURNAME:t "
     "EM01_NAME:t EM01_EMAIL:t EM01_TAXCODE:t EM01_ADDRESS:t EM01_ZIPCODE:t EM01_CITY:t EM01_PROVINCE:t "
     "EM01_COUNTRY:t EM01_HIDDEN:f EM01_CREATION_DATE:d EM01_CHANGE_DATE:d EM01_GUID:t EM01_ISDELETED:f "
     "EM01_POSITION:r EM01_IMG_EXT:t EM01_ID_CM02:i EM01_COMPANY_CREATOR:f EM01_LAST_OS:t EM01_LAST_APP_VERSION:t "
     "EM01_LAST_LOGIN_DATE:d EM01_DEVICE_MODEL:t EM01_LAST_IP:t EM01_LICENSE_TYPE:t EM01_LICENSE_NUM:t "
     "EM01_DATE_NEXT_LICENSE:d EM01_ALERT_NEXT_LICENSE:f EM01_ALERT_DAYS_BEF_LICENSE:i EM01_DATE_LAST_MEDICAL:d "
     "EM01_DATE_NEXT_MEDICAL:d EM01_ALERT_NEXT_MEDICAL:f EM01_ALERT_DAYS_BEF_MEDICAL:i"},
    {"Vehicle",
     "VE01_ID:I VE01_ID_CM01:I VE01_NAME:t VE01_SERIAL:t VE01_PLATE:t VE01_TYPE:t VE01_DATE_LAST_REV:d "
     "VE01_DATE_NEXT_REV:d VE01_ALERT_NEXT_REV:f VE01_ALERT_DAYS_BEF_REV:i VE01_CREATION_DATE:d VE01_CHANGE_DATE:d "
     "VE01_GUID:t VE01_ISDELETED:f VE01_ISACTIVE:f VE01_POSITION:r VE01_DATE_NEXT_ISPESL:d VE01_DATE_LAST_ISPESL:d "
     "VE01_ALERT_NEXT_ISPESL:f VE01_ALERT_DAYS_BEF_ISPESL:i VE01_DATE_NEXT_BOLLO:d VE01_DATE_LAST_BOLLO:d "
     "VE01_ALERT_NEXT_BOLLO:f VE01_ALERT_DAYS_BEF_BOLLO:i VE01_DATE_NEXT_INSURANCE:d VE01_DATE_LAST_INSURANCE:d "
     "VE01_ALERT_NEXT_INSURANCE:f VE01_ALERT_DAYS_BEF_INSURANCE:i VE01_IMG_EXT:t VE01_ID_CM02:i"},
    {"Engagement",
     "EN01_ID:I EN01_ID_CM01:I EN01_TITLE:t EN01_DATE_INI:d EN01_DATE_END:d EN01_DEST_NAME:t EN01_DEST_PHONE:t "
     "EN01_ADDRESS:t EN01_MAPS:t EN01_NOTE:t EN01_CREATION_DATE:d EN01_CHANGE_DATE:d EN01_GUID:t EN01_ISDELETED:f "
     "EN01_COLOR_ENG:t EN01_ID_DUPLICA:i"},
    {"LinkEngagementEmployee",
     "LK01_ID:I LK01_ID_CM01:I LK01_ID_EN01:I LK01_ID_EM01:I LK01_CREATION_DATE:d LK01_CHANGE_DATE:d LK01_GUID:t "
     "LK01_ISDELETED:f"},
    {"LinkEngagementVehicle",
     "LK02_ID:I LK02_ID_CM01:I LK02_ID_EN01:I LK02_ID_VE01:I LK02_CREATION_DATE:d LK02_CHANGE_DATE:d LK02_GUID:t "
     "LK02_ISDELETED:f"},
    {"CompanyDocument", "CM05_ID:I CM05_GUID:t CM05_ID_CM01:I CM05_NAME:T CM05_DESCRIPTION:t CM05_RELEASE_DATE:d "
                        "CM05_EXPIRATION_DATE:d CM05_FILE_EXT:t CM05_GDRIVE_FILE_ID:T"},
    {"EmployeeDocument", "EM02_ID:I EM02_ID_CM01:I EM02_ID_EM01:I EM02_NAME:T EM02_DESCRIPTION:t EM02_RELEASE_DATE:d "
                         "EM02_EXPIRATION_DATE:d EM02_FILE_EXT:t EM02_GDRIVE_FILE_ID:T"},
    {"VehicleDocument", "VE02_ID:I VE02_ID_CM01:I VE02_ID_VE01:I VE02_NAME:T VE02_DESCRIPTION:t VE02_RELEASE_DATE:d "
                        "VE02_EXPIRATION_DATE:d VE02_FILE_EXT:t VE02_GDRIVE_FILE_ID:T"},
    {"EngagementDocument", "EN02_ID:I EN02_ID_CM01:I EN02_ID_EN01:I EN02_NAME:T EN02_DESCRIPTION:t EN02_RELEASE_DATE:d "
                           "EN02_EXPIRATION_DATE:d EN02_FILE_EXT:t EN02_GDRIVE_FILE_ID:T"},
    {"Calendar", "CM02_ID:I CM02_ID_CM01:I CM02_NOME:T"},
    {"Holiday", "CM03_ID:I CM03_GUID:t CM03_CREATION_DATE:d CM03_CHANGE_DATE:d CM03_ID_CM01:I CM03_NAME:T CM03_DAY:I "
                "CM03_MONTH:I"},
    {"EngagementType",
     "CM04_ID:I CM04_GUID:t CM04_ID_CM01:I CM04_DESCRIPTION:T CM04_COLOR:T CM04_CREATION_DATE:d CM04_CHANGE_DATE:d"},
    {"AppVersion", "version_date:T version_number:T"},
};

// Turns a layout string into pairs of key and kind, so "CM02_NOME:T" becomes {"CM02_NOME", 'T'}.
// The list keeps the order of the string, which rowOf relies on for the key order. The record must
// have an entry in layouts: an unknown name gives an empty string, whose single item has no part
// after a colon to take the kind from.
QList<std::pair<std::string, QChar>> fieldsOf(const QString& record) {
    QList<std::pair<std::string, QChar>> fields;
    // Adjacent literals are joined into one string, so each continued piece of a layout has to end
    // in a space; without it the last key of one line and the first of the next would fuse into
    // one item.
    for (const QString& item : layouts.value(record).split(' ')) {
        const auto parts = item.split(':');
        fields.append({parts[0].toStdString(), parts[1][0]});
    }
    return fields;
}

// Every key filled with a value of its kind (flags and dates alternate, so both forms are exercised), or
// only the required ones with the others null.
Json rowOf(const QString& record, bool full) {
    Json row = Json::object();
    // The 1-based place of the key in its layout. The values are derived from it, so most fields
    // of a row differ from each other and two fields swapped by a reader or writer would show.
    int n = 0;
    for (const auto& [key, kind] : fieldsOf(record)) {
        // Counted before the skip below, so a required key gets the same value in the full and the
        // minimal row: CM03_DAY is the seventh key of Holiday and holds 7 in both.
        ++n;
        // Upper case kinds are the required ones; the minimal row still writes the optional keys,
        // as null, because the writers give them that way.
        const bool required = kind.isUpper();
        if (!full && !required) {
            row[key] = nullptr;
            continue;
        }
        switch (kind.toLatin1()) {
        case 'I':
            row[key] = n;
            break;
        case 'i':
            // The offset of 10 sets optional integers apart from the required ones:
            // CM01_STORAGE_SERVICE, key 35, holds 45.
            row[key] = 10 + n;
            break;
        case 'r':
            // A real literal, dumped as 20.0. A record that kept it as an integer would write 20
            // and fail the text comparison.
            row[key] = 20.0;
            break;
        case 'T':
        case 't':
            row[key] = "v" + std::to_string(n);
            break;
        case 'f':
            // The integers 0 and 1, not JSON booleans, since the writer must give a flag back in
            // this form. Odd places are set and even ones clear, which decides what a copyWith
            // test has to pass to cause a change.
            row[key] = n % 2;
            break;
        case 'd':
            // Odd places get a time without a zone and even ones a time in UTC with its Z: in
            // Holiday the creation date, key 3, has no suffix and the change date, key 4, has one.
            // Both must come back exactly as written.
            row[key] = n % 2 ? "2024-03-05T08:30:00.000" : "2024-11-30T23:59:59.999Z";
            break;
        }
    }
    return row;
}

// Picks the record type by its layout name, reads the row into it and writes it out again.
// Whatever fromJson throws passes through to the caller, which the mapping test depends on. An
// entry added to layouts needs a branch here too, because mapping_data makes a test row of each
// entry.
Json roundTrip(const QString& record, const Json& row) {
    if (record == "Company")
        return Company::fromJson(row).toJson();
    if (record == "Employee")
        return Employee::fromJson(row).toJson();
    if (record == "Vehicle")
        return Vehicle::fromJson(row).toJson();
    if (record == "Engagement")
        return Engagement::fromJson(row).toJson();
    if (record == "LinkEngagementEmployee")
        return LinkEngagementEmployee::fromJson(row).toJson();
    if (record == "LinkEngagementVehicle")
        return LinkEngagementVehicle::fromJson(row).toJson();
    if (record == "CompanyDocument")
        return CompanyDocument::fromJson(row).toJson();
    if (record == "EmployeeDocument")
        return EmployeeDocument::fromJson(row).toJson();
    if (record == "VehicleDocument")
        return VehicleDocument::fromJson(row).toJson();
    if (record == "EngagementDocument")
        return EngagementDocument::fromJson(row).toJson();
    if (record == "Calendar")
        return Calendar::fromJson(row).toJson();
    if (record == "Holiday")
        return Holiday::fromJson(row).toJson();
    if (record == "EngagementType")
        return EngagementType::fromJson(row).toJson();
    if (record == "AppVersion")
        return AppVersion::fromJson(row).toJson();
    // Ends the whole test program, so a layout without a branch above cannot pass unnoticed.
    qFatal("unknown record");
}

// Comparing as text is stricter than comparing Json values: 20 and 20.0 are equal as values but
// differ when dumped. The key order counts as well.
QString dump(const Json& json) {
    return QString::fromStdString(json.dump());
}

// Walks the keys of the first row only. A key missing from the second makes at() throw, while one
// found only in the second goes unreported, so a test that cares about added keys checks for them
// separately.
QSet<std::string> changedKeys(const Json& before, const Json& after) {
    QSet<std::string> keys;
    for (const auto& [key, value] : before.items())
        if (after.at(key) != value)
            keys.insert(key);
    return keys;
}

} // namespace

// QTest runs the private slots as test functions in the order of their declaration. A slot whose
// name ends in _data is not a test itself: it fills the table that the slot of the same name then
// runs through, row by row.
class TestRecords : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
    void companyCopyWith();
    void employeeCopyWith();
    void vehicleCopyWith();
    void engagementCopyWith();
    void narrowCopyWith();
    void calendarEquality();
    void loginDetails_data();
    void loginDetails();
    void recordsEncodeThroughToJson();
};

// One row per layout, named after the record, so a failure tells which record broke and a new
// layout is covered without a change here.
void TestRecords::mapping_data() {
    QTest::addColumn<QString>("record");
    for (const QString& record : layouts.keys())
        QTest::newRow(qPrintable(record)) << record;
}

// Key order, value kinds and round trip of full and minimal rows; and every field's reader refuses a wrong kind.
void TestRecords::mapping() {
    QFETCH(QString, record);
    // With each key filled, a field that is dropped, renamed or written out of order changes the
    // text.
    const Json full = rowOf(record, true);
    QCOMPARE(dump(roundTrip(record, full)), dump(full));
    // Here the optional fields are null, and the writer has to keep their keys with null instead
    // of leaving them out.
    const Json minimal = rowOf(record, false);
    QCOMPARE(dump(roundTrip(record, minimal)), dump(minimal));

    // Missing optional keys and unknown keys are fine.
    Json sparse = Json::object();
    // Only the required keys survive this filter. The expected text below is still the full
    // minimal row, since the writer adds the missing optional keys as nulls.
    for (const auto& [key, value] : minimal.items())
        if (!value.is_null())
            sparse[key] = value;
    // An array under a key that is in no layout: each record must accept it on reading and leave
    // it out on writing.
    sparse["calendarIds"] = Json::array({1, 2});
    sparse["XX99_UNKNOWN"] = "x";
    QCOMPARE(dump(roundTrip(record, sparse)), dump(minimal));

    // Spoils one key per turn and expects the reader to refuse the row because of that key.
    for (const auto& [key, kind] : fieldsOf(record)) {
        const QByteArray where = QByteArray::fromStdString(key);
        // A new copy of the full row each time, so the key spoiled in this turn is the only
        // possible cause of a failure.
        Json row = full;
        if (kind.isUpper()) {
            // A required key has two ways to be absent, left out or null, and both must be
            // refused. The key is put back by the assignments that follow, so the wrong-kind check
            // still finds it in the row.
            row.erase(key);
            QVERIFY_THROWS_EXCEPTION(FormatException, roundTrip(record, row));
            row[key] = nullptr;
            QVERIFY_THROWS_EXCEPTION(FormatException, roundTrip(record, row));
        }
        // Lower case brings the required and the optional kinds together: an optional field may be
        // null or missing, but a value of the wrong kind is refused there as well.
        switch (kind.toLower().toLatin1()) {
        case 'i':
        case 'r':
            // Text that looks like a number, to show that these readers do not convert it.
            // LoginDetails, tested further down, does accept such text for its ids.
            row[key] = "7";
            break;
        case 't':
            row[key] = 5;
            break;
        case 'd':
            // The right JSON kind but with the day first, so what gets refused is the form of the
            // date and not the type of the value.
            row[key] = "05/03/2024";
            break;
        default:
            continue; // a flag never fails
        }
        // Caught by hand instead of with the macro used above, because the message is checked too:
        // it has to begin with the key, such as CM03_DAY, so that a bad row can be traced to its
        // field. An exception of another type is not caught here and fails the test.
        bool failed = false;
        try {
            roundTrip(record, row);
        } catch (const FormatException& e) {
            failed = e.message().startsWith(QString::fromStdString(key));
        }
        QVERIFY2(failed, where + " accepts a wrong kind, or the message does not name the key");
    }
}

// An unset or nullopt field in the argument of copyWith keeps the old value. An empty text, false
// and 0 are values like others and replace it.
void TestRecords::companyCopyWith() {
    const Company old = Company::fromJson(rowOf("Company", true));
    // An empty argument must give a copy with the same JSON, which also shows that no field is
    // forgotten while copying.
    QCOMPARE(dump(old.copyWith({}).toJson()), dump(old.toJson()));

    // The old values differ from these: CM01_VAT holds v13, the Drive flag, key 29, is 1 and the
    // storage service is 45. Otherwise the change would not show among the changed keys.
    const Company changed =
        old.copyWith({.companyName = std::nullopt, .vat = "", .isGoogleDriveActive = false, .storageService = 0});
    QCOMPARE(changed.companyName, old.companyName);
    QCOMPARE(changed.vat, std::optional<QString>(""));
    QCOMPARE(changedKeys(old.toJson(), changed.toJson()),
             (QSet<std::string>{"CM01_VAT", "CM01_GOOGLEDRIVE_ACTIVE", "CM01_STORAGE_SERVICE"}));

    // A record built in code writes its full set of 35 keys. The name just set and the required
    // CM01_ID are not null, which leaves 33 nulls.
    Company fresh;
    fresh.companyName = "Trasporti Rossi";
    const Json json = fresh.toJson();
    QCOMPARE(json.size(), size_t(35));
    QCOMPARE(std::count_if(json.begin(), json.end(), [](const Json& v) { return v.is_null(); }), 33);
}

void TestRecords::employeeCopyWith() {
    const Employee old = Employee::fromJson(rowOf("Employee", true));
    // The layout of Employee has no such key, so after reading the sample row this member is
    // unset; that state differs from the empty list given below.
    QVERIFY(!old.calendarIds);
    QCOMPARE(dump(old.copyWith({}).toJson()), dump(old.toJson()));

    // Mixes real changes with values that are easily taken for nothing. EM01_ISADMIN is key 6 and
    // so 0 in the sample row, the position goes from 20.0 to 30.0, and the empty text and empty
    // list must be taken over, while the invalid date-time must not.
    const Employee changed = old.copyWith({.isAdmin = true,
                                           .position = 30.0,
                                           .imageExtension = "",
                                           .calendarIds = QList<int>{},
                                           .dateLastMedical = QDateTime(),
                                           .dateNextMedical = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC)});
    QCOMPARE(changed.dateLastMedical, old.dateLastMedical); // an invalid date-time is no value
    // The optional now holds a list, although an empty one. A plain test for emptiness in copyWith
    // would have lost the difference.
    QCOMPARE(changed.calendarIds, std::optional<QList<int>>(QList<int>{}));
    QCOMPARE(changed.imageExtension, std::optional<QString>(""));
    QCOMPARE(changedKeys(old.toJson(), changed.toJson()),
             (QSet<std::string>{"EM01_ISADMIN", "EM01_POSITION", "EM01_IMG_EXT", "EM01_DATE_NEXT_MEDICAL"}));
    // The position has to stay a real number in the text, even with nothing after the decimal
    // point.
    QCOMPARE(changed.toJson()["EM01_POSITION"].dump(), std::string("30.0"));
    // Checked apart from the changed keys, because changedKeys would not report a key that only
    // the new row has.
    QVERIFY(!changed.toJson().contains("calendarIds"));
}

void TestRecords::vehicleCopyWith() {
    const Vehicle old = Vehicle::fromJson(rowOf("Vehicle", true));
    QCOMPARE(dump(old.copyWith({}).toJson()), dump(old.toJson()));
    // Without a zone argument this is local time, which is why the text expected below has no Z.
    const QDateTime due(QDate(2025, 1, 31), QTime(0, 0));
    // The insurance date given as nullopt stays as it was, while calendar 0 is a real value and
    // replaces the 40 of the sample row (key 30, plus 10).
    const Vehicle changed = old.copyWith({.plate = "AB123CD", .dateNextInsurance = std::nullopt, .calendarId = 0});
    QCOMPARE(changed.dateNextInsurance, old.dateNextInsurance);
    QCOMPARE(changedKeys(old.toJson(), changed.toJson()), (QSet<std::string>{"VE01_PLATE", "VE01_ID_CM02"}));
    QCOMPARE(old.copyWith({.dateNextBollo = due}).toJson()["VE01_DATE_NEXT_BOLLO"], Json("2025-01-31T00:00:00.000"));

    // Only the two required ids are set, yet all 30 keys of the layout have to be written.
    Vehicle bare;
    bare.id = 3;
    bare.companyId = 1;
    const Json minimal = bare.toJson();
    QCOMPARE(minimal.size(), size_t(30));
}

// Moves an engagement in time through copyWith, then checks a duplicate id of 0 and a colour text
// on their way through the mapping.
void TestRecords::engagementCopyWith() {
    const Engagement old = Engagement::fromJson(rowOf("Engagement", true));
    QVERIFY(old.idDuplicate);
    const QDateTime ini(QDate(2024, 6, 1), QTime(9, 0)), end(QDate(2024, 6, 1), QTime(12, 0));
    const Engagement moved = old.copyWith({.dateIni = ini, .dateEnd = end});
    // The change date is not among the changed keys: copyWith does not stamp it, so a caller that
    // wants it moved has to pass it.
    QCOMPARE(changedKeys(old.toJson(), moved.toJson()), (QSet<std::string>{"EN01_DATE_INI", "EN01_DATE_END"}));
    QCOMPARE(moved.toJson()["EN01_DATE_INI"], Json("2024-06-01T09:00:00.000"));

    Json row = rowOf("Engagement", false);
    // Zero must not be folded into null here: the read gives an optional that holds 0, and the
    // writer gives 0 back.
    row["EN01_ID_DUPLICA"] = 0;
    // The colour goes through as plain text, with its mixed upper and lower case letters kept.
    row["EN01_COLOR_ENG"] = "&h00FFaa00";
    const Engagement read = Engagement::fromJson(row);
    QCOMPARE(read.idDuplicate, std::optional<int>(0));
    QCOMPARE(dump(read.toJson()), dump(row));
}

// Covers the records whose copyWith takes fewer fields, or just one value in place of a set of
// changes.
void TestRecords::narrowCopyWith() {
    const LinkEngagementEmployee link = LinkEngagementEmployee::fromJson(rowOf("LinkEngagementEmployee", true));
    // Makes sure that the old link has a guid, so the null expected after the copy proves that it
    // was dropped and not merely absent from the start.
    QVERIFY(link.guid);
    // A link's copyWith carries over its own id, the company and the engagement (1, 2 and 3), puts
    // 99 in place of employee 4, and leaves the dates, the guid and the deleted flag empty.
    const Json moved = link.copyWith(99).toJson();
    QCOMPARE(dump(moved), QString(R"({"LK01_ID":1,"LK01_ID_CM01":2,"LK01_ID_EN01":3,"LK01_ID_EM01":99,)"
                                  R"("LK01_CREATION_DATE":null,"LK01_CHANGE_DATE":null,"LK01_GUID":null,)"
                                  R"("LK01_ISDELETED":null})"));

    // The sample holiday has day 7 and month 8. The nullopt day keeps the 7, and the month becomes
    // 2.
    const Holiday holiday = Holiday::fromJson(rowOf("Holiday", true));
    const Holiday renamed = holiday.copyWith({.name = "Patrono", .day = std::nullopt, .month = 2});
    QCOMPARE(renamed.name, QString("Patrono"));
    QCOMPARE(renamed.day, holiday.day);
    QCOMPARE(renamed.month, 2);
    QCOMPARE(changedKeys(holiday.toJson(), renamed.toJson()), (QSet<std::string>{"CM03_NAME", "CM03_MONTH"}));

    const EngagementType type = EngagementType::fromJson(rowOf("EngagementType", true));
    const QDateTime now(QDate(2024, 7, 1), QTime(10, 0));
    // Designated initializers must follow the order in which the fields are declared, so the
    // change date stands before the colour and the description.
    const EngagementType edited = type.copyWith({.changeDate = now, .color = "#12ab34", .description = "Trasloco"});
    QCOMPARE(changedKeys(type.toJson(), edited.toJson()),
             (QSet<std::string>{"CM04_CHANGE_DATE", "CM04_COLOR", "CM04_DESCRIPTION"}));
    QCOMPARE(edited.creationDate, type.creationDate);

    // Calendar is a plain aggregate and its copyWith takes the new name directly; the id and the
    // company stay.
    const Calendar calendar{.id = 4, .companyId = 2, .name = "Nord"};
    QCOMPARE(calendar.copyWith("Sud"), (Calendar{.id = 4, .companyId = 2, .name = "Sud"}));
}

// Checks that calendars compare by value and can be used as keys in both Qt and standard hash
// containers.
void TestRecords::calendarEquality() {
    Json row = rowOf("Calendar", true);
    // A key that Calendar does not keep. It must affect neither the reading nor the output, which
    // has just three keys.
    row["CM02_GUID"] = "g";
    const Calendar a = Calendar::fromJson(row), b = Calendar::fromJson(row);
    QCOMPARE(a, b);
    // Equal calendars need equal hashes under both qHash and std::hash. If they differed, a set
    // could hold the same calendar twice, which the size check below would show.
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<Calendar>{}(a), std::hash<Calendar>{}(b));
    QCOMPARE(QSet<Calendar>({a, b}).size(), 1);
    // The name and the id each take part in the comparison, so a difference in just one of them
    // makes two calendars unequal.
    QVERIFY(a != a.copyWith("Altro"));
    QVERIFY(a != (Calendar{.id = a.id + 1, .companyId = a.companyId, .name = a.name}));
    QCOMPARE(a.toJson().size(), size_t(3));

    // Calendar refuses a real number as its id even when it is whole, whereas Holiday below reads
    // 4.0 as 4. The two read integers by different rules, and both rules are pinned here.
    row["CM02_ID"] = 4.0;
    QVERIFY_THROWS_EXCEPTION(FormatException, Calendar::fromJson(row));
    Json holiday = rowOf("Holiday", true);
    holiday["CM03_ID"] = 4.0;
    QCOMPARE(Holiday::fromJson(holiday).id, 4);
}

// Gives the id and the flag as JSON text, since a typed column could not tell 42 from "42" or
// 42.0, nor null from a missing key. Ids are accepted as an integer or as text holding one. A flag
// is true for 1, 1.0 and true; other values, a missing key included, read as false without an
// error.
void TestRecords::loginDetails_data() {
    QTest::addColumn<QString>("id"); // JSON text, empty for missing
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("expectedId"); // -1: the read fails
    QTest::addColumn<bool>("expectedFlag");
    QTest::newRow("integers") << "42"
                              << "1" << 42 << true;
    QTest::newRow("id as text") << "\"42\""
                                << "true" << 42 << true;
    QTest::newRow("flag 1.0") << "42"
                              << "1.0" << 42 << true;
    QTest::newRow("flag 0") << "42"
                            << "0" << 42 << false;
    QTest::newRow("flag false") << "42"
                                << "false" << 42 << false;
    // The text "1" is not a set flag, although the id accepts its number as text.
    QTest::newRow("flag text") << "42"
                               << "\"1\"" << 42 << false;
    QTest::newRow("flag null") << "42"
                               << "null" << 42 << false;
    QTest::newRow("flag missing") << "42"
                                  << "" << 42 << false;
    // A real number is refused for the id even though 1.0 passes for a flag.
    QTest::newRow("id real") << "42.0"
                             << "1" << -1 << false;
    QTest::newRow("id null") << "null"
                             << "1" << -1 << false;
    QTest::newRow("id missing") << ""
                                << "1" << -1 << false;
    QTest::newRow("id not a numeral") << "\"4x\""
                                      << "1" << -1 << false;
}

void TestRecords::loginDetails() {
    QFETCH(QString, id);
    QFETCH(QString, flag);
    QFETCH(int, expectedId);
    QFETCH(bool, expectedFlag);
    // The company id is given as text and must be read as 7. The password is null, which has to
    // end as an unset optional and not as an empty text.
    Json row = {{"EM01_ID_CM01", "7"}, {"EM01_MOBILE_PHONE", "3331234567"}, {"EM01_PASSWORD", nullptr}};
    if (!id.isEmpty())
        row["EM01_ID"] = Json::parse(id.toStdString());
    if (!flag.isEmpty()) {
        // All four flags get the same value, so one expected result serves them all and each is
        // shown to follow the same reading rule.
        for (const char* key : {"EM01_ISACTIVE", "EM01_ISADMIN", "EM01_COMPANY_CREATOR", "CM01_ISDELETED"})
            row[key] = Json::parse(flag.toStdString());
    }
    if (expectedId < 0) {
        // A row with a bad id ends here, since there is no record whose fields could be compared.
        QVERIFY_THROWS_EXCEPTION(FormatException, LoginDetails::fromJson(row));
        return;
    }
    const LoginDetails login = LoginDetails::fromJson(row);
    QCOMPARE(login.id, expectedId);
    QCOMPARE(login.companyId, 7);
    QCOMPARE(login.mobilePhone, std::optional<QString>("3331234567"));
    QVERIFY(!login.password);
    QCOMPARE(login.isActive, expectedFlag);
    QCOMPARE(login.isAdmin, expectedFlag);
    QCOMPARE(login.companyCreator, expectedFlag);
    QCOMPARE(login.companyDeleted, expectedFlag);

    // The name was missing in the successful read above, so it is optional, but a number in its
    // place is still refused.
    row["EM01_NAME"] = 5;
    QVERIFY_THROWS_EXCEPTION(FormatException, LoginDetails::fromJson(row));
}

// Records can be put into a Json value directly, and the result must match what their toJson
// gives.
void TestRecords::recordsEncodeThroughToJson() {
    const QList<Calendar> calendars{{.id = 1, .companyId = 2, .name = "A"}, {.id = 3, .companyId = 2, .name = "B"}};
    Json body = Json::object();
    body["items"] = Json::array();
    for (const Calendar& c : calendars)
        body["items"].push_back(c);
    body["version"] = AppVersion{.versionDate = "2024-01-01", .versionNumber = "1.2.3"};
    QCOMPARE(dump(body), QString(R"({"items":[{"CM02_ID":1,"CM02_ID_CM01":2,"CM02_NOME":"A"},)"
                                 R"({"CM02_ID":3,"CM02_ID_CM01":2,"CM02_NOME":"B"}],)"
                                 R"("version":{"version_date":"2024-01-01","version_number":"1.2.3"}})"));
    // An answer that is not an object has to be reported as a FormatException, like a bad field,
    // and not as an error of the JSON library.
    QVERIFY_THROWS_EXCEPTION(FormatException, AppVersion::fromJson(Json::array()));

    // The records built over a template take the same path: a link, a document, a statistics row.
    LinkEngagementVehicle link;
    link.id = 7;
    link.vehicleId = 4;
    EmployeeDocument document;
    document.name = "Patente";
    StatVehicleMonthly monthly;
    monthly.year = 2024;
    monthly.month = 3;
    // Braces around three objects make a JSON array. They would make an object only if each
    // element were a pair that starts with a text.
    const Json encoded{link, document, monthly};
    QCOMPARE(dump(encoded), dump(Json{link.toJson(), document.toJson(), monthly.toJson()}));
}

// Supplies main with an application object that needs no display. The moc output is included at
// the end because a class with Q_OBJECT is defined in a source file here, where no header would
// bring it in.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
