#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The Idempotency-Keys of one user action's creates: one save (or move) and the user's retries of it. A create
// whose outcome stays unknown keeps its key here, and the retry of the same create within the action goes out
// under it, so the service answers with the row it already made. Another action has keys of its own and never
// sees these: a copy shares the action, a default-constructed one is a new action.
class CreateKeys {
public:
    CreateKeys();

    // The key an earlier attempt of this create (same target, same body) left unsettled, else a new one.
    QByteArray keyFor(const QString& url, const QByteArray& body) const;
    // The create's outcome is unknown: its retry must go out under the key.
    void keep(const QString& url, const QByteArray& body, const QByteArray& key) const;
    // The outcome is known (a row came back, the service refused it, or a read found it or not).
    void settle(const QByteArray& key) const;
    // A read of the resource's rows has told what the action's creates there became: found, or never made.
    void settleFor(const QString& resource) const;
    void settleAll() const;
    int unsettled() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};
