/*
 * Loads the service's settings file, or creates it with fresh random keys, and rewrites it when
 * the base address differs from the stored one. prepare() builds on read(): an empty result means
 * a first setup, while a file that is present but invalid throws before anything is written, so
 * existing keys survive. The returned object carries the address in use beside the addresses the
 * file holds.
 */
#include "installation_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>

#include <stdexcept>

namespace {

// bounded(n) gives 0 to n - 1, so the index stays inside the alphabet, which must not be empty.
QString randomText(int length, QLatin1StringView alphabet) {
    QString text;
    text.reserve(length);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        text += QChar(alphabet[random->bounded(int(alphabet.size()))]);
    return text;
}

const QLatin1StringView kLetters("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QLatin1StringView kLettersAndDigits("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");

// The length must match exactly and case counts, so a missing key, read as an empty text, fails at
// the first test.
bool isKey(const QString& text, int length, QLatin1StringView alphabet) {
    if (text.size() != length)
        return false;
    for (QChar c : text)
        if (!alphabet.contains(c))
            return false;
    return true;
}

} // namespace

QString InstallationFile::generateAccessKey() {
    return randomText(70, kLettersAndDigits);
}

QString InstallationFile::generateScramblerKey() {
    return randomText(12, kLetters);
}

std::optional<InstallationFile> InstallationFile::read(const QString& dataDir) {
    InstallationFile file;
    file.path = QDir(dataDir).filePath(QStringLiteral("installation.ini"));
    const QFileInfo info(file.path);
    // exists() follows links and is false for one that leads nowhere. Such a link still counts as
    // a file that is present and is refused below, instead of causing new keys to be made.
    if (!info.exists() && !info.isSymLink())
        return std::nullopt;
    const auto refuse = [&](const QString& why) {
        return std::runtime_error(QStringLiteral("%1: %2. Fix the file or restore it from a backup; its keys are "
                                                 "not replaced, as every client and every stored password "
                                                 "depends on them (remove the file only to set up anew).")
                                      .arg(file.path, why)
                                      .toStdString());
    };
    // Opened just to learn whether it can be read, so that missing access gets its own message
    // rather than a complaint about the contents.
    QFile raw(file.path);
    if (!info.isFile() || !raw.open(QIODevice::ReadOnly))
        throw refuse(QStringLiteral("cannot be read"));
    raw.close();
    QSettings ini(file.path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw refuse(QStringLiteral("is not a settings file"));
    const QStringList ours = {QStringLiteral("data_service_base"), QStringLiteral("image_store_base"),
                              QStringLiteral("access_key"), QStringLiteral("scrambler_key")};
    for (const QString& key : ini.allKeys())
        if (!ours.contains(key) && !key.contains(u'/'))
            file.otherLines += key + u'=' + ini.value(key).toString() + u'\n';
    file.storedBase = ini.value(QStringLiteral("data_service_base")).toString();
    file.storedImageBase = ini.value(QStringLiteral("image_store_base")).toString();
    file.accessKey = ini.value(QStringLiteral("access_key")).toString();
    file.scramblerKey = ini.value(QStringLiteral("scrambler_key")).toString();
    if (!isKey(file.accessKey, 70, kLettersAndDigits))
        throw refuse(QStringLiteral("access_key is missing or is not 70 letters and digits"));
    if (!isKey(file.scramblerKey, 12, kLetters))
        throw refuse(QStringLiteral("scrambler_key is missing or is not 12 letters"));
    return file;
}

InstallationFile InstallationFile::prepare(const QString& dataDir, const QString& baseUrl) {
    // An exception from read() passes straight through, which is what keeps a damaged file from
    // being overwritten with new keys.
    std::optional<InstallationFile> existing = read(dataDir);
    InstallationFile file;
    if (existing) {
        file = *existing;
    } else {
        file.path = QDir(dataDir).filePath(QStringLiteral("installation.ini"));
        file.accessKey = generateAccessKey();
        file.scramblerKey = generateScramblerKey();
    }
    file.baseUrl = baseUrl;
    // Both stored addresses must match to skip the write; if just one differs, the file is written
    // again with the same keys.
    if (existing && file.storedBase == baseUrl && file.storedImageBase == baseUrl)
        return file;
    const QString& otherLines = file.otherLines;

    // The text goes to a temporary file that replaces the old one at commit(), so a failure before
    // that leaves the old file and its keys intact.
    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(file.path).toStdString());
    // Set before the text is written, so the keys are not readable by others while the file is
    // being filled.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // All three values are put in by one call, so a "%2" inside the address is not taken for a
    // placeholder. The other lines are appended afterwards, which leaves percent signs in them
    // alone.
    const QString text = QStringLiteral("[General]\n"
                                        "data_service_base=%1\n"
                                        "image_store_base=%1\n"
                                        "access_key=%2\n"
                                        "scrambler_key=%3\n")
                             .arg(baseUrl, file.accessKey, file.scramblerKey) +
                         otherLines;
    out.write(text.toUtf8());
    // commit() also fails when an earlier write did, so the result of write() needs no check of
    // its own.
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(file.path).toStdString());
    QFile::setPermissions(file.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Brings the stored addresses in line with the file just written, as a new read() would show
    // them.
    file.storedBase = file.storedImageBase = baseUrl;
    return file;
}
