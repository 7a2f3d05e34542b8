#include "core/services/preferences_store.h"

#include "core/utils/owner_only_files.h"
#include "core/utils/process_instance.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <array>
#include <utility>

namespace {

using Kind = PreferencesStore::Kind;

// Each kind under the name the file keeps it by.
constexpr std::array<std::pair<Kind, const char*>, 5> kindNames{{
    {Kind::Bool, "bool"},
    {Kind::Int, "int"},
    {Kind::Double, "double"},
    {Kind::String, "string"},
    {Kind::StringList, "stringList"},
}};

const char* kindName(Kind kind) {
    for (const auto& [known, name] : kindNames) {
        if (known == kind)
            return name;
    }
    return "";
}

std::optional<Kind> kindFromName(const QString& name) {
    for (const auto& [kind, known] : kindNames) {
        if (name == QLatin1String(known))
            return kind;
    }
    return std::nullopt;
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject* parent)
    : QObject(parent), _filePath(std::move(filePath)) {
    reload();
}

QString PreferencesStore::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).filePath("preferences.json");
}

PreferencesStore& PreferencesStore::instance() {
    return ProcessInstance<PreferencesStore>::get([] { return new PreferencesStore(defaultFilePath()); });
}

void PreferencesStore::setInstance(PreferencesStore* store) {
    ProcessInstance<PreferencesStore>::set(store);
}

void PreferencesStore::reload() {
    _values = readFile().value_or(QJsonObject());
}

std::optional<QJsonObject> PreferencesStore::readFile() const {
    QFile file(_filePath);
    if (!file.exists())
        return QJsonObject();
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Preferences: cannot read" << _filePath << file.errorString();
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (!doc.isObject()) {
        // A damaged file is kept aside rather than overwritten, so nothing is lost silently.
        qWarning() << "Preferences: ignoring unreadable file" << _filePath << error.errorString();
        QFile::remove(_filePath + ".bad");
        QFile::copy(_filePath, _filePath + ".bad");
        OwnerOnlyFiles::restrictFile(_filePath + ".bad");
        return std::nullopt;
    }
    QJsonObject values;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (kindFromName(entry.value("kind").toString()) && entry.contains("value"))
            values.insert(it.key(), entry);
    }
    return values;
}

std::optional<PreferencesStore::Kind> PreferencesStore::kindOf(const QString& key) const {
    if (!_values.contains(key))
        return std::nullopt;
    return kindFromName(_values.value(key).toObject().value("kind").toString());
}

QJsonValue PreferencesStore::valueOf(const QString& key, Kind kind) const {
    const auto stored = kindOf(key);
    if (!stored)
        return QJsonValue::Undefined;
    if (*stored != kind)
        throw KindError(
            QStringLiteral("Preference %1 holds a %2, not a %3").arg(key, kindName(*stored), kindName(kind)));
    return _values.value(key).toObject().value("value");
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    const QJsonValue v = valueOf(key, Kind::Bool);
    return v.isUndefined() ? std::nullopt : std::optional<bool>(v.toBool());
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    const QJsonValue v = valueOf(key, Kind::Int);
    // Integers are kept as text so that all 64 bits survive the file's doubles.
    return v.isUndefined() ? std::nullopt : std::optional<qint64>(v.toString().toLongLong());
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const {
    const QJsonValue v = valueOf(key, Kind::Double);
    return v.isUndefined() ? std::nullopt : std::optional<double>(v.toDouble());
}

std::optional<QString> PreferencesStore::getString(const QString& key) const {
    const QJsonValue v = valueOf(key, Kind::String);
    return v.isUndefined() ? std::nullopt : std::optional<QString>(v.toString());
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
    const QJsonValue v = valueOf(key, Kind::StringList);
    if (v.isUndefined())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& item : v.toArray())
        list << item.toString();
    return list;
}

void PreferencesStore::setBool(const QString& key, bool value) {
    store(key, Kind::Bool, value);
}
void PreferencesStore::setInt(const QString& key, qint64 value) {
    store(key, Kind::Int, QString::number(value));
}
void PreferencesStore::setDouble(const QString& key, double value) {
    store(key, Kind::Double, value);
}
void PreferencesStore::setString(const QString& key, const QString& value) {
    store(key, Kind::String, value);
}
void PreferencesStore::setStringList(const QString& key, const QStringList& value) {
    store(key, Kind::StringList, QJsonArray::fromStringList(value));
}

void PreferencesStore::store(const QString& key, Kind kind, const QJsonValue& value) {
    const QJsonObject entry{{"kind", kindName(kind)}, {"value", value}};
    update([&](QJsonObject& values) { values.insert(key, entry); });
    emit changed(key);
}

void PreferencesStore::remove(const QString& key) {
    bool had = _values.contains(key);
    update([&](QJsonObject& values) {
        had = had || values.contains(key);
        values.remove(key);
    });
    if (had)
        emit changed(key);
}

void PreferencesStore::clear() {
    QStringList old = _values.keys();
    update([&](QJsonObject& values) {
        for (const QString& key : values.keys())
            if (!old.contains(key))
                old << key;
        values = {};
    });
    for (const QString& key : old)
        emit changed(key);
}

void PreferencesStore::update(const std::function<void(QJsonObject&)>& change) {
    OwnerOnlyFiles::makeFolder(QFileInfo(_filePath).absolutePath());
    // Another instance of the app may write the same file: the change is made to what the file holds now, under
    // the lock, so that its keys survive ours.
    QLockFile lock(_filePath + ".lock");
    if (!lock.tryLock(kLockWaitMs)) {
        const QString why = lock.error() == QLockFile::LockFailedError
                                ? QStringLiteral("another instance holds its lock")
                                : QStringLiteral("its lock file cannot be made");
        throw WriteError(QStringLiteral("Cannot write preferences %1: %2").arg(_filePath, why));
    }
    // A file that cannot be read is not the other instance's work to keep: our own copy is the best base left.
    QJsonObject values = readFile().value_or(_values);
    change(values);
    writeFile(values);
    _values = values;
}

void PreferencesStore::writeFile(const QJsonObject& values) const {
    QSaveFile file(_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(QStringLiteral("Cannot write preferences %1: %2").arg(_filePath, file.errorString()));
    OwnerOnlyFiles::restrictFile(file);
    file.write(QJsonDocument(values).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw WriteError(QStringLiteral("Cannot write preferences %1: %2").arg(_filePath, file.errorString()));
}
