#include "password_vault.h"

#include "query_translator.h"
#include "resource_info.h"
#include "service_error.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>

using nlohmann::ordered_json;

const char* const PasswordVault::passwordColumn = "EM01_PASSWORD";
const char* const PasswordVault::phoneColumn = "EM01_MOBILE_PHONE";
const char* const PasswordVault::loginResource = "VIEW_LOGIN_DETAILS";

namespace {

// holdsHash() spells this name again with a "$" behind it, so the two must change together.
const QLatin1StringView kScheme("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// The hash function, the UTF-8 encoding and the length are not written out in full with each hash,
// so changing one here makes the hashes already stored stop matching.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kHashBytes);
}

std::atomic<int> standInRuns{0};

// Filled in whole 32-bit words, so size must be a multiple of 4, as 16 and 32 are; bytes beyond
// the last whole word would stay uninitialised.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Whether the stored value is one of our hashes, the only kind verify() spends its rounds on.
bool holdsHash(const ordered_json& stored) {
    return stored.is_string() && stored.get_ref<const std::string&>().rfind("pbkdf2-sha256$", 0) == 0;
}

// Collects the differing bits of all bytes instead of returning at the first difference, so the
// time taken does not tell how many leading bytes agree.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

bool PasswordVault::isPasswordColumn(const QString& name) {
    return name.endsWith(QLatin1String("_PASSWORD"));
}

// _standInHash reads _iterations, so the rounds must stay declared first in the class. Its hash
// part is random rather than derived, which spares a slow derivation at construction.
PasswordVault::PasswordVault(int iterations)
    : _iterations(iterations < 1 ? 1 : iterations),
      _standInHash(QStringLiteral("%1$%2$%3$%4")
                       .arg(kScheme)
                       .arg(_iterations)
                       .arg(QString::fromLatin1(randomBytes(kSaltBytes).toBase64()),
                            QString::fromLatin1(randomBytes(kHashBytes).toBase64()))) {}

// A fresh salt makes two hashes of one password differ, so a check must go through verify(), not a
// comparison of texts. The rounds are written in, so older hashes still verify after the setting
// changes.
QString PasswordVault::hash(const QString& received) const {
    const QByteArray salt = randomBytes(kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(_iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(derive(received, salt, _iterations).toBase64()));
}

bool PasswordVault::verify(const QString& received, const ordered_json& stored) {
    if (received.isEmpty() || !stored.is_string())
        return false;
    // Base64 has no "$", so a well-formed hash splits into exactly four parts.
    const QStringList parts = QString::fromStdString(stored.get<std::string>()).split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    return !expected.isEmpty() && sameBytes(derive(received, salt, iterations), expected);
}

ordered_json PasswordVault::matching(const QString& received, ordered_json candidates) const {
    ordered_json found = ordered_json::array();
    bool verified = false;
    for (auto& row : candidates) {
        const auto stored = row.find(passwordColumn);
        if (stored == row.end() || !holdsHash(*stored))
            continue;
        verified = true;
        if (verify(received, *stored))
            found.push_back(std::move(row));
    }
    // An empty password is left out because verify() returns at once for it, with or without a
    // stored hash.
    if (!verified && !received.isEmpty()) {
        ++standInRuns;
        verify(received, ordered_json(_standInHash.toStdString()));
    }
    return found;
}

int PasswordVault::standInVerifications() {
    return standInRuns.load();
}

QString PasswordVault::cleanPhone(const QString& number) {
    static const QRegularExpression noise(QStringLiteral("[\\s\\-\\(\\)]"));
    return QString(number).remove(noise);
}

// Changes the body in place and must run once per body: a second run would hash the hash. Columns
// that are absent stay absent, and null stays null.
void PasswordVault::prepareEmployee(ordered_json& body) const {
    if (!body.is_object())
        return;
    if (const auto it = body.find(passwordColumn); it != body.end() && it->is_string()) {
        const QString received = QString::fromStdString(it->get<std::string>());
        *it = received.isEmpty() ? ordered_json() : ordered_json(hash(received).toStdString());
    }
    if (const auto it = body.find(phoneColumn); it != body.end() && it->is_string())
        *it = cleanPhone(QString::fromStdString(it->get<std::string>())).toStdString();
}

void PasswordVault::strip(ordered_json& rows) {
    const auto stripRow = [](ordered_json& row) {
        // erase() returns the entry after the removed one, so the iterator advances only when
        // nothing was erased.
        for (auto it = row.begin(); it != row.end();) {
            if (isPasswordColumn(QString::fromStdString(it.key())))
                it = row.erase(it);
            else
                ++it;
        }
    };
    if (rows.is_object()) {
        stripRow(rows);
    } else if (rows.is_array()) {
        for (auto& row : rows)
            if (row.is_object())
                stripRow(row);
    }
}

PasswordVault::SplitQuery PasswordVault::splitQuery(const ResourceInfo& resource, const QByteArray& rawQuery) {
    SplitQuery split;
    QList<QByteArray> kept;
    bool phoneGiven = false;
    for (const QByteArray& pair : rawQuery.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QString key = QueryTranslator::decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : QueryTranslator::decodeComponent(pair.mid(eq + 1));
        if (key == QLatin1String(passwordColumn)) {
            // Tests presence, not content, so an empty first password followed by a second one is
            // still refused.
            if (split.password)
                throw ServiceError(400, QStringLiteral("%1 is given more than once").arg(key));
            split.password = value;
        } else if (key == u"limit") {
            bool ok = false;
            const qlonglong limit = value.toLongLong(&ok);
            if (ok && limit >= 0)
                split.limit = limit;
            else
                kept << pair; // the translator names the bad value
        } else if (!pair.isEmpty()) {
            // Only the plain column name counts, with a value that is not blank; a key such as
            // EM01_MOBILE_PHONE_in does not open the login.
            if (key == QLatin1String(phoneColumn) && !value.trimmed().isEmpty())
                phoneGiven = true;
            kept << pair;
        }
    }
    // Without a password the query goes back untouched, its limit included, so the translator puts
    // that limit into the SQL.
    if (!split.password)
        return {rawQuery, std::nullopt, std::nullopt};
    // Each candidate costs one slow hash: only the login may ask, and only about one number's rows.
    if (resource.name != QLatin1String(loginResource) || !phoneGiven)
        throw ServiceError(
            400, QStringLiteral("%1 is compared only by the login: %2 with %3")
                     .arg(QLatin1String(passwordColumn), QLatin1String(loginResource), QLatin1String(phoneColumn)));
    split.rest = kept.join('&');
    return split;
}

QByteArray PasswordVault::cleanPhoneFilter(const QByteArray& rawQuery) {
    QList<QByteArray> pairs = rawQuery.split('&');
    for (QByteArray& pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0 || QueryTranslator::decodeComponent(pair.left(eq)) != QLatin1String(phoneColumn))
            continue;
        // Encoded again because a bare "+" would later decode to a blank: "%2B31+6" decodes to
        // "+31 6", is cleaned to "+316" and goes back as "%2B316".
        pair =
            pair.left(eq + 1) + QUrl::toPercentEncoding(cleanPhone(QueryTranslator::decodeComponent(pair.mid(eq + 1))));
    }
    return pairs.join('&');
}
