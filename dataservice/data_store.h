#pragma once

#include "resource_info.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

// The service's SQL store: the tables of schema.sql and the views of views/*.sql over one Qt SQL connection
// (an SQLite file by default). Reads answer JSON with the kinds of the stored values; each write is one
// transaction. Client mistakes are thrown as ServiceError; anything else is a fault of the store.
class DataStore {
public:
    // Opens (creating when absent) the SQLite file and brings schema and views up to date.
    explicit DataStore(const QString& filePath);
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    // The table or view of that name, or null.
    const ResourceInfo* resource(const QString& name) const;
    QStringList resourceNames() const;

    // JSON text of the rows that the query selects, in the column order of the resource.
    std::string list(const ResourceInfo& resource, const QByteArray& rawQuery);
    // JSON text of one row, or empty when there is none.
    std::optional<std::string> byId(const ResourceInfo& resource, qlonglong id);
    // The stored row after the write.
    nlohmann::ordered_json create(const ResourceInfo& resource, const nlohmann::ordered_json& body);
    nlohmann::ordered_json update(const ResourceInfo& resource, qlonglong id, const nlohmann::ordered_json& body);
    void remove(const ResourceInfo& resource, qlonglong id);

    // Loads {table code or resource name: [rows]} in one transaction; the store must be empty.
    void seed(const nlohmann::ordered_json& seed);
    bool isEmpty();

    // For tests and tools: raw rows straight from SQL, and statements run as given.
    nlohmann::ordered_json rows(const QString& table);
    void exec(const QString& sql);

    QSqlDatabase database() const;

    // Splits a script into statements (semicolons outside quotes and comments).
    static QStringList splitStatements(const QString& script);

private:
    void applySchema();
    void loadResources();
    void runScript(const QString& script, const QString& origin);
    nlohmann::ordered_json insertRow(const ResourceInfo& resource, const nlohmann::ordered_json& body);
    nlohmann::ordered_json selectRow(const ResourceInfo& resource, qlonglong id);
    QString selectList(const ResourceInfo& resource) const;

    QString _connectionName;
    std::map<QString, ResourceInfo> _resources;
};
