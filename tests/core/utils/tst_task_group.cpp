/*
 * Exercises the helpers that keep or rethrow the failures of coroutine tasks and plain functions,
 * and the one that waits for a whole group. Tasks driven by timers end after a chosen delay, note
 * their value in a list the test owns, then return or throw, so a test sees both the outcome and
 * which tasks reached their end. awaitTask brings each outcome back into the ordinary code of a
 * test, exceptions included.
 */
#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/utils/task_group.h"
#include "support/await_task.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <vector>

namespace {

// A task that ends after the given time with its value, or with a failure when failing.
QCoro::Task<int> later(int ms, int value, bool failing, QList<int>* ended) {
    // The timer is a local of the coroutine, so its frame keeps it alive while the task is
    // suspended.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    auto fired = qCoro(timer).waitForTimeout();
    co_await fired;
    // Noted before the throw, so a failing task counts as ended too; awaitAll() relies on that
    // when it expects three entries.
    ended->append(value);
    if (failing)
        throw GeneralException(QStringLiteral("fallito %1").arg(value));
    co_return value;
}

QCoro::Task<> laterVoid(int ms, int value, bool failing, QList<int>* ended) {
    auto task = later(ms, value, failing, ended);
    co_await task;
}

} // namespace

class TaskGroupTest : public QObject {
    Q_OBJECT
private slots:
    void settleKeepsValueOrFailure() {
        QList<int> ended;
        Settled<int> good = awaitTask(settle(later(1, 7, false, &ended)));
        QVERIFY(good.ok());
        QCOMPARE(good.get(), 7);
        Settled<int> bad = awaitTask(settle(later(1, 8, true, &ended)));
        QVERIFY(!bad.ok());
        QVERIFY(!bad.value);
        QCOMPARE(AppException::describe(bad.failure), QStringLiteral("Exception: fallito 8"));
        // get() throws the kept exception with its own type instead of giving a made-up value.
        QVERIFY_THROWS_EXCEPTION(GeneralException, bad.get());
        Settled<void> voidBad = awaitTask(settle(laterVoid(1, 9, true, &ended)));
        QVERIFY(voidBad.failure);
    }

    void awaitAll_data() {
        QTest::addColumn<QList<bool>>("failing");
        QTest::addColumn<QString>("thrown");
        QTest::newRow("none fails") << QList<bool>{false, false, false} << QString();
        QTest::newRow("first fails, the others still end")
            << QList<bool>{true, false, false} << QStringLiteral("Exception: fallito 1");
        // Order is the place in the vector, not the time of failing: the third task fails after 1
        // ms and the second after 5 ms, yet "fallito 2" must come out.
        QTest::newRow("two fail: the first in order is thrown")
            << QList<bool>{false, true, true} << QStringLiteral("Exception: fallito 2");
    }
    void awaitAll() {
        QFETCH(QList<bool>, failing);
        QFETCH(QString, thrown);
        // The first task ends last, so a helper that gave up at the first failure would leave it running.
        const QList<int> delays{60, 5, 1};
        for (bool voids : {false, true}) {
            QList<int> ended;
            QString caught;
            QList<int> values;
            try {
                if (voids) {
                    std::vector<QCoro::Task<>> tasks;
                    for (int i = 0; i < 3; ++i)
                        tasks.push_back(laterVoid(delays[i], i + 1, failing[i], &ended));
                    // The leading :: is needed, since the test method of the same name hides the
                    // free function here.
                    awaitTask(::awaitAll(std::move(tasks)));
                } else {
                    std::vector<QCoro::Task<int>> tasks;
                    for (int i = 0; i < 3; ++i)
                        tasks.push_back(later(delays[i], i + 1, failing[i], &ended));
                    const std::vector<int> answered = awaitTask(::awaitAll(std::move(tasks)));
                    values = QList<int>(answered.begin(), answered.end());
                }
            } catch (...) {
                caught = AppException::describe(std::current_exception());
            }
            QCOMPARE(caught, thrown);
            QCOMPARE(ended.size(), 3);
            // Answers follow the order of the tasks: delays of 60, 5 and 1 ms end them last to
            // first, yet the values must be 1, 2, 3.
            if (!voids && thrown.isEmpty())
                QCOMPARE(values, (QList<int>{1, 2, 3}));
        }
    }

    void attemptKeepsValueOrFailure() {
        Settled<int> good = attempt([] { return 3; });
        QCOMPARE(good.get(), 3);
        Settled<int> bad = attempt([]() -> int { throw GeneralException(QStringLiteral("no")); });
        QCOMPARE(AppException::describe(bad.failure), QStringLiteral("Exception: no"));
        int ran = 0;
        // The counter shows that attempt runs the function, and runs it once, even when there is
        // no value to keep.
        Settled<void> done = attempt([&ran] { ++ran; });
        QVERIFY(done.ok());
        QCOMPARE(ran, 1);
    }

    void rethrowFirst() {
        auto first = std::make_exception_ptr(GeneralException(QStringLiteral("a")));
        auto second = std::make_exception_ptr(GeneralException(QStringLiteral("b")));
        // A list without failures gives a null exception_ptr, so a caller can test the result
        // before rethrowing.
        QCOMPARE(firstFailure({nullptr, nullptr}), std::exception_ptr());
        QCOMPARE(AppException::describe(firstFailure({nullptr, first, second})), QStringLiteral("Exception: a"));
        QVERIFY_THROWS_EXCEPTION(GeneralException, ::rethrowFirst({nullptr, second}));
    }
};

QTEST_GUILESS_MAIN(TaskGroupTest)
#include "tst_task_group.moc"
