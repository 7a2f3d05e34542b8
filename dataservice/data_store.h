#pragma once

#include "kept_answers.h"
#include "resource_info.h"
#include "row_writer.h"
#include "statement_cache.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

// The service's SQL store: the tables of schema.sql and the views of views/*.sql over one Qt SQL connection
// (an SQLite file by default), and what the routes call. Reads answer JSON with the kinds of the stored values;
// each write is one transaction, which this class holds: StoreSchema (what the store holds) and KeptAnswers (the
// answers of repeated creates) run inside it. Client mistakes are thrown as ServiceError; anything else is a fault
// of the store.
class DataStore {
public:
    // Ids of rows stay within what every JSON client reads exactly.
    static constexpr qlonglong maxId = (qlonglong(1) << 53) - 1;

    // Opens (creating when absent) the SQLite file, owner-only, checks it and brings schema and views up to
    // date. initialised: the data folder was set up before, so the file must be there and hold the schema.
    // Throws std::runtime_error, naming the file and what to do, when the store is missing, empty or damaged.
    explicit DataStore(const QString& filePath, bool initialised = false);
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // The table or view of that name, or null.
    const ResourceInfo* resource(const QString& name) const;
    QStringList resourceNames() const;

    // JSON text of the rows that the query selects, in the column order of the resource; the Body forms are the
    // answer's bytes as they go to the socket, without the columns that `leftOut` names when it is given.
    std::string list(const ResourceInfo& resource, const QByteArray& rawQuery);
    QByteArray listBody(const ResourceInfo& resource, const QByteArray& rawQuery,
                        bool (*leftOut)(const QString& name) = nullptr);
    // JSON text of one row, or empty when there is none.
    std::optional<std::string> byId(const ResourceInfo& resource, qlonglong id);
    std::optional<QByteArray> byIdBody(const ResourceInfo& resource, qlonglong id,
                                       bool (*leftOut)(const QString& name) = nullptr);
    // The stored row after the write.
    nlohmann::ordered_json create(const ResourceInfo& resource, const nlohmann::ordered_json& body);

    // The answer kept for the key, or none; ServiceError 422 when the key came with another request.
    std::optional<KeptAnswer> keptAnswer(const IdempotencyKey& key);
    // A create whose answer (made from the stored row by answerOf) is kept with the key in the transaction that
    // makes the row; a key kept already gives its answer again and makes no row.
    KeptAnswer create(const ResourceInfo& resource, const nlohmann::ordered_json& body, const IdempotencyKey& key,
                      const std::function<KeptAnswer(nlohmann::ordered_json row)>& answerOf);
    // Keeps the answer of a create that made no row (a picture upload).
    void keepAnswer(const IdempotencyKey& key, const KeptAnswer& answer);

    // Writes between these share one transaction, each in a savepoint of its own (a refused one leaves nothing),
    // so that the group costs one sync of the journal; none is durable before commitGroup() returns. A failed
    // commit throws, and the whole group is undone.
    void beginGroup();
    void commitGroup();
    bool inGroup() const { return _grouped; }
    nlohmann::ordered_json update(const ResourceInfo& resource, qlonglong id, const nlohmann::ordered_json& body);
    void remove(const ResourceInfo& resource, qlonglong id);

    // Loads {table code or resource name: [rows]} in one transaction; the store must be empty.
    void seed(const nlohmann::ordered_json& seed);
    bool isEmpty();

    // For tests and tools: raw rows straight from SQL, and statements run as given.
    nlohmann::ordered_json rows(const QString& table);
    void exec(const QString& sql);

    QSqlDatabase database() const;
    // Moves the write-ahead journal into the store's file, so that the file alone holds every row.
    void checkpoint();

private:
    using LeftOut = bool (*)(const QString& name);
    // What the reads of one resource are made of, made at its first read rather than at each: the select of its
    // columns, the one of a row by its id, and its rows' keys (with the columns a caller leaves out).
    struct ReadShape {
        QString selectList;
        QByteArray selectById; // UTF-8; empty for a view
        qsizetype rowSize = 0; // of the last row read by its id: the next one is written into room of about its size
        std::map<LeftOut, RowWriter::Keys> keys;
    };
    ReadShape& shape(const ResourceInfo& resource);
    const RowWriter::Keys& keys(ReadShape& shape, const ResourceInfo& resource, LeftOut leftOut);

    // Service: the change date is the service's time; Kept: a seed's rows keep the dates they bring.
    enum class Stamps { Service, Kept };
    nlohmann::ordered_json insertRow(const ResourceInfo& resource, const nlohmann::ordered_json& body, Stamps stamps);
    nlohmann::ordered_json selectRow(const ResourceInfo& resource, qlonglong id);
    QString selectList(const ResourceInfo& resource) const;
    QString selectById(const ResourceInfo& resource) const;

    QString _connectionName;
    sqlite3* _handle = nullptr; // the connection's own, for the reads that write their rows from SQLite's values
    StatementCache _statements;
    KeptAnswers _keptAnswers;
    bool _grouped = false;
    std::map<QString, ResourceInfo> _resources;
    std::unordered_map<QString, ReadShape> _shapes;      // by resource: emptied whenever the resources are read anew
    mutable const ResourceInfo* _lastResource = nullptr; // the last one asked for, of _resources, likewise
};
