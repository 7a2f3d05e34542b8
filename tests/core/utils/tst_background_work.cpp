#include "core/utils/background_work.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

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
};

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_background_work.moc"
