#pragma once

#include "core/providers/theme_provider.h"
#include "core/services/image_cache_service.h"
#include "core/utils/clock.h"
#include "data/models/employee.h"
#include "presentation/app/app_context.h"
#include "presentation/app/memory_credential_store.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/statistics/statistics_row.h"
#include "presentation/utils/document_printer.h"
#include "presentation/utils/share_sheet.h"
#include "support/context_services.h"
#include "support/repository_fixture.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimeZone>

#include <functional>
#include <memory>

// The statistics tests' company: three operators and four vehicles with engagements in March and January 2025
// and June 2024, so that each of the six views answers something different. The clock stands at 15 March 2025.
//
// Operators, all time: Mario Rossi 2 (7.25 + 1 h), Luigi Bianchi 3 (1 + 8 + 7.4 h), Anna without surname 1 (7.6 h).
// Vehicles, all time: "gru" 2 (1 + 8 h), "Furgone" 1 (7.25 h), no name 1 (7.4 h), "Zeta" (plate MARIO1) 1 (7.6 h).
namespace StatisticsWorld {

using Json = nlohmann::ordered_json;

inline Json engagement(int id, const char* start, const char* end) {
    return {{"EN01_ID", id},          {"EN01_ID_CM01", 1},    {"EN01_TITLE", "Lavoro " + std::to_string(id)},
            {"EN01_DATE_INI", start}, {"EN01_DATE_END", end}, {"EN01_ISDELETED", 0}};
}

inline Json employee(int id, const char* name, const char* surname, bool admin, const char* imageExtension = "") {
    Json row{{"EM01_ID", id},
             {"EM01_ID_CM01", 1},
             {"EM01_ISADMIN", admin ? 1 : 0},
             {"EM01_ISDELETED", 0},
             {"EM01_ISACTIVE", 1}};
    row["EM01_NAME"] = name ? Json(name) : Json(nullptr);
    row["EM01_SURNAME"] = surname ? Json(surname) : Json(nullptr);
    row["EM01_IMG_EXT"] = imageExtension;
    return row;
}

inline Json vehicle(int id, const char* name, const char* plate) {
    Json row{{"VE01_ID", id}, {"VE01_ID_CM01", 1}, {"VE01_ISDELETED", 0}, {"VE01_ISACTIVE", 1}, {"VE01_PLATE", plate}};
    row["VE01_NAME"] = name ? Json(name) : Json(nullptr);
    return row;
}

inline Json seed() {
    return {
        {"CM01", Json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Uno"}}})},
        {"EM01", Json::array({employee(1, "Mario", "Rossi", true), employee(2, "Luigi", "Bianchi", false),
                              employee(3, "Anna", nullptr, false)})},
        {"VE01", Json::array({vehicle(1, "Furgone", "AA1"), vehicle(2, nullptr, "AA2"), vehicle(3, "gru", "AA3"),
                              vehicle(4, "Zeta", "MARIO1")})},
        {"EN01", Json::array({engagement(1, "2025-03-10T08:00:00.000", "2025-03-10T15:15:00.000"),
                              engagement(2, "2025-03-11T08:00:00.000", "2025-03-11T09:00:00.000"),
                              engagement(3, "2025-01-05T08:00:00.000", "2025-01-05T16:00:00.000"),
                              engagement(5, "2024-06-01T08:00:00.000", "2024-06-01T15:24:00.000"),
                              engagement(6, "2024-06-02T08:00:00.000", "2024-06-02T15:36:00.000")})},
        {"LK01", Json::array({linkRow("LK01", 1, 1, 1, 1), linkRow("LK01", 2, 1, 2, 1), linkRow("LK01", 3, 1, 2, 2),
                              linkRow("LK01", 4, 1, 3, 2), linkRow("LK01", 5, 1, 5, 2), linkRow("LK01", 6, 1, 6, 3)})},
        {"LK02", Json::array({linkRow("LK02", 1, 1, 1, 1), linkRow("LK02", 2, 1, 2, 3), linkRow("LK02", 3, 1, 3, 3),
                              linkRow("LK02", 4, 1, 5, 2), linkRow("LK02", 5, 1, 6, 4)})},
    };
}

inline QDateTime now() {
    return QDateTime(QDate(2025, 3, 15), QTime(10, 30));
}

inline Employee user(int id, bool admin) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    e.isAdmin = admin;
    e.name = id == 1 ? QStringLiteral("Mario") : QStringLiteral("Luigi");
    return e;
}

// "name:engagements:hours" per row, hours as the table shows them.
inline QStringList describe(const QList<StatisticsRow>& rows, EntityType entity) {
    QStringList list;
    for (const auto& row : rows)
        list << QStringLiteral("%1:%2:%3")
                    .arg(row.displayName(entity))
                    .arg(row.totalEngagements)
                    .arg(row.totalHours, 0, 'f', 2);
    return list;
}

// The service, cache and preferences of one test, with the clock standing still.
struct Fixture {
    Fixture() : repositories(seed()), clock(std::make_shared<FixedClock>(now())), context(services(repositories.db)) {
        Clock::setInstance(clock);
        DatabaseHelper::setInstance(&repositories.db);
    }
    ~Fixture() {
        DatabaseHelper::setInstance(nullptr);
        Clock::setInstance(nullptr);
    }
    RepositoryFixture repositories;
    std::shared_ptr<FixedClock> clock;
    UrlOpener urlOpener;
    MemoryCredentialStore credentials;
    TempStore documents;
    ImageCacheService images{documents.path()};
    // What the statistics state is handed: the fixture's service, cache, preferences, connectivity and clock.
    AppContext context;

    // The fixture's services over the given cache (the context's own, or another).
    AppContext::Services services(DatabaseHelper& database) {
        // The theme the widgets of the test follow.
        AppContext::Services services =
            contextServices(database, repositories.connectivity.service(), ThemeProvider::instance(),
                            repositories.prefs, *clock, urlOpener, credentials, images);
        services.installation = repositories.service.installationSettings();
        return services;
    }
};

} // namespace StatisticsWorld

// Share sheet that keeps what it was given.
class RecordingShareSheet : public ShareSheet {
public:
    struct Call {
        QStringList files;
        QString text;
        QString subject;
        QRect anchor;
        QByteArray content; // the first file's bytes as they were at the time
    };
    QCoro::Task<> shareFiles(QStringList files, QString text, QString subject, QRect anchor, QWidget*) override {
        Call call{files, text, subject, anchor, {}};
        if (!files.isEmpty()) {
            QFile file(files.first());
            if (file.open(QIODevice::ReadOnly))
                call.content = file.readAll();
        }
        calls.append(call);
        co_return;
    }
    QList<Call> calls;
};

// Print dialog that keeps the document and accepts at once.
class RecordingPrinter : public DocumentPrinter {
public:
    QCoro::Task<> printDocument(Document document, QWidget*) override {
        documents.append(document);
        if (during)
            during();
        co_return;
    }
    QList<Document> documents;
    // Runs while the dialog would be open.
    std::function<void()> during;
};
