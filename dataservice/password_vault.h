#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// What the service keeps of an operator's password: never the scrambled form the clients send, only a salted slow
// hash of it ("pbkdf2-sha256$<iterations>$<salt>$<hash>", Base64 parts). Answers never carry EM01_PASSWORD; a list
// filtered by it is answered by verifying each candidate against its hash.
class PasswordVault {
public:
    static constexpr int defaultIterations = 600000;
    static const char* const passwordColumn; // "EM01_PASSWORD"
    static const char* const phoneColumn;    // "EM01_MOBILE_PHONE"

    explicit PasswordVault(int iterations = defaultIterations);

    int iterations() const { return _iterations; }

    QString hash(const QString& received) const;
    // A null stored value matches only the empty password; a stored value that is not one of our hashes matches
    // nothing.
    static bool verify(const QString& received, const nlohmann::ordered_json& stored);

    // The number as it is stored and compared: blanks, "-", "(" and ")" removed.
    static QString cleanPhone(const QString& number);

    // Turns a body bound for EM01 (create, update or seed row) into what is stored: the password hashed, the
    // phone cleaned.
    void prepareEmployee(nlohmann::ordered_json& body) const;
    // Drops the password column from a row or from every row of a list.
    static void strip(nlohmann::ordered_json& rows);

    // Splits a raw list query into the password filter (decoded, when present) and the rest, and the limit,
    // which can only be applied after the verification.
    struct SplitQuery {
        QByteArray rest;
        std::optional<QString> password;
        std::optional<qlonglong> limit;
    };
    static SplitQuery splitQuery(const QByteArray& rawQuery);
    // The phone filter of a query cleaned like the stored numbers.
    static QByteArray cleanPhoneFilter(const QByteArray& rawQuery);

private:
    int _iterations;
};
