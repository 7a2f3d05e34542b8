/*
 * Pictures the vehicle, employee and company register pages on data served by a local test
 * service. seed() gives the tables as JSON, and world() turns them once into a service and context
 * that all the entries share. An entry installs the service's settings, builds its page, shows it
 * off screen and calls settle() until the loading is over. The two list entries then click a row
 * and settle again, so that the detail beside the list is filled too.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/services/installation_settings.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/pages/registers/employee_edit_page.h"
#include "presentation/pages/registers/employee_list_page.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/vehicle_detail_form.h"
#include "presentation/pages/registers/vehicle_edit_page.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "presentation/widgets/controls/network_image.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

namespace {
using Json = nlohmann::ordered_json;

// Seen from the fixed 16 March 2026, the revision dates give different cases under the 30 day
// alert: vehicle 1 is due on 10 April, 25 days ahead, vehicle 3 was due on the 1st, and the other
// two are months away. The ISPESL date is 4 days ahead, within its 10 days, but only vehicle 2 has
// that alert on. The serial and position follow from the id: 2 gives "SN-1002" and 20.0.
Json vehicle(int id, const char* name, const char* plate, const char* nextRevision, int active, const char* ext) {
    return Json{{"VE01_ID", id},
                {"VE01_ID_CM01", 1},
                {"VE01_NAME", name},
                {"VE01_PLATE", plate},
                {"VE01_SERIAL", "SN-" + std::to_string(1000 + id)},
                {"VE01_TYPE", "Autocarro"},
                {"VE01_ISDELETED", 0},
                {"VE01_ISACTIVE", active},
                {"VE01_POSITION", 10.0 * id},
                {"VE01_IMG_EXT", ext},
                {"VE01_ID_CM02", 0},
                {"VE01_DATE_LAST_REV", "2025-04-02T00:00:00.000"},
                {"VE01_DATE_NEXT_REV", nextRevision},
                {"VE01_ALERT_NEXT_REV", 1},
                {"VE01_ALERT_DAYS_BEF_REV", 30},
                {"VE01_DATE_NEXT_ISPESL", "2026-03-20T00:00:00.000"},
                {"VE01_ALERT_NEXT_ISPESL", id == 2 ? 1 : 0},
                {"VE01_ALERT_DAYS_BEF_ISPESL", 10},
                {"VE01_DATE_NEXT_BOLLO", "2026-12-31T00:00:00.000"},
                {"VE01_CREATION_DATE", "2025-01-10T08:00:00.000"},
                {"VE01_CHANGE_DATE", "2025-02-11T09:15:00.000"}};
}

// Only operator 1 is marked as the company's creator. An empty version or extension is sent as "",
// so the key is still present in the row.
Json employee(int id, const char* name, const char* surname, const char* phone, int admin, int active, const char* ext,
              const char* version) {
    return Json{{"EM01_ID", id},
                {"EM01_ID_CM01", 1},
                {"EM01_NAME", name},
                {"EM01_SURNAME", surname},
                {"EM01_MOBILE_PHONE", phone},
                {"EM01_ISADMIN", admin},
                {"EM01_ISACTIVE", active},
                {"EM01_ISDELETED", 0},
                {"EM01_HIDDEN", 0},
                {"EM01_POSITION", 10.0 * id},
                {"EM01_IMG_EXT", ext},
                {"EM01_ID_CM02", 0},
                {"EM01_EMAIL", "operatore" + std::to_string(id) + "@rossi.it"},
                {"EM01_ADDRESS", "Via Verdi 12"},
                {"EM01_CITY", "Monza"},
                {"EM01_ZIPCODE", "20900"},
                {"EM01_LICENSE_TYPE", "C"},
                {"EM01_DATE_NEXT_LICENSE", "2027-05-31T00:00:00.000"},
                {"EM01_LAST_APP_VERSION", version},
                {"EM01_CREATION_DATE", "2024-09-01T08:30:00.000"},
                {"EM01_COMPANY_CREATOR", id == 1 ? 1 : 0}};
}

// The register pages' company: its details, one calendar, four vehicles and four operators.
Json seed() {
    Json company = {{"CM01_ID", 1},
                    {"CM01_COMPANY_NAME", "Trasporti Rossi S.r.l."},
                    {"CM01_ADDRESS", "Via Roma 1"},
                    {"CM01_ZIPCODE", "20100"},
                    {"CM01_CITY", "Milano"},
                    {"CM01_PROVINCE", "MI"},
                    {"CM01_COUNTRY", "Italia"},
                    {"CM01_VAT", "01234567890"},
                    {"CM01_TAXCODE", "01234567890"},
                    {"CM01_PHONE1", "02 1234567"},
                    {"CM01_MOBILE1", "333 1234567"},
                    {"CM01_EMAIL1", "info@rossi.it"},
                    {"CM01_EMAIL_PEC", "rossi@pec.it"},
                    {"CM01_SDI", "M5UXCR1"},
                    {"CM01_ISDELETED", 0},
                    {"CM01_IMG_EXT", "jpg"},
                    {"CM01_STORAGE_SERVICE", 1},
                    {"CM01_GOOGLEDRIVE_ACTIVE", 0},
                    {"CM01_CREATION_DATE", "2024-05-02T10:00:00.000"},
                    {"CM01_CHANGE_DATE", "2025-11-20T16:45:00.000"}};
    // Each key is a table name and each value its rows. Json::array is spelled out because braces
    // around a single object, as for CM01, may be taken as a copy of that object instead of a list
    // of one. The ids must agree across tables: the LK04 rows tie vehicle 2 to calendars 5 and 6,
    // and every row belongs to company 1. The "jpg" extension is given only to the records for
    // which world() stores a picture.
    return Json{
        {"CM01", Json::array({company})},
        {"CM02", Json::array({Json{{"CM02_ID", 5}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Cantieri"}},
                              Json{{"CM02_ID", 6}, {"CM02_ID_CM01", 1}, {"CM02_NOME", "Traslochi"}}})},
        // Vehicle 2 is in two calendars: its field counts them.
        {"LK04", Json::array({Json{{"LK04_ID", 1}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 2}, {"LK04_ID_CM02", 5}},
                              Json{{"LK04_ID", 2}, {"LK04_ID_CM01", 1}, {"LK04_ID_VE01", 2}, {"LK04_ID_CM02", 6}}})},
        {"VE01", Json::array({vehicle(1, "Iveco Daily", "AB123CD", "2026-04-10T00:00:00.000", 1, "jpg"),
                              vehicle(2, "Fiat Ducato", "EF456GH", "2026-09-30T00:00:00.000", 1, ""),
                              vehicle(3, "Gru Liebherr", "IL789MN", "2026-03-01T00:00:00.000", 0, ""),
                              vehicle(4, "Scania R450", "OP012QR", "2027-01-15T00:00:00.000", 1, "")})},
        {"EM01", Json::array({employee(1, "Mario", "Rossi", "333 1234567", 1, 1, "jpg", "1.4.2"),
                              employee(2, "Luca", "Bianchi", "(333) 765-4321", 0, 1, "", "1.4.0"),
                              employee(3, "Anna", "Verdi", "340 1112223", 1, 0, "", ""),
                              employee(4, "Paolo", "Neri", "347 5556667", 0, 1, "", "")})}};
}

// The registers are shown on Monday 16 March 2026 at 9:30, with pictures of vehicle 1, operator 1 and the company.
Gallery::World& world() {
    // Static because the world is given the clock by reference from this pointer, and both are
    // used by later entries.
    static const auto clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30)));
    // The lambda runs on the first call only, so the data is seeded and the pictures are stored
    // once. Nothing here deletes the world, and the references handed out stay valid until the
    // program ends.
    static auto* created = [] {
        auto* made = new Gallery::World(seed(), *clock, true);
        TestPictures::put(made->service, "vehicles", 1, QColor(0x1E, 0x88, 0xE5), "I");
        TestPictures::put(made->service, "employees", 1, QColor(0xE5, 0x39, 0x35), "M");
        TestPictures::put(made->service, "companies", 1, QColor(0xFB, 0x8C, 0x00), "R");
        Clock::setInstance(clock);
        return made;
    }();
    return *created;
}

// The same person as operator 1 in seed(), so that the signed-in user exists in the data the pages
// load.
Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.name = QStringLiteral("Mario");
    e.surname = QStringLiteral("Rossi");
    e.isAdmin = true;
    e.isActive = true;
    return e;
}

// Runs the event loop until done() holds (bounded), with the world's service as the installation's.
template <class Done> void settle(Done done) {
    // A copy of the current settings, put back at the end, so that a caller's own choice survives
    // the wait.
    const InstallationSettings previous = InstallationSettings::instance();
    InstallationSettings::setInstance(world().service.installationSettings());
    // This wait has to come first: until the page has its data there may be no images yet, and the
    // check below would pass at once on finding none.
    waitUntil(done);
    // The rows' pictures, once every one has loaded or failed.
    waitUntil([] {
        // Looks at all the widgets of the application, not just those of one page. The cast gives
        // null for anything that is not a NetworkImage, and such widgets do not hold up the wait.
        const auto widgets = QApplication::allWidgets();
        return std::none_of(widgets.begin(), widgets.end(), [](QWidget* w) {
            auto* image = qobject_cast<NetworkImage*>(w);
            return image && image->state() == NetworkImageLoader::State::Loading;
        });
    });
    InstallationSettings::setInstance(previous);
}

// A click on the row, as the user opens a record.
void tapRow(RegisterListPage* page, int row) {
    // Rows count from 0 and are places in the list, not record ids. The click goes to the viewport
    // because visualRect() is in its coordinates. The page must be shown and its list loaded
    // beforehand, or the row has no rectangle to aim at.
    RegisterListView* list = page->listView();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

// The size is fixed before show(), so the first layout is already the final one. The attribute
// must also be set before it, to keep the window off the screen while the page gets its show
// events.
QWidget* shown(QWidget* page, QSize size) {
    page->setFixedSize(size);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    return page;
}
} // namespace

GALLERY_ENTRY(VehicleListPage_wide) {
    // Installed before the page is built, because settle() covers only the time spent waiting and
    // the page may read the settings earlier. The other entries start in the same way.
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new VehicleListPage(*world().context, admin());
    shown(page, QSize(1200, 760));
    settle([page] { return !page->isLoading(); });
    tapRow(page, 0);
    // The form may not be there yet just after the click. The cast then gives null, which counts
    // as not done, and the wait goes on.
    settle([page] {
        auto* form = qobject_cast<VehicleDetailForm*>(page->detailEditor());
        return form && !form->isLoading();
    });
    return page;
}

GALLERY_ENTRY(EmployeeListPage_wide) {
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new EmployeeListPage(*world().context, admin());
    shown(page, QSize(1200, 760));
    settle([page] { return !page->isLoading(); });
    tapRow(page, 1);
    // As with the vehicles, both the editor's presence and its loading are checked, since either
    // can still be pending after the click.
    settle([page] {
        auto* editor = qobject_cast<EmployeeEditPage*>(page->detailEditor());
        return editor && !editor->isLoading();
    });
    return page;
}

GALLERY_ENTRY(VehicleEditPage_narrow) {
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new VehicleEditPage(*world().context, 1, 1, std::nullopt, admin());
    shown(page, QSize(450, 900));
    settle([page] { return !page->form()->isLoading(); });
    return page;
}

// At the narrowest width, a vehicle in two calendars: the field shows its count.
GALLERY_ENTRY(VehicleEditPage_narrow_twoCalendars) {
    InstallationSettings::setInstance(world().service.installationSettings());
    // Vehicle 2 is the one that seed() links to two calendars; the size is that of the entry
    // above, so the pictures differ by the record alone.
    auto* page = new VehicleEditPage(*world().context, 2, 1, std::nullopt, admin());
    shown(page, QSize(450, 900));
    settle([page] { return !page->form()->isLoading(); });
    return page;
}

// The same vehicle as in the narrow entry, with the form given 1200 pixels of width instead of
// 450.
GALLERY_ENTRY(VehicleEditPage_1200) {
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new VehicleEditPage(*world().context, 1, 1, std::nullopt, admin());
    shown(page, QSize(1200, 760));
    settle([page] { return !page->form()->isLoading(); });
    return page;
}

GALLERY_ENTRY(EmployeeEditPage_narrow) {
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new EmployeeEditPage(*world().context, 1, 1, std::nullopt, {}, admin(), false);
    shown(page, QSize(450, 900));
    settle([page] { return !page->isLoading(); });
    return page;
}

GALLERY_ENTRY(CompanyPage_wide) {
    InstallationSettings::setInstance(world().service.installationSettings());
    auto* page = new CompanyPage(*world().context, admin());
    shown(page, QSize(1100, 760));
    settle([page] { return !page->isLoading(); });
    return page;
}
