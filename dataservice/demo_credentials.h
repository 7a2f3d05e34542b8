#pragma once

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The demo seed ships no password: at seed time each administrator without one gets a fresh random password,
// which the caller prints once. The seed then holds the password's scrambled form, as a client would send it,
// and the service stores only its hash.
class DemoCredentials {
public:
    struct Account {
        QString mobilePhone;
        QString password;
    };

    // Fills EM01_PASSWORD of every administrator row of the seed that has none; gives the accounts filled.
    static QList<Account> assignAdminPasswords(nlohmann::ordered_json& seed, const QString& scramblerKey);

    // The clients' scrambled form of a password (the key text repeated seven times; three decimal digits of
    // code unit plus key code unit per position; Base64 of the digits). Empty when the password is too long.
    static QString scramble(const QString& password, const QString& scramblerKey);

    static QString generatePassword(); // 16 letters and digits from the system's cryptographic source
};
