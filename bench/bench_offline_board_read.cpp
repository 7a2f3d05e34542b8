// The board's offline read: EngagementRepository::getEngagementsByCompany over a 60-day window while offline, so
// that it is answered from the cache (the refusal, the cache's counts and window query on its worker, the records
// with their dates, made straight from the columns), against a floor that runs the same SQL on the sqlite3 C API
// straight into plain structs. Target: at most 1.5x the floor and under 50 ms for 10,000 cached engagements, also
// when the cache holds a longer history.
#include "bench_common.h"
#include "core/database/database_helper.h"
#include "core/services/connectivity_service.h"
#include "core/services/preferences_store.h"
#include "core/utils/local_time_zone.h"
#include "data/repositories/engagement_repository.h"
#include "support/await_task.h"
#include "support/fake_connectivity_monitor.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QtGlobal>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

using BenchCommon::elapsedMs;
using BenchCommon::median;

const QDate firstDay(2024, 3, 1);
const int windowDays = 60;

// One of count engagements spread over the window's days and hours; offsetDays moves it out of the window.
Json engagementRow(int id, int company, int offsetDays) {
    const QDateTime start(firstDay.addDays(id % windowDays + offsetDays), QTime(6 + id % 12, (id * 7) % 60));
    Json row = BenchCommon::engagementRow(id, company);
    row["EN01_DATE_INI"] = start.toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    row["EN01_DATE_END"] = start.addSecs(5400).toString("yyyy-MM-ddTHH:mm:ss.zzz").toStdString();
    return row;
}

struct PlainEngagement {
    qint64 id = 0;
    qint64 company = 0;
    std::string title, start, end, destName, destPhone, address, maps, note, created, changed, guid, colour;
    qint64 deleted = 0;
    qint64 series = 0;
};

std::string text(sqlite3_stmt* statement, int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return value ? std::string(value, std::size_t(sqlite3_column_bytes(statement, column))) : std::string();
}

// The floor: the repository's counts and window query, bound and stepped on the C API, each row into a struct.
size_t floorRead(sqlite3* handle, const QString& where, const QVariantList& arguments) {
    const auto count = [handle](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, 1);
        sqlite3_step(statement);
        const qint64 total = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return total;
    };
    count("SELECT COUNT(*) FROM EN01_ENGAGEMENTS WHERE EN01_ID_CM01 = ?");
    count("SELECT COUNT(*) FROM EN01_ENGAGEMENTS WHERE EN01_ID_CM01 = ? AND EN01_ISDELETED = 0");
    const QByteArray sql = (QStringLiteral("SELECT * FROM EN01_ENGAGEMENTS WHERE ") + where +
                            QStringLiteral(" ORDER BY EN01_DATE_INI ASC"))
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i].typeId() == QMetaType::Int)
            sqlite3_bind_int64(statement, int(i) + 1, arguments[i].toInt());
        else {
            const QByteArray value = arguments[i].toString().toUtf8();
            sqlite3_bind_text(statement, int(i) + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
    }
    std::vector<PlainEngagement> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        PlainEngagement row;
        row.id = sqlite3_column_int64(statement, 0);
        row.company = sqlite3_column_int64(statement, 1);
        row.title = text(statement, 2);
        row.start = text(statement, 3);
        row.end = text(statement, 4);
        row.destName = text(statement, 5);
        row.destPhone = text(statement, 6);
        row.address = text(statement, 7);
        row.maps = text(statement, 8);
        row.note = text(statement, 9);
        row.created = text(statement, 10);
        row.changed = text(statement, 11);
        row.guid = text(statement, 12);
        row.deleted = sqlite3_column_int64(statement, 13);
        row.colour = text(statement, 14);
        row.series = sqlite3_column_int64(statement, 15);
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows.size();
}

void run(const char* name, int inWindow, int history) {
    TempStore dir;
    DatabaseHelper helper(dir.filePath("bench_offline.db"));
    Json rows = Json::array();
    for (int id = 1; id <= inWindow; ++id)
        rows.push_back(engagementRow(id, 1, 0));
    // Older engagements of the same company, months before the window.
    for (int id = 1; id <= history; ++id)
        rows.push_back(engagementRow(inWindow + id, 1, -windowDays * (1 + id % 6) - 1));
    awaitTask(helper.batchInsert("EN01_ENGAGEMENTS", rows));
    QSqlDatabase db = awaitTask(helper.database());
    sqlite3* handle = *static_cast<sqlite3* const*>(db.driver()->handle().constData());

    const std::optional<QDateTime> start = QDateTime(firstDay, QTime(0, 0));
    const std::optional<QDateTime> end = QDateTime(firstDay.addDays(windowDays - 1), QTime(0, 0));
    QString where;
    QVariantList arguments;
    EngagementRepository::offlineWindowQuery(1, start, end, where, arguments);

    ApiClient api;
    const int rounds = 9;
    std::vector<double> viaRepository, floor;
    // The console lines of the read go nowhere: they are not what is measured.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        EngagementRepository repository(api, helper);
        const auto engagements = awaitTask(repository.getEngagementsByCompany(1, start, end));
        viaRepository.push_back(elapsedMs(timer));
        if (engagements.size() != inWindow)
            std::printf("unexpected count %lld\n", qlonglong(engagements.size()));

        timer.restart();
        const size_t plain = floorRead(handle, where, arguments);
        floor.push_back(elapsedMs(timer));
        if (plain != size_t(inWindow))
            std::printf("unexpected floor count %zu\n", plain);
    }
    qInstallMessageHandler(previous);
    const double figure = median(viaRepository);
    const double base = median(floor);
    const bool met = figure < 50 && figure <= 1.5 * base;
    std::printf("%s: repository %.1f ms, floor (C API into structs) %.1f ms, ratio %.2fx (target <= 1.5x and < 50 "
                "ms)%s\n",
                name, figure, base, figure / base, met ? "" : "  ** over target **");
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
    connectivity.service().setLogicalOffline(true);
    run("offline board read, 10000 cached in a 60-day window", 10000, 0);
    run("offline board read, 10000 in the window + 20000 older", 10000, 20000);
    PreferencesStore::setInstance(nullptr);
    return 0;
}
