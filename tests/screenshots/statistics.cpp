/*
 * Builds the gallery's pictures of the statistics page and of its PDF export. Page entries share
 * one seeded world whose clock stands still; statisticsPage() puts a page for a chosen entity and
 * view into an unseen window, runs events until it has loaded and then may open the export dial.
 * The PDF entry takes no rows from that world: it encodes the fixed data of pdfData() with the
 * context's fonts, has pdftoppm turn the first page into an image and hands out a label showing
 * it.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/main_window.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/utils/pdf_font_loader.h"
#include "support/temp_store.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QEventLoop>

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>

namespace {

StatisticsExportData pdfData() {
    StatisticsExportData data;
    data.entity = EntityType::employee;
    data.view = ViewType::monthly;
    data.year = 2025;
    data.month = 3;
    data.headers = {"Operatore", "Tot. Interventi", "Tot. Ore"};
    data.generatedAt = QDateTime(QDate(2025, 3, 15), QTime(10, 30));
    const char* names[][2] = {{"Mario", "Rossi"},  {"Luigi", "Bianchi"}, {"Anna", "Verdi"},    {"Paolo", "Neri"},
                              {"Giulia", "Russo"}, {"Marco", "Ferrari"}, {"Sara", "Esposito"}, {"Luca", "Romano"}};
    // Sixty rows in falling order, from 60 engagements and 108 hours down to 1 and 1.8. The eight
    // names repeat, and from the second round on the surname carries a number: row 8 is Mario
    // Rossi1 and row 59 Paolo Neri7, so no two rows share a full name.
    for (int i = 0; i < 60; ++i) {
        StatisticsRow row;
        row.name = QString::fromUtf8(names[i % 8][0]);
        row.surname = QString::fromUtf8(names[i % 8][1]) + (i >= 8 ? QString::number(i / 8) : QString());
        row.totalEngagements = 60 - i;
        row.totalHours = (60 - i) * 1.8;
        data.rows.append(row);
    }
    return data;
}

using Json = nlohmann::ordered_json;

// Eight operators and five vehicles of one company with engagements in March 2025.
Json statisticsSeed() {
    const char* people[][2] = {
        {"Mario", "Rossi"},  {"Luigi", "Bianchi"}, {"Anna", "Verdi"},    {"Paolo", "Neri"},
        {"Giulia", "Russo"}, {"Marco", "Ferrari"}, {"Sara", "Esposito"}, {"Alessandro", "Colombo-Mastrangelo"}};
    const char* machines[] = {"Furgone Iveco", "Gru 30 t", "Piattaforma aerea", "Camion 4 assi", "Muletto"};
    Json employees = Json::array(), vehicles = Json::array(), engagements = Json::array(), lk01 = Json::array(),
         lk02 = Json::array();
    for (int i = 0; i < 8; ++i)
        employees.push_back({{"EM01_ID", i + 1},
                             {"EM01_ID_CM01", 1},
                             {"EM01_NAME", people[i][0]},
                             {"EM01_SURNAME", people[i][1]},
                             {"EM01_ISADMIN", i == 0 ? 1 : 0},
                             {"EM01_ISDELETED", 0}});
    for (int i = 0; i < 5; ++i)
        vehicles.push_back(
            {{"VE01_ID", i + 1}, {"VE01_ID_CM01", 1}, {"VE01_NAME", machines[i]}, {"VE01_ISDELETED", 0}});
    int id = 0;
    // Three engagements on each of 14 days give 42, all before the clock's 15 March. One id serves
    // the engagement and both of its links, so each engagement has one operator and one vehicle.
    for (int day = 1; day <= 14; ++day)
        for (int slot = 0; slot < 3; ++slot) {
            ++id;
            const QDateTime start(QDate(2025, 3, day), QTime(7 + slot * 3, 0));
            // Lengths cycle through 90, 135, 180 and 225 minutes: day 1, slot 0 gives 90 + 45 * 1
            // = 135, so 07:00 to 09:15. Starts lie 180 minutes apart, so an engagement of 225
            // minutes runs 45 into the next slot unless it is the day's last.
            const QDateTime end = start.addSecs(60 * (90 + 45 * ((day + slot) % 4)));
            engagements.push_back({{"EN01_ID", id},
                                   {"EN01_ID_CM01", 1},
                                   {"EN01_TITLE", "Lavoro " + std::to_string(id)},
                                   {"EN01_DATE_INI", start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                                   {"EN01_DATE_END", end.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString()},
                                   {"EN01_ISDELETED", 0}});
            // The remainder keeps the operator within 1 to 8, and day / 3 is a whole-number
            // division that shifts the pattern every third day. Engagement 4 on day 2 gives 1 +
            // (28 + 0) % 8 = 5; engagement 10 on day 4 gives 1 + (70 + 1) % 8 = 8.
            lk01.push_back({{"LK01_ID", id},
                            {"LK01_ID_CM01", 1},
                            {"LK01_ID_EN01", id},
                            {"LK01_ID_EM01", 1 + (id * 7 + day / 3) % 8},
                            {"LK01_ISDELETED", 0}});
            lk02.push_back({{"LK02_ID", id},
                            {"LK02_ID_CM01", 1},
                            {"LK02_ID_EN01", id},
                            {"LK02_ID_VE01", 1 + (id * 3) % 5},
                            {"LK02_ISDELETED", 0}});
        }
    return {{"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Uno"}}})},
            {"EM01", employees},
            {"VE01", vehicles},
            {"EN01", engagements},
            {"LK01", lk01},
            {"LK02", lk02}};
}

// The statistics are read on Saturday 15 March 2025 at 10:30.
Gallery::World& world() {
    static FixedClock clock{QDateTime(QDate(2025, 3, 15), QTime(10, 30))};
    static auto* created = new Gallery::World(statisticsSeed(), clock);
    return *created;
}

AppContext& context() {
    return *world().context;
}

// The page, framed, in a window of the given width once its load has ended.
QWidget* statisticsPage(int width, std::optional<EntityType> entity, std::optional<ViewType> view, bool dialOpen) {
    world().service.installSettings();
    Employee user;
    user.id = 1;
    user.companyId = 1;
    user.isAdmin = true;
    user.name = QStringLiteral("Mario");
    user.surname = QStringLiteral("Rossi");
    context().setEmployee(user);
    MainWindow::setThemeFadeMilliseconds(0);
    auto* window = new MainWindow(context());
    auto* page = static_cast<StatisticsPage*>(PageFactory::statisticsPage(context(), user, entity, view));
    window->navigator().replaceAll(page);
    window->setFixedSize(width, 700);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->show();
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    // Waits for the state and for the page's tasks, in turns of at most 20 ms. After 10 seconds it
    // goes on with the page as it then stands, so a load that hangs cannot hold up the gallery for
    // good.
    while ((page->state().isLoading() || page->runningTasks() > 0) && timer.elapsed() < 10000)
        loop.processEvents(QEventLoop::AllEvents, 20);
    loop.processEvents();
    if (dialOpen)
        page->exportDial()->setOpen(true);
    loop.processEvents();
    return window;
}

} // namespace

GALLERY_ENTRY(StatisticsPage_wide) {
    return statisticsPage(1200, EntityType::employee, ViewType::monthly, false);
}
GALLERY_ENTRY(StatisticsPage_wide_dialOpen) {
    return statisticsPage(1200, EntityType::vehicle, ViewType::total, true);
}
GALLERY_ENTRY(StatisticsPage_narrow) {
    return statisticsPage(560, EntityType::employee, ViewType::total, false);
}
GALLERY_ENTRY(StatisticsPage_narrow_dialOpen) {
    return statisticsPage(560, EntityType::vehicle, ViewType::yearly, true);
}

// The first page of the PDF export as poppler draws it.
GALLERY_ENTRY(StatisticsPdf_firstPage) {
    PdfFontLoader& fonts = context().pdfFonts();
    fonts.loadFonts();
    TempStore dir;
    QFile pdf(dir.filePath("statistiche.pdf"));
    pdf.open(QIODevice::WriteOnly);
    pdf.write(StatisticsPdf::encode(pdfData(), fonts));
    // Closing writes out what is still buffered, before another program reads the file.
    pdf.close();
    // Blocks until pdftoppm ends. The options -f 1 and -l 1 limit it to the first page, and
    // -singlefile leaves the page number out of the name, so the result is page.png.
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                       pdf.fileName(), dir.filePath("page")});
    auto* label = new QLabel();
    // The image is read into memory here, so the label does not need the folder once dir goes out
    // of scope.
    label->setPixmap(QPixmap(dir.filePath("page.png")));
    return label;
}
