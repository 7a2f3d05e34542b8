#pragma once

#include "presentation/app/credential_store.h"

// The credential store of the desktop session (Secret Service or KWallet) through QtKeychain, under the service
// name "Flottaxis". QtKeychain's clear-text fallback is never allowed.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Flottaxis"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString _service;
};
