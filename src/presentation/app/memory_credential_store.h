#pragma once

#include "presentation/app/credential_store.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QTimer>

#include <chrono>

// A credential store that lives in memory only: for tests, and readable by them.
class MemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        std::optional<QString> value;
        if (_values.contains(key))
            value = _values.value(key);
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override {
        _values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (_holdingRemovals) {
            // The timer's own wait, not its timeout signal: awaiting a signal with a private tag binds a reference
            // to the null tag, which the undefined-behaviour sanitizer reports.
            auto waiter = qCoro(&_release);
            auto released = waiter.waitForTimeout();
            co_await released;
        }
        _values.remove(key);
    }

    // Removals wait from holdRemovals() until releaseRemovals(), as the desktop's store may take its time: a test
    // orders that wait against its own steps.
    void holdRemovals() {
        _holdingRemovals = true;
        // Running until the release, so that a removal meanwhile has a timeout to wait for.
        _release.setSingleShot(true);
        _release.start(std::chrono::hours(24));
    }
    void releaseRemovals() {
        _holdingRemovals = false;
        _release.start(0);
    }

    bool contains(const QString& key) const { return _values.contains(key); }
    QString value(const QString& key) const { return _values.value(key); }
    void set(const QString& key, const QString& value) { _values.insert(key, value); }
    void clear() { _values.clear(); }

private:
    QHash<QString, QString> _values;
    bool _holdingRemovals = false;
    QTimer _release;
};
