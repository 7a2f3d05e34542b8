/*
 * Holds the unsettled creates of one action in a list that copies of the object share through a
 * pointer. keyFor() only looks a key up or makes one; the caller then records it with keep() or
 * drops it with one of the settle calls.
 */
#include "core/api/create_keys.h"

#include <QList>
#include <QUuid>

struct CreateKeys::State {
    struct Create {
        QString url;
        QByteArray body;
        QByteArray key;
    };
    QList<Create> creates;
};

CreateKeys::CreateKeys() : _state(std::make_shared<State>()) {}

QByteArray CreateKeys::keyFor(const QString& url, const QByteArray& body) const {
    for (const State::Create& create : _state->creates)
        if (create.url == url && create.body == body)
            return create.key;
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

void CreateKeys::keep(const QString& url, const QByteArray& body, const QByteArray& key) const {
    // Dropping the key first leaves one entry for it when a retry ends unknown again.
    settle(key);
    _state->creates.append({url, body, key});
}

void CreateKeys::settle(const QByteArray& key) const {
    _state->creates.removeIf([&key](const State::Create& create) { return create.key == key; });
}

void CreateKeys::settleFor(const QString& resource) const {
    const QString tail = QLatin1Char('/') + resource;
    _state->creates.removeIf([&tail](const State::Create& create) { return create.url.endsWith(tail); });
}

void CreateKeys::settleAll() const {
    _state->creates.clear();
}

int CreateKeys::unsettled() const {
    return int(_state->creates.size());
}
