#include "core/database/database_helper.h"
#include "presentation/app/after_login_warm_up.h"
#include "support/await_task.h"
#include "support/temp_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

// The memory made ready after the login: the warm-up ends whatever the cache is, without opening the cache's file,
// and the window's thread goes on turning meanwhile.
class TestAfterLoginWarmUp : public QObject {
    Q_OBJECT

private slots:
    void endsWithoutOpeningTheCache_data() {
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("a cache that can be made") << false;
        QTest::newRow("a file where the cache's folder should be") << true;
    }

    void endsWithoutOpeningTheCache() {
        QFETCH(bool, folderInTheWay);
        TempStore dir;
        const QString folder = dir.filePath("cache");
        if (folderInTheWay) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString path = folder + "/flottaxis_cache.db";
        DatabaseHelper cache(path);
        int turns = 0;
        QTimer ticking;
        connect(&ticking, &QTimer::timeout, this, [&turns] { ++turns; });
        ticking.start(0);
        awaitTask(AfterLoginWarmUp::run(cache));
        ticking.stop();
        QVERIFY(turns > 0);
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestAfterLoginWarmUp)
#include "tst_after_login_warm_up.moc"
