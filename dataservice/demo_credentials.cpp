#include "demo_credentials.h"

#include <QRandomGenerator>

using nlohmann::ordered_json;

QString DemoCredentials::scramble(const QString& password, const QString& scramblerKey) {
    const QString key = scramblerKey.repeated(7);
    if (password.size() > key.size())
        return {};
    QString digits;
    for (qsizetype i = 0; i < password.size(); ++i)
        digits += QStringLiteral("%1").arg(password[i].unicode() + key[i].unicode(), 3, 10, QLatin1Char('0'));
    return QString::fromLatin1(digits.toUtf8().toBase64());
}

QString DemoCredentials::generatePassword() {
    static const QLatin1StringView alphabet("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString password;
    for (int i = 0; i < 16; ++i)
        password += QChar(alphabet[QRandomGenerator::system()->bounded(int(alphabet.size()))]);
    return password;
}

QList<DemoCredentials::Account> DemoCredentials::assignAdminPasswords(ordered_json& seed, const QString& scramblerKey) {
    QList<Account> accounts;
    if (!seed.is_object())
        return accounts;
    for (const char* code : {"EM01", "EM01_EMPLOYEES"}) {
        const auto rows = seed.find(code);
        if (rows == seed.end() || !rows->is_array())
            continue;
        for (auto& row : *rows) {
            if (!row.is_object() || row.value("EM01_ISADMIN", ordered_json()) != 1)
                continue;
            const auto stored = row.find("EM01_PASSWORD");
            if (stored != row.end() && !stored->is_null())
                continue;
            Account account;
            account.mobilePhone = QString::fromStdString(row.value("EM01_MOBILE_PHONE", std::string()));
            account.password = generatePassword();
            row["EM01_PASSWORD"] = scramble(account.password, scramblerKey).toStdString();
            accounts << account;
        }
    }
    return accounts;
}
