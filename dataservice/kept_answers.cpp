/*
 * Keeps the answer to a request in a database table under its owner and idempotency key, and finds
 * it again when the same request is repeated within keyLifetimeMs. Both methods work on the
 * database connection named by _connectionName, which must already be open, as they ask Qt not to
 * open it.
 */
#include "kept_answers.h"

#include "service_error.h"
#include "store_fault.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

constexpr qint64 kKeyPurgeEveryMs = 60 * 1000;

} // namespace

// Has three outcomes: nothing for an unknown or expired key, the kept answer for the same request,
// and a 422 when the key was used for a different one.
std::optional<KeptAnswer> KeptAnswers::find(const IdempotencyKey& key) {
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    query.setForwardOnly(true);
    prepareOrThrow(query, QStringLiteral("SELECT method, target, body_digest, status, answer FROM "
                                         "service_idempotency_keys WHERE owner = ? AND idempotency_key = ? AND "
                                         "created_ms >= ?"));
    query.addBindValue(QString::fromLatin1(key.owner));
    query.addBindValue(QString::fromLatin1(key.key));
    // A key exactly keyLifetimeMs old is still found, and the purge in keep() spares it too, since
    // it deletes only what is older.
    query.addBindValue(QDateTime::currentMSecsSinceEpoch() - keyLifetimeMs);
    execOrThrow(query);
    if (!query.next())
        return std::nullopt;
    if (query.value(0).toString().toLatin1() != key.method || query.value(1).toString().toLatin1() != key.target ||
        query.value(2).toString().toLatin1() != key.bodyDigest)
        throw ServiceError(422, QStringLiteral("This Idempotency-Key came with another request (another method, "
                                               "target or body); a new request needs a new key"));
    return KeptAnswer{query.value(3).toInt(), query.value(4).toByteArray()};
}

void KeptAnswers::keep(const IdempotencyKey& key, const KeptAnswer& answer) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSqlQuery query(QSqlDatabase::database(_connectionName, false));
    // Purging at most once a minute spares most calls the extra DELETE. Expired rows left until
    // then do no harm, as find() filters by age itself.
    if (now - _lastPurge >= kKeyPurgeEveryMs) {
        prepareOrThrow(query, QStringLiteral("DELETE FROM service_idempotency_keys WHERE created_ms < ?"));
        query.addBindValue(now - keyLifetimeMs);
        execOrThrow(query);
        // Set after the DELETE has run, so a purge that throws is tried again at the next call.
        _lastPurge = now;
    }
    // An expired key that the purge has not reached yet is replaced.
    prepareOrThrow(query, QStringLiteral("INSERT OR REPLACE INTO service_idempotency_keys (owner, idempotency_key, "
                                         "method, target, body_digest, status, answer, created_ms) VALUES (?, ?, ?, "
                                         "?, ?, ?, ?, ?)"));
    // Values are bound by position, so their order must follow the column list above.
    query.addBindValue(QString::fromLatin1(key.owner));
    query.addBindValue(QString::fromLatin1(key.key));
    query.addBindValue(QString::fromLatin1(key.method));
    query.addBindValue(QString::fromLatin1(key.target));
    query.addBindValue(QString::fromLatin1(key.bodyDigest));
    query.addBindValue(answer.status);
    query.addBindValue(answer.body);
    query.addBindValue(now);
    execOrThrow(query);
}
