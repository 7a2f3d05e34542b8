/*
 * Gives seeded administrators random passwords and keeps their login lines on disk while those
 * passwords remain in force. The path starts with assignAdminPasswords, which changes the seed in
 * place and returns the clear passwords. Once the seed is stored, keep pairs each account with the
 * hash read back from the store and writes both to the file. On a later start, review compares
 * those hashes with the store's current ones and drops the accounts that differ. No state is held
 * between calls: the seed, the store and the file carry everything.
 */
#include "demo_credentials.h"

#include "data_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <optional>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

const QLatin1StringView kFileName("demo_administrator.txt");
const QLatin1StringView kLoginPrefix("Demo administrator: ");
const QLatin1StringView kAccountPrefix("#account ");
const char* const kEmployees = "EM01_EMPLOYEES";

// One kept account: its login line and what identifies the password it was given.
struct Kept {
    QString login;
    qlonglong employeeId = 0;
    QString storedHash;
};

// Gives nullopt when the resource or row is absent, the row is marked deleted, or the password is
// not a string. Callers treat all of these alike, as an account with no usable login.
std::optional<QString> storedHash(DataStore& store, qlonglong employeeId) {
    const ResourceInfo* employees = store.resource(QLatin1String(kEmployees));
    if (!employees)
        return std::nullopt;
    const auto text = store.byId(*employees, employeeId);
    if (!text)
        return std::nullopt;
    const ordered_json row = ordered_json::parse(*text);
    if (row.value("EM01_ISDELETED", ordered_json()) == 1)
        return std::nullopt; // a deleted account logs in no more
    const auto it = row.find("EM01_PASSWORD");
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

void write(const QString& path, const QList<Kept>& accounts) {
    QString text = QStringLiteral("# The demo administrator's login, kept by flottaxis-dataservice until that "
                                  "password is changed; then this file goes.\n");
    for (const Kept& account : accounts)
        text += account.login + u'\n' + kAccountPrefix + QString::number(account.employeeId) + u' ' +
                account.storedHash + u'\n';
    // QSaveFile collects the text in a temporary file and replaces the target only at commit, so a
    // failed write leaves the previous file whole. An error in an earlier write also makes commit
    // fail.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(path).toStdString());
    // Narrowed before the text is written, since it holds clear passwords.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(text.toUtf8());
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(path).toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Reads back what write produced: a login line followed by its account line. Other lines, such as
// the leading remark, are skipped.
QList<Kept> read(const QString& path) {
    QList<Kept> accounts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return accounts;
    QString login;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(kLoginPrefix)) {
            login = line;
        } else if (line.startsWith(kAccountPrefix) && !login.isEmpty()) {
            const QStringList parts = line.mid(kAccountPrefix.size()).split(u' ');
            bool ok = false;
            const qlonglong id = parts.value(0).toLongLong(&ok);
            // The id and hash are split at a space, so a rest with more or fewer than two parts is
            // dropped.
            if (ok && parts.size() == 2)
                accounts << Kept{login, id, parts[1]};
            // Cleared so that one login line cannot serve two account lines.
            login.clear();
        }
    }
    return accounts;
}

} // namespace

QString DemoCredentials::scramble(const QString& password, const QString& scramblerKey) {
    const QString key = scramblerKey.repeated(7);
    // A three-character key covers 21 positions, for example; a longer password has no key unit to
    // pair with.
    if (password.size() > key.size())
        return {};
    QString digits;
    // Padding keeps each sum at least three digits wide: '2' (50) plus '1' (49) gives "099", not
    // "99".
    for (qsizetype i = 0; i < password.size(); ++i)
        digits += QStringLiteral("%1").arg(password[i].unicode() + key[i].unicode(), 3, 10, QLatin1Char('0'));
    return QString::fromLatin1(digits.toUtf8().toBase64());
}

QString DemoCredentials::generatePassword() {
    // Leaves out I, O, l, 0 and 1, which are easily confused when typed from the file.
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
            // A missing flag becomes JSON null, which is unequal to 1, so that row is skipped.
            if (!row.is_object() || row.value("EM01_ISADMIN", ordered_json()) != 1)
                continue;
            const auto stored = row.find("EM01_PASSWORD");
            // Only an absent or null password is filled; an empty string counts as present.
            if (stored != row.end() && !stored->is_null())
                continue;
            Account account;
            const ordered_json id = row.value("EM01_ID", ordered_json());
            account.employeeId = id.is_number_integer() ? id.get<qlonglong>() : 0;
            account.mobilePhone = QString::fromStdString(row.value("EM01_MOBILE_PHONE", std::string()));
            account.password = generatePassword();
            row["EM01_PASSWORD"] = scramble(account.password, scramblerKey).toStdString();
            accounts << account;
        }
    }
    return accounts;
}

QString DemoCredentials::filePath(const QString& dataDir) {
    return QDir(dataDir).filePath(kFileName);
}

QString DemoCredentials::loginLine(const Account& account) {
    return kLoginPrefix + QStringLiteral("mobile number %1, password %2").arg(account.mobilePhone, account.password);
}

// Must run after the seed is in the store, because the hash is looked up there by employee id.
// When no account has one, nothing is written.
void DemoCredentials::keep(const QString& dataDir, const QList<Account>& accounts, DataStore& store) {
    QList<Kept> kept;
    for (const Account& account : accounts) {
        const auto hash = storedHash(store, account.employeeId);
        if (hash)
            kept << Kept{loginLine(account), account.employeeId, *hash};
    }
    if (kept.isEmpty())
        return;
    write(filePath(dataDir), kept);
}

QStringList DemoCredentials::review(const QString& dataDir, DataStore& store) {
    const QString path = filePath(dataDir);
    if (!QFile::exists(path))
        return {};
    const QList<Kept> accounts = read(path);
    QList<Kept> still;
    for (const Kept& account : accounts)
        if (storedHash(store, account.employeeId) == account.storedHash)
            still << account;
    if (still.isEmpty()) {
        QFile::remove(path);
        return {};
    }
    // Accounts are only ever dropped here, so equal sizes mean an unchanged list and the rewrite
    // is spared.
    if (still.size() != accounts.size()) {
        try {
            write(path, still);
        } catch (const std::exception& error) {
            QFile::remove(path); // better no file than one that keeps a changed password
            qWarning("flottaxis-dataservice: %s", error.what());
            return {};
        }
    }
    QStringList lines;
    for (const Kept& account : still)
        lines << account.login;
    return lines;
}
