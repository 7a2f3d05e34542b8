#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// The local credential of the offline login: a salted slow hash of the password of an operator who logged in on
// this machine, "pbkdf2-sha256$<iterations>$<salt>$<hash>" (Base64 parts). The slow work runs on a worker thread.
class PasswordHasher {
public:
    static constexpr int defaultIterations = 600000;

    // Rounds of newly made hashes; tests lower it. Hashes keep their own count, so old ones still verify.
    static void setIterations(int iterations);
    static int iterations();

    static QString hash(const QString& password);
    // False for the empty password and for a missing or malformed stored value: no local credential, no offline
    // login.
    static bool verify(const QString& password, const std::optional<QString>& stored);

    static QCoro::Task<QString> hashAsync(QString password);
    static QCoro::Task<bool> verifyAsync(QString password, std::optional<QString> stored);
};
