#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The system's protected store of secrets (the remembered login password, "saved_password").
//
//     auto read = context().credentials().read(CredentialStore::savedPasswordKey);
//     std::optional<QString> password = co_await read;
//
// No operation fails: when the store cannot be reached the failure is printed on the console, a read gives
// nothing and a write or removal does nothing. Nothing is ever kept in clear as a fallback. The app uses
// KeychainCredentialStore; tests use MemoryCredentialStore.
class CredentialStore {
public:
    static inline const QString savedPasswordKey = QStringLiteral("saved_password");

    virtual ~CredentialStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
