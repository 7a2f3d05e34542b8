#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// A create's Idempotency-Key and what its request was, so that a repeat is told from a reuse.
struct IdempotencyKey {
    QByteArray key;
    QByteArray owner; // a digest of the access key that came with it
    QByteArray method;
    QByteArray target;
    QByteArray bodyDigest;
};

// What a create answered, given again to a repeat of it.
struct KeptAnswer {
    int status = 0;
    QByteArray body;
};

// The answers of creates that came with an Idempotency-Key, kept for a day in the service's own table, so that a
// repeated create makes no second row. Each call runs in the transaction its caller holds; failures of the store
// are thrown as StoreFault.
class KeptAnswers {
public:
    static constexpr qint64 keyLifetimeMs = 24LL * 60 * 60 * 1000;

    explicit KeptAnswers(QString connectionName) : _connectionName(std::move(connectionName)) {}

    // The answer kept for the key, or none; ServiceError 422 when the key came with another request.
    std::optional<KeptAnswer> find(const IdempotencyKey& key);
    // Keeps the answer for the key, over an expired one; now and then drops the expired ones.
    void keep(const IdempotencyKey& key, const KeptAnswer& answer);

private:
    QString _connectionName;
    qint64 _lastPurge = 0;
};
