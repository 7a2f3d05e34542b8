#include "core/api/general_exception.h"
#include "core/utils/task_registry.h"
#include "support/await_task.h"
#include "support/console_capture.h"
#include "support/repository_fixture.h"

#include <QStringList>
#include <QTest>

using Json = nlohmann::ordered_json;

namespace {

Json company() {
    return {{"CM01", Json::array({{{"CM01_ID", 5}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}})}};
}

// Work that outlives its caller: a read of the service, its end noted by name.
QCoro::Task<> readCompany(ApiClient& api, QStringList* ended, QString name) {
    const QString endpoint = QStringLiteral("CM01_COMPANY/5");
    auto reading = api.get(endpoint);
    co_await reading;
    ended->append(name);
}

// A read that then starts another on the registry, as a page's load starts the next one.
QCoro::Task<> readThenStartAnother(ApiClient& api, TaskRegistry* tasks, QStringList* ended) {
    auto reading = readCompany(api, ended, QStringLiteral("first"));
    co_await reading;
    tasks->start(readCompany(api, ended, QStringLiteral("started meanwhile")));
}

QCoro::Task<> readThenFail(ApiClient& api, QStringList* ended) {
    auto reading = readCompany(api, ended, QStringLiteral("failed"));
    co_await reading;
    throw GeneralException(QStringLiteral("guasto"));
}

// A repository's write-through of an answer: queued on the cache's thread, and the task ends at once.
QCoro::Task<> writeThrough(DatabaseHelper& db, QString doneLine) {
    Json rows = Json::array({{{"CM01_ID", 5}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}});
    db.batchInsertLater(QStringLiteral("CM01_COMPANY"), std::move(rows), QStringLiteral("Scrittura fallita: "),
                        doneLine);
    co_return;
}

} // namespace

// The owner of the services waits out, through the registry, every task started on them before they go: the tasks
// still running (those they start meanwhile too, and those that fail), and what the cache still owes them.
class TestTaskRegistry : public QObject {
    Q_OBJECT
private slots:
    void waitsForEveryRunningTask_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("waitForAll") << "waitForAll";
        QTest::newRow("waitForAll over an idle cache") << "idle";
        QTest::newRow("its end") << "destroyed";
    }
    void waitsForEveryRunningTask() {
        QFETCH(QString, how);
        RepositoryFixture f(company());
        QStringList ended;
        {
            TaskRegistry tasks;
            tasks.start(readCompany(f.api, &ended, QStringLiteral("read")));
            tasks.start(readThenStartAnother(f.api, &tasks, &ended));
            tasks.start(readThenFail(f.api, &ended));
            // No reply can have come yet: nothing ran the event loop.
            QCOMPARE(tasks.running(), 3);
            QVERIFY(f.db.idle());
            if (how == "waitForAll")
                tasks.waitForAll();
            else if (how == "idle")
                tasks.waitForAll([&f] { return f.db.idle(); });
            if (how != "destroyed") {
                QCOMPARE(tasks.running(), 0);
                ended.sort();
                QCOMPARE(ended, QStringList({"failed", "first", "read", "started meanwhile"}));
            }
        }
        ended.sort();
        QCOMPARE(ended, QStringList({"failed", "first", "read", "started meanwhile"}));
    }

    // A task that ended may still be owed the cache's hand-back (its write-through's line, here): the wait goes on
    // until the cache is idle, so nothing the cache hands back later finds its services gone.
    void waitsForTheCacheToHandBack() {
        RepositoryFixture f;
        ConsoleCapture console;
        TaskRegistry tasks;
        const QString doneLine = QStringLiteral("Azienda scritta nella cache");
        tasks.start(writeThrough(f.db, doneLine));
        QCOMPARE(tasks.running(), 0);
        tasks.waitForAll([&f] { return f.db.idle(); });
        QVERIFY(f.db.idle());
        QCOMPARE(console.count(doneLine), 1);
        QCOMPARE(awaitTask(f.db.count(QStringLiteral("CM01_COMPANY"))), qint64(1));
    }
};

QTEST_GUILESS_MAIN(TestTaskRegistry)
#include "tst_task_registry.moc"
