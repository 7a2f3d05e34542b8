// The vehicle register over 5,000 vehicles: from the start of the load to the first painted list, against the
// bare read of the same rows through the repository. The page adds building the rows and painting the visible
// ones, so it should stay within 1.5 times the read.
#include "bench_common.h"

#include "data/repositories/vehicle_repository.h"
#include "presentation/pages/registers/register_list_view.h"
#include "presentation/pages/registers/vehicle_list_page.h"
#include "support/await_task.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QElapsedTimer>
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
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int count = 5000;
    PageTestContext t(seed(count));
    t.prefs.setInt("api_timeout_seconds", 60);
    Employee admin;
    admin.id = 1;
    admin.companyId = 1;
    admin.isAdmin = true;
    t.show(new VehicleListPage(*t.context, admin)); // warms the service, the cache and the fonts
    QTest::qWait(2000);

    std::vector<double> page, read;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            auto repos = t.context->repositories();
            auto vehicles = repos.make<VehicleRepository>();
            const QList<Vehicle> rows = awaitTask(vehicles.getVehiclesByCompany(1), 60000);
            if (rows.size() != count)
                std::fprintf(stderr, "read %lld rows\n", static_cast<long long>(rows.size()));
        }
        read.push_back(BenchCommon::elapsedMs(timer));

        timer.restart();
        auto* list = new VehicleListPage(*t.context, admin);
        t.show(list);
        while (list->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        list->listView()->viewport()->grab(); // the first painted list
        page.push_back(BenchCommon::elapsedMs(timer));
        if (list->filteredVehicles().size() != count)
            std::fprintf(stderr, "page shows %lld rows\n", static_cast<long long>(list->filteredVehicles().size()));
    }
    const double pageMs = BenchCommon::median(page);
    const double readMs = BenchCommon::median(read);
    std::printf("vehicle list, %d vehicles: page to first painted list %.1f ms, bare read %.1f ms, ratio %.2f "
                "(target <= 1.50)\n",
                count, pageMs, readMs, pageMs / readMs);
    return 0;
}
