// The vehicle register over 5,000 vehicles: from the start of the load to the first painted list, against a floor
// of the same two GETs (the vehicles and their calendar links) over a plain QNetworkAccessManager, one parse of the
// vehicles' answer (Qt's JSON reader) into the texts of a plain QListView and that view's first paint. Target:
// within 1.5 times.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"

#include "data/repositories/vehicle_repository.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "support/await_task.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringListModel>
#include <QTest>

#include <cstdio>

namespace {
nlohmann::ordered_json seed(int count) {
    auto vehicles = nlohmann::ordered_json::array();
    for (int id = 1; id <= count; ++id)
        vehicles.push_back({{"VE01_ID", id},
                            {"VE01_ID_CM01", 1},
                            {"VE01_NAME", "Veicolo " + std::to_string(id)},
                            {"VE01_PLATE", "AB" + std::to_string(100000 + id)},
                            {"VE01_SERIAL", "SN" + std::to_string(id)},
                            {"VE01_ISDELETED", 0},
                            {"VE01_ISACTIVE", id % 7 ? 1 : 0},
                            {"VE01_POSITION", 10.0 * id},
                            {"VE01_IMG_EXT", ""},
                            {"VE01_ID_CM02", 0},
                            {"VE01_DATE_NEXT_REV", "2026-04-01T00:00:00.000"},
                            {"VE01_ALERT_NEXT_REV", id % 3 ? 1 : 0},
                            {"VE01_ALERT_DAYS_BEF_REV", 30}});
    return {{"CM01", {{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Bench"}, {"CM01_ISDELETED", 0}}}}, {"VE01", vehicles}};
}
QByteArray rawGet(QNetworkReply* reply) {
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

QNetworkReply* send(QNetworkAccessManager& http, const QString& endpoint) {
    const InstallationSettings& settings = InstallationSettings::instance();
    QNetworkRequest request(QUrl(settings.dataServiceBase + "/api-new/v1/" + endpoint, QUrl::TolerantMode));
    request.setRawHeader("Content-Type", "application/json; charset=UTF-8");
    request.setRawHeader("X-Api-Key", settings.accessKey.toUtf8());
    return http.get(request);
}

// The floor: the page's two reads, one parse, a plain list of "name  plate" texts, painted once.
qsizetype floorList(QNetworkAccessManager& http) {
    QNetworkReply* vehicles =
        send(http, "VE01_VEHICLES?VE01_ID_CM01=1&VE01_ISDELETED=0&order_by=VE01_POSITION+ASC&limit=9999");
    QNetworkReply* links = send(http, "LK04_LINKS_VE01_CM02?LK04_ID_CM01=1");
    const QByteArray body = rawGet(vehicles);
    rawGet(links);
    const QJsonArray rows = QJsonDocument::fromJson(body).array();
    QStringList texts;
    texts.reserve(rows.size());
    for (const QJsonValue& row : rows) {
        const QJsonObject vehicle = row.toObject();
        texts << vehicle.value(QLatin1String("VE01_NAME")).toString() + QLatin1String("  ") +
                     vehicle.value(QLatin1String("VE01_PLATE")).toString();
    }
    auto* model = new QStringListModel(texts);
    auto* view = new QListView;
    view->setUniformItemSizes(true);
    view->setModel(model);
    model->setParent(view);
    view->resize(1200, 800);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    view->viewport()->grab();
    const qsizetype shown = model->rowCount();
    view->close();
    return shown;
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    const int count = 5000;
    PageTestContext t(seed(count));
    t.prefs.setInt("api_timeout_seconds", 60);
    Employee admin;
    admin.id = 1;
    admin.companyId = 1;
    admin.isAdmin = true;
    t.show(new VehicleListPage(*t.context, admin)); // warms the service, the cache and the fonts
    QTest::qWait(2000);

    QNetworkAccessManager http;
    std::vector<double> page, floor;
    for (int round = 0; round < 17; ++round) {
        QElapsedTimer timer;
        timer.start();
        const qsizetype listed = floorList(http);
        if (listed != count)
            std::fprintf(stderr, "the floor listed %lld rows\n", static_cast<long long>(listed));
        const double floorMs = BenchCommon::elapsedMs(timer);

        timer.restart();
        auto* list = new VehicleListPage(*t.context, admin);
        t.show(list);
        while (list->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        list->listView()->viewport()->grab(); // the first painted list
        const double pageMs = BenchCommon::elapsedMs(timer);
        if (list->filteredVehicles().size() != count)
            std::fprintf(stderr, "page shows %lld rows\n", static_cast<long long>(list->filteredVehicles().size()));
        // The page's cache write goes on after its paint; it ends before the next floor starts, so that it slows
        // neither side.
        while (!t.db.idle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        if (round >= 2) {
            floor.push_back(floorMs);
            page.push_back(pageMs);
        }
    }
    const double pageMs = BenchCommon::median(page);
    const double floorMs = BenchCommon::median(floor);
    std::printf("vehicle list, %d vehicles: page to first painted list %.1f ms, plain QListView floor %.1f ms, "
                "ratio %.2f (target <= 1.50: %s)\n",
                count, pageMs, floorMs, pageMs / floorMs, pageMs / floorMs <= 1.5 ? "OK" : "OVER TARGET");
    return 0;
}
