/*
 * Takes each read, write and removal through the same stages: the gate, which suspends it while
 * the store is held, the keychain job, the optional answer wait, then a look at the job's error.
 * Releasing the store resumes the waiting operations in the order they came. Failures are logged
 * with the key, not thrown to the caller.
 */
#include "presentation/app/keychain_credential_store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

#include <qt6keychain/keychain.h>

namespace {
// Runs the job on the key; the finished job tells how it went.
QCoro::Task<> run(QKeychain::Job& job, QString key) {
    // The job is a local of the calling coroutine, which still reads its error afterwards;
    // deleting itself would destroy it twice.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

void report(const char* what, const QString& key, const QKeychain::Job& job) {
    qInfo().noquote()
        << QStringLiteral("CredentialStore: %1 %2 failed: %3").arg(QString::fromLatin1(what), key, job.errorString());
}
} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

void KeychainCredentialStore::release() {
    _held = false;
    // A resumed operation runs right here until it next suspends, and may hold the store and queue
    // again; taking the list first keeps such newcomers out of this round.
    const std::vector<std::coroutine_handle<>> ready = std::move(_waiting);
    _waiting.clear();
    for (std::coroutine_handle<> waiter : ready)
        waiter.resume();
}

QCoro::Task<> KeychainCredentialStore::_answered() {
    if (!_answerWait)
        co_return;
    auto wait = _answerWait();
    co_await wait;
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
    Gate gate{this};
    co_await gate;
    QKeychain::ReadPasswordJob job(_service);
    auto ran = run(job, key);
    co_await ran;
    auto answered = _answered();
    co_await answered;
    std::optional<QString> value;
    // A missing entry is an ordinary answer: the value stays empty and nothing is logged.
    if (job.error() == QKeychain::NoError)
        value = job.textData();
    else if (job.error() != QKeychain::EntryNotFound)
        report("read of", key, job);
    co_return value;
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value) {
    Gate gate{this};
    co_await gate;
    QKeychain::WritePasswordJob job(_service);
    job.setTextData(value);
    auto ran = run(job, key);
    co_await ran;
    auto answered = _answered();
    co_await answered;
    if (job.error() != QKeychain::NoError)
        report("write of", key, job);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key) {
    Gate gate{this};
    co_await gate;
    QKeychain::DeletePasswordJob job(_service);
    auto ran = run(job, key);
    co_await ran;
    auto answered = _answered();
    co_await answered;
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        report("removal of", key, job);
}
