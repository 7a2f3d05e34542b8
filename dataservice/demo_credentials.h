#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

class DataStore;

// The demo seed ships no password: at seed time each administrator without one gets a fresh random password. The
// seed then holds the password's scrambled form, as a client would send it, and the store only its hash.
//
// So that a newcomer can log in on any later start too, the login lines are kept in an owner-only file of the data
// folder ("demo_administrator.txt") for as long as that administrator's stored password is the one it was given;
// once it changes (or the row goes), the account leaves the file, and the file goes with its last account.
class DemoCredentials {
public:
    struct Account {
        qlonglong employeeId = 0;
        QString mobilePhone;
        QString password;
    };

    // Fills EM01_PASSWORD of every administrator row of the seed that has none; gives the accounts filled.
    static QList<Account> assignAdminPasswords(nlohmann::ordered_json& seed, const QString& scramblerKey);

    // The clients' scrambled form of a password (the key text repeated seven times; three decimal digits of
    // code unit plus key code unit per position; Base64 of the digits). Empty when the password is too long.
    static QString scramble(const QString& password, const QString& scramblerKey);

    static QString generatePassword(); // 16 letters and digits from the system's cryptographic source

    static QString filePath(const QString& dataDir);
    // "Demo administrator: mobile number <number>, password <password>"
    static QString loginLine(const Account& account);

    // Writes the file for the seeded accounts, each with the hash the store now holds for it. Throws
    // std::runtime_error when the file cannot be written.
    static void keep(const QString& dataDir, const QList<Account>& accounts, DataStore& store);
    // Drops from the file the accounts whose stored password changed, removing the file when none is left; gives
    // the login lines still kept. Does nothing when there is no file; never throws.
    static QStringList review(const QString& dataDir, DataStore& store);
};
