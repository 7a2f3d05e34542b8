/*
 * Pictures the selectors for people, vehicles, companies and countries. The first three rely on
 * service(), which sets up the image store once and waits for its pictures before a dialog is
 * built. The country entries go through nations(), which prepares the holiday server's answer,
 * opens the dialog and waits for it to leave its loading view. Both servers are created on first
 * use and kept for later entries.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/api/api_client.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/fake_holiday_server.h"
#include "support/test_data_service.h"
#include "support/test_pictures.h"

#include <QEventLoop>
#include <QTimer>

namespace {
// One stand-in service for the whole gallery, with a few pictures in its image store.
TestDataService& service() {
    // The static pointer makes the set-up run once. The settings are installed before any image
    // URL is built, as getImageUrl() is given only a path and an extension. The data directory is
    // handed over for removal at exit because the service itself is not deleted here.
    static TestDataService* s = [] {
        auto* created = new TestDataService();
        Gallery::removeAtExit(created->dataDir());
        created->installSettings();
        TestPictures::put(*created, "employees", 1, QColor(0xE5, 0x39, 0x35), "M");
        TestPictures::put(*created, "employees", 3, QColor(0x43, 0xA0, 0x47), "G");
        TestPictures::put(*created, "vehicles", 11, QColor(0x1E, 0x88, 0xE5), "F");
        TestPictures::put(*created, "companies", 1, QColor(0xFB, 0x8C, 0x00), "R");
        // Seven pictures are awaited but only four were stored: employees/4, vehicles/12 and
        // companies/2 have none. Asking for them here too settles their missing pictures before a
        // selector is drawn.
        for (auto [path, ext] :
             {std::pair{"employees/1", "jpg"}, std::pair{"employees/3", "jpg"}, std::pair{"employees/4", "jpg"},
              std::pair{"vehicles/11", "jpg"}, std::pair{"vehicles/12", "jpg"}, std::pair{"companies/1", "jpg"},
              std::pair{"companies/2", "jpg"}})
            TestPictures::waitForPicture(ApiClient::getImageUrl(path, QString(ext)));
        return created;
    }();
    return *s;
}

QWidget* sized(NeumorphicDialogBase* dialog, int height) {
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, height);
    return dialog;
}

// A null name or surname leaves the field unset, while "" would set it to an empty text. The phone
// and the extension make the same distinction with std::nullopt.
Employee employee(int id, const char* name, const char* surname, std::optional<QString> phone,
                  std::optional<QString> ext) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    if (name)
        e.name = QString::fromUtf8(name);
    if (surname)
        e.surname = QString::fromUtf8(surname);
    e.mobilePhone = phone;
    e.imageExtension = ext;
    return e;
}
} // namespace

GALLERY_ENTRY(ResourceSelector_employees) {
    // Called for its set-up alone, so the result is dropped. It must come before the dialog is
    // built, so that the pictures are ready.
    service();
    // 4 has an extension but no picture in the store: the fallback shows.
    const QList<Employee> employees{
        employee(1, "Mario", "Rossi", "3331234567", "jpg"), employee(2, "Luca", "Bianchi", std::nullopt, std::nullopt),
        employee(3, "Giulia", "Verdi", "3479876543", "jpg"), employee(4, "Anna", "Neri", "", "jpg"),
        employee(5, nullptr, "Senzanome", "3200000000", "")};
    return sized(new ResourceSelector(employees, {3, 1}), 620);
}

GALLERY_ENTRY(ResourceSelector_vehicles) {
    service();
    QList<Vehicle> vehicles;
    // The four rows go from complete to bare: 13 has an empty name and 14 neither name nor plate.
    // The casts are needed because all the tuples in the list must have one type, and a plain
    // nullptr would give that one another.
    for (auto [id, name, plate, ext] :
         {std::tuple{11, "Furgone Iveco", "AB123CD", "jpg"}, std::tuple{12, "Gru 30 t", "EF456GH", "jpg"},
          std::tuple{13, "", "IJ789KL", ""}, std::tuple{14, (const char*)nullptr, (const char*)nullptr, ""}}) {
        Vehicle v;
        v.id = id;
        v.companyId = 1;
        if (name)
            v.name = QString::fromUtf8(name);
        if (plate)
            v.plate = QString::fromUtf8(plate);
        v.imageExtension = QString::fromUtf8(ext);
        vehicles.append(v);
    }
    return sized(new ResourceSelector(vehicles, {12}), 560);
}

GALLERY_ENTRY(NeumorphicCompanySelector) {
    service();
    // The name and the extension are optional, so that the accounts below can include a company
    // with no name at all.
    auto company = [](int id, std::optional<QString> name, std::optional<QString> ext) {
        Company c;
        c.id = id;
        c.companyName = name;
        c.imageExtension = ext;
        return c;
    };
    // Company 2 has an extension but no logo in the store; company 3 none at all.
    const QList<CompanyAccount> accounts{
        {employee(1, "Mario", "Rossi", "3331234567", "jpg"), company(1, "Rossi Trasporti S.r.l.", "jpg")},
        {employee(7, "Mario", "Rossi", "3331234567", std::nullopt), company(2, "Edilizia Nord", "jpg")},
        {employee(8, "Mario", "Rossi", "3331234567", "jpg"), company(3, std::nullopt, "")}};
    return sized(new NeumorphicCompanySelector(accounts), 520);
}

#include <QEventLoop>
#include <QTimer>

namespace {
FakeHolidayServer& holidays() {
    static FakeHolidayServer* s = [] {
        auto* created = new FakeHolidayServer();
        created->install();
        return created;
    }();
    return *s;
}

// Opens the country selector against the given answer and waits until it shows it.
QWidget* nations(int status, const QByteArray& body, bool stalled) {
    // Both the answer and the stall are set on each call, before the dialog exists, so nothing is
    // left over from the entry before. A stalled server never completes the load, so that case
    // skips the wait.
    holidays().answer(status, body);
    holidays().setStalled(stalled);
    auto* dialog = new NeumorphicNationsSelector(nullptr);
    if (!stalled) {
        QEventLoop loop;
        QObject::connect(dialog, &NeumorphicNationsSelector::loaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        // If the dialog has already left the loading view, the signal may have passed, and the
        // loop would run until the 5 second timer. That timer also ends the wait when no signal
        // comes.
        if (dialog->view() == NeumorphicNationsSelector::View::Loading)
            loop.exec();
    }
    return sized(dialog, 600);
}
} // namespace

GALLERY_ENTRY(NeumorphicNationsSelector_loading) {
    return nations(200, "[]", true);
}

GALLERY_ENTRY(NeumorphicNationsSelector_list) {
    // The countries are not in alphabetical order, and the last name starts with a letter outside
    // ASCII, which puts the list's order and text decoding to the test.
    return nations(200,
                   R"([{"countryCode":"IT","name":"Italy"},{"countryCode":"AT","name":"Austria"},)"
                   R"({"countryCode":"DE","name":"Germany"},{"countryCode":"FR","name":"France"},)"
                   R"({"countryCode":"ES","name":"Spain"},{"countryCode":"AX","name":"Åland Islands"}])",
                   false);
}

GALLERY_ENTRY(NeumorphicNationsSelector_empty) {
    return nations(200, "[]", false);
}

GALLERY_ENTRY(NeumorphicNationsSelector_error) {
    return nations(503, "", false);
}

// More countries than fit: the list scrolls, and its rows stay centred under the search box beside the bar.
GALLERY_ENTRY(NeumorphicNationsSelector_scrolling) {
    QByteArray body = "[";
    const char* names[] = {"Albania", "Andorra", "Austria", "Belgium", "Bulgaria", "Croatia", "Denmark", "Estonia",
                           "Finland", "France",  "Germany", "Greece",  "Hungary",  "Ireland", "Italy",   "Latvia"};
    // The list is built as JSON text by hand. While body is just "[" its size is 1 and no comma is
    // added; from the second country on, one comes first. The names contain no quotes, so they
    // need no escaping. All 16 countries share the code "XX".
    for (const char* name : names)
        body += QByteArray(body.size() > 1 ? "," : "") + R"({"countryCode":"XX","name":")" + name + R"("})";
    body += "]";
    return nations(200, body, false);
}
