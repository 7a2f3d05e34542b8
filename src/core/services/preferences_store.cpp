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
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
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

// The merges of a text list's change; named apart from the other files compiled in the same batch.
namespace ListChange {

QStringList textsOf(const QJsonValue& value) {
    QStringList list;
    for (const QJsonValue& item : value.toArray())
        list << item.toString();
    return list;
}

QStringList distinct(const QStringList& list) {
    QStringList once;
    QSet<QString> seen;
    for (const QString& text : list)
        if (!seen.contains(text)) {
            seen.insert(text);
            once << text;
        }
    return once;
}

// The texts of the longest subsequence two orders of the same texts share: the ones that did not move.
QSet<QString> sharedRun(const QStringList& before, const QStringList& after) {
    const qsizetype rows = before.size();
    const qsizetype columns = after.size();
    // runs[i][j]: the longest shared subsequence of before[i..] and after[j..].
    QList<QList<int>> runs(rows + 1, QList<int>(columns + 1, 0));
    for (qsizetype i = rows - 1; i >= 0; --i)
        for (qsizetype j = columns - 1; j >= 0; --j)
            runs[i][j] = before[i] == after[j] ? runs[i + 1][j + 1] + 1 : std::max(runs[i + 1][j], runs[i][j + 1]);
    QSet<QString> run;
    for (qsizetype i = 0, j = 0; i < rows && j < columns;) {
        if (before[i] == after[j]) {
            run.insert(before[i]);
            ++i;
            ++j;
        } else if (runs[i + 1][j] >= runs[i][j + 1]) {
            ++i;
        } else {
            ++j;
        }
    }
    return run;
}

// The texts of a list that are also in base and kept their order against the others there.
QSet<QString> unmovedSince(const QStringList& base, const QStringList& list) {
    const QSet<QString> inBase(base.begin(), base.end());
    const QSet<QString> inList(list.begin(), list.end());
    QStringList oldOrder;
    for (const QString& text : base)
        if (inList.contains(text))
            oldOrder << text;
    QStringList newOrder;
    for (const QString& text : list)
        if (inBase.contains(text))
            newOrder << text;
    return sharedRun(oldOrder, newOrder);
}

// This instance's change from base to ours, made to theirs (what the file holds now); see ListMerge::Members.
QStringList mergedMembers(const QStringList& baseList, const QStringList& oursList, const QStringList& theirsList) {
    const QStringList base = distinct(baseList);
    const QStringList ours = distinct(oursList);
    const QStringList theirs = distinct(theirsList);
    const QSet<QString> inBase(base.begin(), base.end());
    const QSet<QString> inOurs(ours.begin(), ours.end());
    const QSet<QString> inTheirs(theirs.begin(), theirs.end());
    const QSet<QString> unmovedHere = unmovedSince(base, ours);
    const QSet<QString> unmovedThere = unmovedSince(base, theirs);
    // Added here, or moved here and still in the file: these take the place this instance gave them.
    QSet<QString> placed;
    for (const QString& text : ours)
        if (!inBase.contains(text) || (!unmovedHere.contains(text) && inTheirs.contains(text)))
            placed.insert(text);
    QStringList merged;
    for (const QString& text : theirs) {
        const bool removedHere = inBase.contains(text) && !inOurs.contains(text);
        if (!removedHere && !placed.contains(text))
            merged << text;
    }
    // A place is told by a neighbour that stands where both instances left it, or by one placed here before.
    QSet<QString> anchors = unmovedHere & unmovedThere;
    auto anchorAt = [&](const QString& text) { return anchors.contains(text) ? merged.indexOf(text) : -1; };
    for (qsizetype i = 0; i < ours.size(); ++i) {
        if (!placed.contains(ours[i]))
            continue;
        qsizetype at = -1;
        for (qsizetype j = i - 1; j >= 0 && at < 0; --j)
            if (const qsizetype found = anchorAt(ours[j]); found >= 0)
                at = found + 1;
        // What the other instance put in at the same place came first; this change follows it.
        while (at >= 0 && at < merged.size() && !inBase.contains(merged[at]) && !inOurs.contains(merged[at]))
            ++at;
        for (qsizetype j = i + 1; j < ours.size() && at < 0; ++j)
            if (const qsizetype found = anchorAt(ours[j]); found >= 0)
                at = found;
        merged.insert(at < 0 ? merged.size() : at, ours[i]);
        anchors.insert(ours[i]);
    }
    return merged;
}

// See ListMerge::Positions.
QStringList mergedPositions(const QStringList& base, const QStringList& ours, const QStringList& theirs) {
    if (ours.size() != base.size() || theirs.size() != base.size())
        return ours;
    QStringList merged = theirs;
    for (qsizetype i = 0; i < ours.size(); ++i)
        if (ours[i] != base[i])
            merged[i] = ours[i];
    return merged;
}

} // namespace ListChange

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
    const QStringList list = ListChange::textsOf(v);
    // What the caller now holds is what its next write of the list is measured from.
    _listBases.insert(key, list);
    return list;
}

QStringList PreferencesStore::_listBase(const QString& key) const {
    if (const auto it = _listBases.constFind(key); it != _listBases.constEnd())
        return *it;
    if (kindOf(key) == Kind::StringList)
        return ListChange::textsOf(_values.value(key).toObject().value("value"));
    return {};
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
void PreferencesStore::setStringList(const QString& key, const QStringList& value, ListMerge merge) {
    const QStringList base = _listBase(key);
    update([&](QJsonObject& values) {
        QStringList written = value;
        const QJsonObject stored = values.value(key).toObject();
        if (values.contains(key) && kindFromName(stored.value("kind").toString()) == Kind::StringList) {
            const QStringList theirs = ListChange::textsOf(stored.value("value"));
            written = merge == ListMerge::Members ? ListChange::mergedMembers(base, value, theirs)
                                                  : ListChange::mergedPositions(base, value, theirs);
        }
        const QJsonObject entry{{"kind", kindName(Kind::StringList)}, {"value", QJsonArray::fromStringList(written)}};
        values.insert(key, entry);
    });
    _listBases.insert(key, value);
    emit changed(key);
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
    _listBases.remove(key);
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
    _listBases.clear();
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
