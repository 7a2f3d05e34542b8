#pragma once

#include "core/database/cache_digests.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <nlohmann/json.hpp>

#include <functional>

struct sqlite3;

// The cache's writes on one connection (worker thread only), each in one transaction: all or none. Rows are JSON
// objects keyed by column name; keys that are not columns of the table are dropped, and a row replaces the stored
// one whole (columns it does not give become NULL).
//
// A row that would not change is not written; one whose bound values match the digest this connection last wrote
// under its key is not even bound, and a snapshot or an answer written last from the very same input, with nothing
// written in its table since, is not read again (see CacheDigests). Only a key the file keeps exactly as given
// (an integer in an integer column, a text in a text one) is trusted with a digest.
class CacheRowWriter {
public:
    // A column the cache keeps of its own across the service's rows (an operator's local password hash): a write
    // never takes it from the rows it is given, and each row that keeps(row) gets the value the file holds under the
    // row's key, read in the write's own transaction, so that a write queued before is never undone.
    struct KeptColumn {
        QString column;                                               // "EM01_PASSWORD"
        QString keyColumn;                                            // "EM01_ID"
        std::function<bool(const nlohmann::ordered_json& row)> keeps; // run on the worker
    };

    CacheRowWriter(sqlite3* handle, CacheDigests& digests) : _handle(handle), _digests(digests) {}

    // Inserts or replaces every row of the array (rows left without a column are skipped); gives how many rows the
    // statements changed.
    qint64 insertRows(const QString& table, const nlohmann::ordered_json& rows, const KeptColumn* kept = nullptr);
    // The same for a list answer as the service sent it (a JSON list of objects): the very bytes this connection last
    // appended to the table, with nothing written in it since, are not even read.
    qint64 insertAnswer(const QString& table, const QByteArray& answer);
    // Inserts or replaces one row; gives its row id. A row without any column of the table fails.
    qint64 insertOrUpdate(const QString& table, const nlohmann::ordered_json& row);
    // Deletes the rows the where text ("?" placeholders bound to arguments) matches and inserts the given rows in
    // their place. The same rows again for the same where text and arguments leave the file as it is.
    qint64 replaceRows(const QString& table, const QString& where, const QVariantList& arguments,
                       const nlohmann::ordered_json& rows, const KeptColumn* kept = nullptr);
    // The same for a list answer as the service sent it (a JSON list of objects), read here: the very bytes this
    // connection last wrote for the same where text and arguments, with nothing written in the table since, are not
    // even read.
    qint64 replaceAnswer(const QString& table, const QString& where, const QVariantList& arguments,
                         const QByteArray& answer, const KeptColumn* kept = nullptr);
    // Sets the given columns of the rows the where text matches, in one statement; columns the table lacks are left
    // out.
    void updateColumns(const QString& table, const QString& where, const QVariantList& arguments,
                       const nlohmann::ordered_json& changes);
    // Deletes the rows the where text matches; gives how many went.
    int deleteRows(const QString& table, const QString& where, const QVariantList& arguments);

private:
    // A write with the digests kept true: checked against the file inside the transaction, where no other connection
    // can commit, and all dropped when the write fails halfway. fn gives how many rows its statements changed.
    qint64 _digestedWrite(const char* begin, const std::function<qint64()>& fn);
    // The rows the where text matches replaced by rows, remembered as the snapshot of the scope under digest.
    qint64 _replace(const QString& table, const QString& where, const QVariantList& arguments,
                    const nlohmann::ordered_json& rows, const std::string& scope, quint64 digest);
    // A write that may change the table's rows in any way.
    void _anyWrite(const QString& table, const std::function<void()>& fn);
    qint64 _upsert(const QString& table, const nlohmann::ordered_json& rows);
    int _delete(const QString& table, const QString& where, const QVariantList& arguments);
    void _carryKept(const QString& table, const KeptColumn& kept, nlohmann::ordered_json& rows);

    sqlite3* _handle;
    CacheDigests& _digests;
};
