#pragma once

#include "presentation/app/credential_store.h"

#include <coroutine>
#include <functional>
#include <vector>

// The credential store of the desktop session (Secret Service or KWallet) through QtKeychain, under the service
// name "Flottaxis". QtKeychain's clear-text fallback is never allowed.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Flottaxis"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Jobs wait from hold() until release(): the first one loads the keychain's backend (tens of milliseconds of
    // library lookups), which the login window's first paint need not wait for.
    void hold() { _held = true; }
    void release();
    // Awaited after each job's answer before it is handed back (tests that order the keychain's answer against the
    // window's showing); none: handed back at once.
    using AnswerWait = std::function<QCoro::Task<>()>;
    void setAnswerWait(AnswerWait wait) { _answerWait = std::move(wait); }

private:
    struct Gate {
        KeychainCredentialStore* store;
        bool await_ready() const noexcept { return !store->_held; }
        void await_suspend(std::coroutine_handle<> waiter) { store->_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<> _answered();

    QString _service;
    AnswerWait _answerWait;
    bool _held = false;
    std::vector<std::coroutine_handle<>> _waiting;
};
