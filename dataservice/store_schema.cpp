#include "store_schema.h"

#include "column_conversion.h"
#include "store_fault.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <stdexcept>

namespace {

struct DeclaredColumn {
    QString type;         // empty: a view's computed column, whose values keep their own kinds
    QString defaultValue; // the SQL text of its DEFAULT, empty when it has none
};

// The columns of a table or view as SQLite declares them, by name.
QHash<QString, DeclaredColumn> declaredColumns(const QSqlDatabase& db, const QString& name) {
    QHash<QString, DeclaredColumn> columns;
    if (db.driverName() != QLatin1String("QSQLITE"))
        return columns;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(name)))
        while (query.next())
            columns.insert(query.value(1).toString(),
                           {query.value(2).toString().trimmed(),
                            query.value(4).isNull() ? QString() : query.value(4).toString().trimmed()});
    return columns;
}

QStringList tableNames(const QSqlDatabase& db) {
    QStringList names;
    for (const QString& name : db.tables(QSql::Tables))
        if (!name.startsWith(QStringLiteral("sqlite_")))
            names << name;
    return names;
}

QString storedSql(const QSqlDatabase& db, const QString& table) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

QString resourceText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Missing resource %1").arg(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

// The service's own bookkeeping, never a resource: its tables' names start with the prefix.
constexpr char kServiceTablePrefix[] = "service_";
constexpr char kServiceTables[] = R"(
CREATE TABLE IF NOT EXISTS service_idempotency_keys (
    owner TEXT NOT NULL,
    idempotency_key TEXT NOT NULL,
    method TEXT NOT NULL,
    target TEXT NOT NULL,
    body_digest TEXT NOT NULL,
    status INTEGER NOT NULL,
    answer BLOB NOT NULL,
    created_ms INTEGER NOT NULL,
    PRIMARY KEY (owner, idempotency_key)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS service_idempotency_keys_by_age ON service_idempotency_keys (created_ms);
)";

} // namespace

QStringList StoreSchema::splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            while (i < script.size() && script[i] != u'\n')
                ++i;
            current += u'\n';
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        if (c == u';') {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void StoreSchema::runScript(const QSqlDatabase& db, const QString& script, const QString& origin) {
    QSqlQuery query(db);
    for (const QString& statement : splitStatements(script))
        if (!query.exec(statement))
            throw StoreFault(QStringLiteral("%1: cannot run %2").arg(origin, statement), query.lastError());
    query.finish();
}

void StoreSchema::bringUpToDate(const QSqlDatabase& db) {
    const QString schema = resourceText(QStringLiteral(":/dataservice/schema.sql"));
    runScript(db, schema, QStringLiteral("schema.sql"));
    runScript(db, QLatin1String(kServiceTables), QStringLiteral("the service's tables"));
    if (migrateDefaults(db, schema))
        runScript(db, schema, QStringLiteral("schema.sql")); // the rebuilt tables' indexes
    fillDefaults(db);
    // Every start, in name order, so that a store made before a view existed gets it.
    const QDir views(QStringLiteral(":/dataservice/views"));
    for (const QString& name : views.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        runScript(db, resourceText(views.filePath(name)), QStringLiteral("views/") + name);
}

// CREATE TABLE IF NOT EXISTS leaves a table made before a column got its default (or its key AUTOINCREMENT) as it
// was, and SQLite cannot change either in place: such a table is rebuilt from the declared schema, its rows copied
// (ids kept, and the key's sequence starts past the highest). Gives
// whether any table was rebuilt (their indexes are then gone, and the views dropped, until the scripts run).
bool StoreSchema::migrateDefaults(const QSqlDatabase& db, const QString& schema) {
    static std::atomic<int> counter{0};
    const QString declaredName = QStringLiteral("flottaxis_dataservice_schema_%1").arg(++counter);
    QHash<QString, QString> rebuild; // table -> declared CREATE statement
    {
        QSqlDatabase declared = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), declaredName);
        declared.setDatabaseName(QStringLiteral(":memory:"));
        const auto dropDeclared = qScopeGuard([&] {
            declared.close();
            declared = QSqlDatabase();
            QSqlDatabase::removeDatabase(declaredName);
        });
        if (!declared.open())
            throw StoreFault(QStringLiteral("Cannot open a scratch database"), declared.lastError());
        runScript(declared, schema, QStringLiteral("schema.sql"));
        const QStringList stored = tableNames(db);
        for (const QString& table : tableNames(declared)) {
            if (!stored.contains(table))
                continue;
            const QHash<QString, DeclaredColumn> wanted = declaredColumns(declared, table);
            const QHash<QString, DeclaredColumn> present = declaredColumns(db, table);
            bool differs = false;
            bool kept = true; // every stored column is still declared, so that a copy loses nothing
            for (auto it = present.constBegin(); it != present.constEnd(); ++it) {
                const auto want = wanted.constFind(it.key());
                if (want == wanted.constEnd())
                    kept = false;
                else if (want->defaultValue != it->defaultValue)
                    differs = true;
            }
            const QString declaredSql = storedSql(declared, table);
            if (declaredSql.isEmpty())
                throw std::runtime_error(QStringLiteral("Cannot read the declared %1").arg(table).toStdString());
            // A key without AUTOINCREMENT gives a hard-deleted last row's id to the next row, and a kept answer
            // of a create would then name another row.
            if (declaredSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) &&
                !storedSql(db, table).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
                differs = true;
            if (!differs)
                continue;
            if (!kept) {
                qWarning("flottaxis-dataservice: %s has columns the schema does not declare; it stays as it is",
                         qPrintable(table));
                continue;
            }
            rebuild.insert(table, declaredSql);
        }
    }
    if (rebuild.isEmpty())
        return false;
    QSqlQuery query(db);
    // A view over a dropped table would stop the rename; the view scripts create them all again.
    QStringList views;
    execOrThrow(query, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    while (query.next())
        views << query.value(0).toString();
    for (const QString& view : views)
        execOrThrow(query, QStringLiteral("DROP VIEW IF EXISTS %1").arg(view));
    for (auto it = rebuild.constBegin(); it != rebuild.constEnd(); ++it) {
        const QString& table = it.key();
        const QString scratch = table + QStringLiteral("_REBUILT");
        QString create = it.value();
        const QString head = QStringLiteral("CREATE TABLE ") + table;
        if (!create.startsWith(head))
            throw std::runtime_error(QStringLiteral("Unexpected declaration of %1").arg(table).toStdString());
        create.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + scratch);
        execOrThrow(query, create);
        const QStringList columns = declaredColumns(db, table).keys();
        const QString list = columns.join(QStringLiteral(", "));
        execOrThrow(query, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(scratch, list, table));
        execOrThrow(query, QStringLiteral("DROP TABLE %1").arg(table));
        execOrThrow(query, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(scratch, table));
    }
    query.finish();
    return true;
}

// A column with a default never reads NULL: rows stored before it had one, or by another writer, take it.
void StoreSchema::fillDefaults(const QSqlDatabase& db) {
    QSqlQuery query(db);
    for (const QString& table : tableNames(db)) {
        QStringList sets;
        QStringList nulls;
        const QHash<QString, DeclaredColumn> columns = declaredColumns(db, table);
        for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
            if (it->defaultValue.isEmpty())
                continue;
            sets << QStringLiteral("%1 = COALESCE(%1, %2)").arg(it.key(), it->defaultValue);
            nulls << it.key() + QStringLiteral(" IS NULL");
        }
        if (sets.isEmpty())
            continue;
        execOrThrow(query, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                               .arg(table, sets.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR "))));
    }
    query.finish();
}

std::map<QString, ResourceInfo> StoreSchema::resources(const QSqlDatabase& db) {
    std::map<QString, ResourceInfo> resources;
    const auto add = [&](const QString& name, bool isView) {
        if (name.startsWith(QStringLiteral("sqlite_")) || name.startsWith(QLatin1String(kServiceTablePrefix)))
            return;
        ResourceInfo info;
        info.name = name;
        info.isView = isView;
        const QSqlRecord record = db.record(name);
        const QHash<QString, DeclaredColumn> declared = declaredColumns(db, name);
        for (int i = 0; i < record.count(); ++i) {
            ColumnInfo column;
            column.name = record.fieldName(i);
            column.jsonName = column.name.toStdString();
            const auto found = declared.constFind(column.name);
            const bool untyped = found != declared.constEnd() && found->type.isEmpty();
            column.kind = untyped ? ColumnInfo::Kind::Any : ColumnConversion::kindOf(record.field(i));
            column.isDateTime = column.kind == ColumnInfo::Kind::Text && column.name.contains(QStringLiteral("DATE"));
            if (!isView && found != declared.constEnd() && !found->defaultValue.isEmpty())
                column.defaultValue = ColumnConversion::defaultOf(column.kind, found->defaultValue);
            info.index.insert(column.name, int(info.columns.size()));
            info.columns << column;
        }
        if (!isView) {
            const QSqlIndex primary = db.primaryIndex(name);
            if (primary.count() == 1)
                info.primaryKey = primary.fieldName(0);
        }
        resources[name] = std::move(info);
    };
    for (const QString& name : db.tables(QSql::Tables))
        add(name, false);
    for (const QString& name : db.tables(QSql::Views))
        add(name, true);
    return resources;
}
