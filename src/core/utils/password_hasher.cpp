/*
 * Turns passwords into salted PBKDF2 strings and checks passwords against them. A stored string
 * carries scheme, iteration count, salt and hash joined by $, so a check needs only it and the
 * password. The async forms run the same two functions on a separate thread and await the result.
 * The shared iteration count is atomic and steers new hashes only.
 */
#include "core/utils/password_hasher.h"

#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QPromise>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

namespace {

const QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
std::atomic<int> gIterations{PasswordHasher::defaultIterations};

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

// Runs work on a thread of its own, which deletes itself when done; the caller awaits the future, so its event
// loop keeps running. A plain function on purpose: the work is never a coroutine's parameter.
template <class T, class Work> QFuture<T> runOffThread(Work work) {
    // Shared because the thread's function keeps a copy of the pointer, while a QPromise can only
    // be moved.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThread* thread = QThread::create([promise, work]() {
        promise->addResult(work());
        promise->finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

} // namespace

void PasswordHasher::setIterations(int iterations) {
    // verify refuses a count below 1, so hash must never write one.
    gIterations = iterations < 1 ? 1 : iterations;
}

int PasswordHasher::iterations() {
    return gIterations;
}

QString PasswordHasher::hash(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The generator fills 32-bit words, 4 for 16 bytes, so the salt size must stay a multiple of
    // 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    // Read once, so the count written is the count used even if setIterations runs meanwhile.
    const int rounds = gIterations;
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(password, salt, rounds).toBase64()));
}

bool PasswordHasher::verify(const QString& password, const std::optional<QString>& stored) {
    if (!stored || password.isEmpty())
        return false;
    const QStringList parts = stored->split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    // Taken from the string, so hashes made under another setting still verify.
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1)
        return false;
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray derived = derive(password, QByteArray::fromBase64(parts[2].toLatin1()), rounds);
    // The loop below indexes both arrays by one length, so the decoded hash must be exactly 32
    // bytes.
    if (expected.isEmpty() || derived.size() != expected.size())
        return false;
    // Differing bits gather here and the loop never stops early, so its duration does not show
    // where a mismatch lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < derived.size(); ++i)
        difference |= static_cast<unsigned char>(derived[i] ^ expected[i]);
    return difference == 0;
}

QCoro::Task<QString> PasswordHasher::hashAsync(QString password) {
    QFuture<QString> future = runOffThread<QString>([password]() { return hash(password); });
    QString hashed = co_await future;
    co_return hashed;
}

QCoro::Task<bool> PasswordHasher::verifyAsync(QString password, std::optional<QString> stored) {
    if (!stored || password.isEmpty())
        co_return false;
    QFuture<bool> future = runOffThread<bool>([password, stored]() { return verify(password, stored); });
    const bool matches = co_await future;
    co_return matches;
}
