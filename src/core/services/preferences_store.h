#pragma once

#include "core/api/app_exception.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The user's preferences: one typed key-value store kept as a JSON file in the app config folder.
// Every value remembers its kind (boolean, integer, double, text, text list), an absent key reads as
// nothing, and a read of the wrong kind fails. Each write changes its one key in what the file holds at that moment
// (read, merge, atomic replace, under a lock file), so two instances of the app on one profile keep each other's
// changes; the file is owner-only. A write also brings in the keys another instance changed.
//
// A text list is written as what this instance changed in it since it last read it (its last getStringList or
// setStringList of that key; else what it last read from the file), applied to the list the file holds then, so
// that another instance's change to other elements of the same list survives. ListMerge says what a change is:
//   - Members (a list of distinct texts in an order, such as the dashboard's visible and hidden cards): the texts
//     added and removed, and the texts moved (those outside the longest run the old and the new order share). Texts
//     not touched here keep the file's place. An added or moved text goes after the nearest text before it in this
//     instance's list that neither instance moved (or that went in just before it) and after what the other instance
//     put in at that place, else right before the nearest such text after it, else at the end. A text moved here that
//     the other instance removed stays removed; the same text added (or removed) by both is there once (or not at all).
//   - Positions (a list whose places mean something, such as a board's column widths): the places whose text changed
//     here take this instance's text, the others keep the file's; when the length changed on either side the list is
//     this instance's whole.
class PreferencesStore : public QObject {
    Q_OBJECT
public:
    enum class Kind { Bool, Int, Double, String, StringList };
    enum class ListMerge { Members, Positions };

    // A key holds a value of another kind than the one asked for. Both errors print as their bare message.
    struct KindError : AppException {
        using AppException::AppException;
        QString toString() const override { return message(); }
    };
    // The file could not be written; the value in memory is not changed.
    struct WriteError : AppException {
        using AppException::AppException;
        QString toString() const override { return message(); }
    };

    explicit PreferencesStore(QString filePath, QObject* parent = nullptr);

    // The process-wide store, in the app config folder unless a test set another.
    static PreferencesStore& instance();
    static void setInstance(PreferencesStore* store);
    static QString defaultFilePath();

    QString filePath() const { return _filePath; }
    bool contains(const QString& key) const { return _values.contains(key); }
    std::optional<Kind> kindOf(const QString& key) const;
    QStringList keys() const { return _values.keys(); }

    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value, ListMerge merge = ListMerge::Members);
    void remove(const QString& key);
    void clear();

    // Reads the file again (another process or a test changed it).
    void reload();

signals:
    void changed(const QString& key);

private:
    // How long a write waits for another instance's write to end.
    static constexpr int kLockWaitMs = 10000;

    QJsonValue valueOf(const QString& key, Kind kind) const;
    void store(const QString& key, Kind kind, const QJsonValue& value);
    // The file's valid entries; none when it is there but cannot be read or parsed.
    std::optional<QJsonObject> readFile() const;
    void update(const std::function<void(QJsonObject&)>& change);
    void writeFile(const QJsonObject& values) const;

    // The list this instance's changes to the key are measured from.
    QStringList _listBase(const QString& key) const;

    QString _filePath;
    QJsonObject _values; // key -> {"kind": name, "value": value}
    // Per text list, what this instance last read or wrote of it; a read is a const call.
    mutable QHash<QString, QStringList> _listBases;
};
