#include "installation_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>

#include <stdexcept>

namespace {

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

InstallationFile InstallationFile::prepare(const QString& dataDir, const QString& baseUrl) {
    InstallationFile file;
    file.path = QDir(dataDir).filePath(QStringLiteral("installation.ini"));
    file.baseUrl = baseUrl;
    QString storedBase;
    QString storedImageBase;
    QString otherLines; // settings someone added by hand stay
    if (QFile::exists(file.path)) {
        QSettings ini(file.path, QSettings::IniFormat);
        const QStringList ours = {QStringLiteral("data_service_base"), QStringLiteral("image_store_base"),
                                  QStringLiteral("access_key"), QStringLiteral("scrambler_key")};
        for (const QString& key : ini.allKeys())
            if (!ours.contains(key) && !key.contains(u'/'))
                otherLines += key + u'=' + ini.value(key).toString() + u'\n';
        storedBase = ini.value(QStringLiteral("data_service_base")).toString();
        storedImageBase = ini.value(QStringLiteral("image_store_base")).toString();
        file.accessKey = ini.value(QStringLiteral("access_key")).toString();
        file.scramblerKey = ini.value(QStringLiteral("scrambler_key")).toString();
    }
    bool changed = storedBase != baseUrl || storedImageBase != baseUrl;
    if (!isKey(file.accessKey, 70, kLettersAndDigits)) {
        file.accessKey = generateAccessKey();
        changed = true;
    }
    if (!isKey(file.scramblerKey, 12, kLetters)) {
        // A new scrambler key makes stored passwords unreadable; only a missing or broken one is replaced.
        file.scramblerKey = generateScramblerKey();
        changed = true;
    }
    if (!changed)
        return file;

    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(file.path).toStdString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString text = QStringLiteral("[General]\n"
                                        "data_service_base=%1\n"
                                        "image_store_base=%1\n"
                                        "access_key=%2\n"
                                        "scrambler_key=%3\n")
                             .arg(baseUrl, file.accessKey, file.scramblerKey) +
                         otherLines;
    out.write(text.toUtf8());
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("Cannot write %1").arg(file.path).toStdString());
    QFile::setPermissions(file.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file;
}
