// (a) DatabaseHelper::batchInsert of 10,000 new engagement rows (queued to the cache's worker and awaited) against a
// hand-written prepared INSERT OR REPLACE of the same rows in one transaction on the sqlite3 C API. Target: within
// 1.5x.
// (a2) The same 10,000 rows again as rows (a JSON tree): the helper neither binds nor writes rows it wrote last;
// against the hand-written INSERT OR REPLACE, which rewrites them.
// (a4) The same answer's bytes again, as every board load writes its window through: the helper does not even read
// an answer it wrote last. Target: under 10 ms (5 % of a load).
// (a3) What a write-through of those rows costs the calling (UI) thread: batchInsertLater returns once queued.
// Target: under 1 ms.
// (b) A cached list read of 5,000 rows through RepositoryHelper (HTTP, decode, real Engagement records with their
// dates, write-through) against a bare QNetworkAccessManager GET and JSON parse of the same body. Target: within 2x.
#include "bench_common.h"
#include "core/database/database_helper.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/utils/local_time_zone.h"
#include "data/models/engagement.h"
#include "data/repositories/detail/repository_helper.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"
#include "support/test_data_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::engagementRow;
using BenchCommon::median;

Json engagements(int count, int company, int firstId) {
    Json rows = Json::array();
    for (int i = 0; i < count; ++i)
        rows.push_back(engagementRow(firstId + i, company));
    return rows;
}

// The same rows written by hand on the sqlite3 C API: one prepared statement, one transaction.
void handWritten(QSqlDatabase& db, const Json& rows) {
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());
    std::string columns;
    std::string marks;
    for (auto it = rows[0].begin(); it != rows[0].end(); ++it) {
        columns += (columns.empty() ? "" : ",") + it.key();
        marks += marks.empty() ? "?" : ",?";
    }
    sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
    const std::string sql = "INSERT OR REPLACE INTO EN01_ENGAGEMENTS (" + columns + ") VALUES (" + marks + ")";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(handle, sql.c_str(), int(sql.size()), &insert, nullptr);
    for (const auto& row : rows) {
        int i = 0;
        for (auto it = row.begin(); it != row.end(); ++it) {
            ++i;
            const Json& value = it.value();
            if (value.is_number_integer())
                sqlite3_bind_int64(insert, i, value.get<qint64>());
            else if (value.is_number_float())
                sqlite3_bind_double(insert, i, value.get<double>());
            else if (value.is_string())
                sqlite3_bind_text(insert, i, value.get_ref<const std::string&>().c_str(),
                                  int(value.get_ref<const std::string&>().size()), SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, i);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QCoreApplication app(argc, argv);
    TempStore dir;
    PreferencesStore prefs(dir.filePath("prefs.json"));
    PreferencesStore::setInstance(&prefs);
    FakeConnectivity connectivity;
    const int rounds = 9;

    // (a)
    const Json rows = engagements(10000, 1, 1);
    DatabaseHelper helper(dir.filePath("bench_cache.db"));
    QSqlDatabase db = awaitTask(helper.database());
    std::vector<double> viaHelper, byHand;
    for (int round = 0; round < rounds; ++round) {
        QSqlQuery(db).exec("DELETE FROM EN01_ENGAGEMENTS");
        // The helper takes its rows (the write runs later, on its worker): the copy is the caller's, not timed.
        Json copy = rows;
        QElapsedTimer timer;
        timer.start();
        awaitTask(helper.batchInsert("EN01_ENGAGEMENTS", std::move(copy)));
        viaHelper.push_back(elapsedMs(timer));
        QSqlQuery(db).exec("DELETE FROM EN01_ENGAGEMENTS");
        timer.restart();
        handWritten(db, rows);
        byHand.push_back(elapsedMs(timer));
    }
    const double a = median(viaHelper) / median(byHand);
    std::printf("(a) batchInsert 10000 rows: helper %.1f ms, hand-written %.1f ms, ratio %.2fx (target <= 1.5x)\n",
                median(viaHelper), median(byHand), a);

    std::vector<double> sameAgain, rewritten, queued;
    // The hand-written rewrites come from another connection, which the helper must then read as a change: they
    // run apart from the helper's loads, as another program's writes would.
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        handWritten(db, rows);
        rewritten.push_back(elapsedMs(timer));
    }
    Json first = rows;
    awaitTask(helper.batchInsert("EN01_ENGAGEMENTS", std::move(first)));
    for (int round = 0; round < rounds; ++round) {
        Json again = rows;
        QElapsedTimer timer;
        timer.start();
        awaitTask(helper.batchInsert("EN01_ENGAGEMENTS", std::move(again)));
        sameAgain.push_back(elapsedMs(timer));
        Json copy = rows;
        timer.restart();
        helper.batchInsertLater("EN01_ENGAGEMENTS", std::move(copy), "bench: ");
        queued.push_back(elapsedMs(timer));
        awaitTask(helper.settled());
    }
    std::printf("(a2) the same 10000 rows again, as rows: helper %.1f ms, hand-written rewrite %.1f ms, ratio %.2fx\n",
                median(sameAgain), median(rewritten), median(sameAgain) / median(rewritten));
    const QByteArray answer = QByteArray::fromStdString(rows.dump());
    helper.batchInsertLater("EN01_ENGAGEMENTS", answer, "bench: ");
    awaitTask(helper.settled());
    std::vector<double> sameAnswer;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        helper.batchInsertLater("EN01_ENGAGEMENTS", answer, "bench: ");
        awaitTask(helper.settled());
        sameAnswer.push_back(elapsedMs(timer));
    }
    // A board load is some 200 ms of the app's time: 5 % of it is 10 ms.
    std::printf("(a4) the same answer's %.1f MB again, as a load writes it through: helper %.1f ms (target < 10 ms, "
                "5%% of a 200 ms load: %s)\n",
                answer.size() / 1e6, median(sameAnswer), median(sameAnswer) < 10 ? "OK" : "OVER TARGET");
    std::printf("(a3) write-through of 10000 rows on the calling thread: %.3f ms (target < 1 ms)\n", median(queued));

    // (b)
    TestDataService service({{"EN01", engagements(5000, 1, 1)}});
    service.installSettings();
    const QString endpoint = "EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_ISDELETED=0&order_by=EN01_DATE_INI ASC";
    CachedRead read;
    read.method = "getEngagementsByCompany";
    read.endpoint = endpoint;
    read.table = "EN01_ENGAGEMENTS";
    read.where = "EN01_ID_CM01 = ? AND EN01_ISDELETED = 0";
    read.arguments = {1};
    read.orderBy = "EN01_DATE_INI ASC";
    ApiClient api;
    QNetworkAccessManager bare;
    const QUrl url(service.baseUrl() + "/api-new/v1/" + endpoint);
    std::vector<double> cachedRead, bareRead;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto records = awaitTask(RepositoryHelper::readList<Engagement>(api, helper, read));
        cachedRead.push_back(elapsedMs(timer));
        if (records.size() != 5000)
            std::printf("unexpected row count %lld\n", qlonglong(records.size()));

        timer.restart();
        QNetworkRequest request(url);
        request.setRawHeader("X-Api-Key", service.accessKey().toUtf8());
        std::unique_ptr<QNetworkReply> reply(bare.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QByteArray body = reply->readAll();
        const Json parsed = Json::parse(body.begin(), body.end());
        bareRead.push_back(elapsedMs(timer));
        if (parsed.size() != 5000)
            std::printf("unexpected bare row count\n");
    }
    const double b = median(cachedRead) / median(bareRead);
    std::printf("(b) cached list read 5000 rows: helper %.1f ms, bare GET+parse %.1f ms, ratio %.2fx (target <= 2x)\n",
                median(cachedRead), median(bareRead), b);
    PreferencesStore::setInstance(nullptr);
    return 0;
}
