// A list GET of 5,000 engagements (one company, ordered by start) through the data service over HTTP, against
// the same SELECT and JSON encoding run directly on the store. Target: the service within 2x of the direct path.
#include "bench_common.h"
#include "data_store.h"
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <vector>

using nlohmann::ordered_json;

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::engagementRow;
using BenchCommon::median;

ordered_json engagements(int count) {
    ordered_json rows = ordered_json::array();
    for (int i = 1; i <= count + 500; ++i)
        rows.push_back(engagementRow(i, i <= count ? 1 : 2));
    return rows;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rows = 5000;
    const int rounds = 15;
    TestDataService service({{"EN01", engagements(rows)}});
    HttpProbe http(service.baseUrl(), service.accessKey());
    const QString path = "/api-new/v1/EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_ISDELETED=0&order_by=EN01_DATE_INI%20ASC";
    const QString sql = "SELECT EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, EN01_DEST_NAME, "
                        "EN01_DEST_PHONE, EN01_ADDRESS, EN01_MAPS, EN01_NOTE, EN01_CREATION_DATE, EN01_CHANGE_DATE, "
                        "EN01_GUID, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA FROM EN01_ENGAGEMENTS "
                        "WHERE EN01_ID_CM01 = ? AND EN01_ISDELETED = ? ORDER BY EN01_DATE_INI ASC";

    std::vector<double> viaService;
    std::vector<double> direct;
    size_t serviceBytes = 0;
    size_t directBytes = 0;
    for (int round = 0; round < rounds + 2; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto result = http.get(path);
        const double serviceMs = elapsedMs(timer);
        if (result.status != 200) {
            std::fprintf(stderr, "service answered %d\n", result.status);
            return 1;
        }
        serviceBytes = size_t(result.body.size());

        timer.restart();
        QSqlQuery query(service.service().store().database());
        query.setForwardOnly(true);
        query.prepare(sql);
        query.addBindValue(1);
        query.addBindValue(0);
        query.exec();
        const QSqlRecord record = query.record();
        std::vector<std::string> names;
        for (int i = 0; i < record.count(); ++i)
            names.push_back(record.fieldName(i).toStdString());
        ordered_json list = ordered_json::array();
        int count = 0;
        while (query.next()) {
            ordered_json row = ordered_json::object();
            for (int i = 0; i < int(names.size()); ++i) {
                const QVariant value = query.value(i);
                if (value.isNull())
                    row.emplace(names[i], nullptr);
                else if (value.typeId() == QMetaType::LongLong)
                    row.emplace(names[i], value.toLongLong());
                else if (value.typeId() == QMetaType::Double)
                    row.emplace(names[i], value.toDouble());
                else
                    row.emplace(names[i], value.toString().toStdString());
            }
            list.push_back(std::move(row));
            ++count;
        }
        const std::string text = list.dump();
        const double directMs = elapsedMs(timer);
        directBytes = text.size();
        if (count != rows) {
            std::fprintf(stderr, "direct path read %d rows\n", count);
            return 1;
        }
        if (round >= 2) { // two warm-up rounds
            viaService.push_back(serviceMs);
            direct.push_back(directMs);
        }
    }
    const double s = median(viaService);
    const double d = median(direct);
    std::printf("bench_dataservice_list: %d rows, %zu bytes (direct %zu), median of %d rounds\n", rows, serviceBytes,
                directBytes, rounds);
    std::printf("  through the service (HTTP GET, filter + order): %8.2f ms\n", s);
    std::printf("  direct (same SELECT + JSON encoding):           %8.2f ms\n", d);
    std::printf("  ratio service/direct: %.2f (target <= 2.0) %s\n", s / d, s / d <= 2.0 ? "OK" : "OVER TARGET");
    return 0;
}
