#pragma once

#include "resource_info.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <map>

// What the store holds: the tables of schema.sql, the views of views/*.sql and the service's own bookkeeping
// tables, brought up to date over a store made by an earlier version, and read back as the resources the routes
// serve. Each call runs in the transaction its caller holds; failures are thrown as StoreFault.
class StoreSchema {
public:
    // Creates what is missing, rebuilds a table whose defaults or key the schema changed (its rows kept), fills
    // the defaults into NULLs and creates the views again.
    static void bringUpToDate(const QSqlDatabase& db);
    // The tables and views by name, without SQLite's and the service's own.
    static std::map<QString, ResourceInfo> resources(const QSqlDatabase& db);
    // Runs a script's statements in order; origin names it in the fault of the first that fails.
    static void runScript(const QSqlDatabase& db, const QString& script, const QString& origin);
    // Splits a script into statements (semicolons outside quotes and comments).
    static QStringList splitStatements(const QString& script);

private:
    static bool migrateDefaults(const QSqlDatabase& db, const QString& schema);
    static void fillDefaults(const QSqlDatabase& db);
};
