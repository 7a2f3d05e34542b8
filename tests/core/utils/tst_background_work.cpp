#include "core/utils/background_work.h"
#include "core/utils/parallel_runs.h"

#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Notes the thread its last copy dies on.
struct Witness {
    std::shared_ptr<std::atomic<QThread*>> diedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    Witness() = default;
    Witness(const Witness&) = default;
    Witness(Witness&& other) noexcept : diedOn(std::move(other.diedOn)) {}
    ~Witness() {
        if (diedOn && diedOn.use_count() == 2)
            diedOn->store(QThread::currentThread());
    }
};

// The threads a piece of work ran on, from any of them.
struct ThreadsSeen {
    std::mutex lock;
    std::multiset<QThread*> threads;
    void note() {
        const std::lock_guard<std::mutex> held(lock);
        threads.insert(QThread::currentThread());
    }
    std::size_t distinct() const { return std::set<QThread*>(threads.begin(), threads.end()).size(); }
};

} // namespace

class TestBackgroundWork : public QObject {
    Q_OBJECT

private slots:
    // A released value dies on the release thread, however soon that thread gets to it: never back on the caller's.
    void releaseDestroysOffTheCallingThread() {
        for (int round = 0; round < 50; ++round) {
            Witness witness;
            const auto diedOn = witness.diedOn;
            BackgroundWork::release(std::move(witness));
            QTRY_VERIFY_WITH_TIMEOUT(diedOn->load() != nullptr, 30000);
            QVERIFY(diedOn->load() != QThread::currentThread());
        }
    }

    // Once on each kept thread, none taking two and none left out, while other work also waits for the threads; the
    // finish comes back on the caller's thread once every one has ended.
    void onEachThreadTakesEveryKeptThreadOnce_data() {
        QTest::addColumn<int>("alongside"); // other work submitted just before
        QTest::newRow("idle threads") << 0;
        QTest::newRow("threads still busy") << 6;
    }
    void onEachThreadTakesEveryKeptThreadOnce() {
        QFETCH(int, alongside);
        std::atomic<int> otherDone{0};
        for (int i = 0; i < alongside; ++i)
            BackgroundWork::submit([] { QThread::msleep(20); }, [&otherDone] { ++otherDone; });
        ThreadsSeen seen;
        std::atomic<int> ranBeforeFinish{-1};
        QThread* finishedOn = nullptr;
        BackgroundWork::onEachThread([&seen] { seen.note(); },
                                     [&] {
                                         finishedOn = QThread::currentThread();
                                         ranBeforeFinish = int(seen.threads.size());
                                     });
        QTRY_VERIFY_WITH_TIMEOUT(finishedOn != nullptr, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(otherDone.load(), alongside, 30000);
        QCOMPARE(finishedOn, QThread::currentThread());
        QCOMPARE(int(seen.threads.size()), BackgroundWork::threadCount());
        QCOMPARE(seen.distinct(), seen.threads.size());
        QCOMPARE(ranBeforeFinish.load(), int(seen.threads.size()));
        QVERIFY(!seen.threads.count(QThread::currentThread()));
    }

    // The decoding's runs: one on each thread that the widest run goes on, the caller's among them; called from one
    // of those threads (a run that starts runs of its own), it runs there alone instead of waiting for ever.
    void parallelRunsOnEachThread() {
        ThreadsSeen seen;
        std::atomic<int> told{0};
        ParallelRuns::onEachThread([&](int runs) {
            told = runs;
            seen.note();
        });
        QCOMPARE(int(seen.threads.size()), ParallelRuns::runsFor(1 << 20, 1));
        QCOMPARE(told.load(), int(seen.threads.size()));
        QCOMPARE(seen.distinct(), seen.threads.size());
        QCOMPARE(seen.threads.count(QThread::currentThread()), std::size_t(1));

        ThreadsSeen nested;
        std::atomic<int> nestedRuns{0};
        ParallelRuns::run(2, [&](int index) {
            if (index == 1)
                ParallelRuns::onEachThread([&](int runs) {
                    nestedRuns = runs;
                    nested.note();
                });
        });
        QCOMPARE(nestedRuns.load(), 1);
        QCOMPARE(nested.threads.size(), std::size_t(1));
        QVERIFY(!nested.threads.count(QThread::currentThread()));
    }

    // Pieces handed over one at a time: each runs once, off the caller's thread, while the caller goes on; wait()
    // returns once all have ended, with the failure of the first started of those that failed. Started from one of
    // the pool's own threads, a piece runs where it is started.
    void streamRunsEveryPieceAndTellsTheFirstFailure_data() {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<bool>("fromThePool");
        QTest::newRow("none") << 0 << QList<int>() << false;
        QTest::newRow("more pieces than threads") << 40 << QList<int>() << false;
        QTest::newRow("failures, the first started told") << 40 << QList<int>{31, 7, 12} << false;
        QTest::newRow("from the pool's own thread") << 5 << QList<int>{3} << true;
    }
    void streamRunsEveryPieceAndTellsTheFirstFailure() {
        QFETCH(int, pieces);
        QFETCH(QList<int>, failing);
        QFETCH(bool, fromThePool);
        std::vector<std::atomic<int>> ran(static_cast<std::size_t>(pieces));
        ThreadsSeen seen;
        QThread* caller = nullptr;
        std::optional<int> told;
        const auto hand = [&] {
            caller = QThread::currentThread();
            ParallelRuns::Stream stream;
            for (int i = 0; i < pieces; ++i)
                stream.start([&, i] {
                    QThread::usleep(200);
                    ++ran[std::size_t(i)];
                    seen.note();
                    if (failing.contains(i))
                        throw std::runtime_error(std::to_string(i));
                });
            try {
                stream.wait();
            } catch (const std::runtime_error& e) {
                told = std::stoi(e.what());
            }
        };
        if (fromThePool)
            ParallelRuns::run(2, [&](int index) {
                if (index == 1)
                    hand();
            });
        else
            hand();
        for (const std::atomic<int>& count : ran)
            QCOMPARE(count.load(), 1);
        QCOMPARE(told, failing.isEmpty() ? std::nullopt
                                         : std::optional<int>(*std::min_element(failing.begin(), failing.end())));
        if (fromThePool)
            QCOMPARE(seen.distinct(), std::size_t(pieces ? 1 : 0));
        QCOMPARE(seen.threads.count(caller), fromThePool ? std::size_t(pieces) : std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_background_work.moc"
