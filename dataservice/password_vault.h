#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct ResourceInfo;

// What the service keeps of an operator's password: never the scrambled form the clients send, only a salted slow
// hash of it ("pbkdf2-sha256$<iterations>$<salt>$<hash>", Base64 parts). Answers never carry EM01_PASSWORD, and no
// query may filter or order on a password column, with one exception: the login, an equality on EM01_PASSWORD of
// VIEW_LOGIN_DETAILS together with an equality on the mobile number, answered by verifying that number's rows only.
// An empty password is never stored and never matches.
class PasswordVault {
public:
    static constexpr int defaultIterations = 600000;
    static const char* const passwordColumn; // "EM01_PASSWORD"
    static const char* const phoneColumn;    // "EM01_MOBILE_PHONE"
    static const char* const loginResource;  // "VIEW_LOGIN_DETAILS"

    // A column that holds password material: its name ends in "_PASSWORD".
    static bool isPasswordColumn(const QString& name);

    explicit PasswordVault(int iterations = defaultIterations);

    int iterations() const { return _iterations; }

    QString hash(const QString& received) const;
    // The empty password matches nothing, and so does a null stored value or one that is not one of our hashes.
    static bool verify(const QString& received, const nlohmann::ordered_json& stored);

    // The login's check: the candidate rows whose stored hash the password matches. When no candidate holds a
    // hash (an unknown number), the password is still verified against a made-up hash of the same rounds, so
    // that the answer takes as long whether the number is registered or not.
    nlohmann::ordered_json matching(const QString& received, nlohmann::ordered_json candidates) const;
    // How many of those stand-in verifications ran in this process (for tests).
    static int standInVerifications();

    // The number as it is stored and compared: blanks, "-", "(" and ")" removed.
    static QString cleanPhone(const QString& number);

    // Turns a body bound for EM01 (create, update or seed row) into what is stored: the password hashed (an empty
    // one stored as none, so that the operator cannot log in until a password is set), the phone cleaned.
    void prepareEmployee(nlohmann::ordered_json& body) const;
    // Drops the password columns from a row or from every row of a list.
    static void strip(nlohmann::ordered_json& rows);

    // Splits a raw list query of the resource into the login's password filter (decoded, when present) and the
    // rest, and the limit, which can only be applied after the verification. Throws ServiceError (400) when the
    // password filter is not the login's: another resource, no mobile number, or the filter given twice.
    struct SplitQuery {
        QByteArray rest;
        std::optional<QString> password;
        std::optional<qlonglong> limit;
    };
    static SplitQuery splitQuery(const ResourceInfo& resource, const QByteArray& rawQuery);
    // The phone filter of a query cleaned like the stored numbers.
    static QByteArray cleanPhoneFilter(const QByteArray& rawQuery);

private:
    int _iterations;
    QString _standInHash; // matches no password
};
