#pragma once

#include <QCoro/QCoroTask>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <nlohmann/json.hpp>

// The local cache: one SQLite file ("flottaxis_cache.db" in the app data folder) with 23 tables, schema version 5.
// A new file gets the tables; a file of an older version loses its rows and gets the tables again; a newer one is
// kept as it is; each of these is one exclusive transaction that stamps version 5.
//
// Rows are JSON objects keyed by column name, as the service sends them: integers, reals, texts and nulls come back
// with the kind they were stored with; booleans are stored as 1 and 0. Keys that are not columns of the table are
// dropped. Writes replace whole rows (INSERT OR REPLACE): columns a row does not give become NULL.
//
// Every operation runs to completion on the calling (UI) thread before its task is returned, so statements keep
// their order; failures are DatabaseException with the engine's text.
class DatabaseHelper {
public:
    static constexpr int schemaVersion = 5;
    static const QString fileName;

    // The file in the app data folder.
    DatabaseHelper();
    // Another file (tests, benchmarks); its folder is created when missing.
    explicit DatabaseHelper(QString filePath);

    // The process-wide helper, on the app data folder's file unless a test set another.
    static DatabaseHelper& instance();
    // Replaces the process-wide helper (not owned); nullptr goes back to the default one.
    static void setInstance(DatabaseHelper* helper);

    // The cache tables in creation order.
    static QStringList tableNames();
    static QString defaultFilePath();

    QString filePath() const { return _filePath; }

    // The open database, opened at the first call. One connection per file per process.
    QCoro::Task<QSqlDatabase> database();

    // SELECT * with a where text of "?" placeholders bound to arguments in order; an empty where selects all.
    QCoro::Task<nlohmann::ordered_json> query(QString table, QString where = {}, QVariantList arguments = {},
                                              QString orderBy = {});
    // Inserts or replaces every row of the array in one transaction: all or none. Rows left without a column are
    // skipped; an empty array does not even open the database.
    QCoro::Task<> batchInsert(QString table, const nlohmann::ordered_json& rows);
    // Inserts or replaces one row; gives its row id. A row without any column of the table fails.
    QCoro::Task<qint64> insertOrUpdate(QString table, const nlohmann::ordered_json& row);
    // Deletes the rows matching the where text; gives how many went. ("delete" is a C++ keyword.)
    QCoro::Task<int> delete_(QString table, QString where, QVariantList arguments = {});
    // Deletes the rows matching the where text and inserts the given rows in their place, in one transaction, so a
    // failed write leaves the old rows in place.
    QCoro::Task<> replaceRows(QString table, QString where, QVariantList arguments, const nlohmann::ordered_json& rows);

private:
    QSqlDatabase _open();
    void _initDatabase(QSqlDatabase& db);
    static void _onCreate(QSqlDatabase& db, int version);
    static void _onUpgrade(QSqlDatabase& db, int oldVersion, int newVersion);
    static QStringList _columns(QSqlDatabase& db, const QString& table);
    static void _insertRows(QSqlDatabase& db, const QString& table, const nlohmann::ordered_json& rows);
    static int _delete(QSqlDatabase& db, const QString& table, const QString& where, const QVariantList& arguments);

    QString _filePath;
    QString _connectionName;
};
