#include "data_store.h"

#include "column_conversion.h"
#include "query_translator.h"
#include "row_writer.h"
#include "service_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

using nlohmann::ordered_json;

namespace {

std::runtime_error storeFault(const QString& what, const QSqlError& error) {
    return std::runtime_error(QStringLiteral("%1: %2").arg(what, error.text()).toStdString());
}

// Rolls back unless committed, so a refused write leaves nothing behind. Inside a group of writes it is a
// savepoint of the group's transaction: the group's commit makes it durable.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db, bool nested = false) : _db(std::move(db)), _nested(nested) {
        if (_nested ? !run(QStringLiteral("SAVEPOINT write")) : !_db.transaction())
            throw storeFault(QStringLiteral("Cannot begin a transaction"), _db.lastError());
    }
    ~Transaction() {
        if (_done)
            return;
        if (_nested)
            run(QStringLiteral("ROLLBACK TO write")) && run(QStringLiteral("RELEASE write"));
        else
            _db.rollback();
    }
    void commit() {
        if (_nested ? !run(QStringLiteral("RELEASE write")) : !_db.commit())
            throw storeFault(QStringLiteral("Cannot commit"), _db.lastError());
        _done = true;
    }

private:
    bool run(const QString& sql) {
        QSqlQuery query(_db);
        return query.exec(sql);
    }

    QSqlDatabase _db;
    bool _nested;
    bool _done = false;
};

void prepareOrThrow(QSqlQuery& query, const QString& sql) {
    if (!query.prepare(sql))
        throw storeFault(QStringLiteral("Cannot prepare %1").arg(sql), query.lastError());
}

void execOrThrow(QSqlQuery& query) {
    if (!query.exec())
        throw storeFault(QStringLiteral("Cannot run %1").arg(query.lastQuery()), query.lastError());
}

// Encodes the rows of an executed query; names are in the order of the selected columns.
ordered_json encodeRows(QSqlQuery& query, const QList<ColumnInfo>& columns) {
    ordered_json rows = ordered_json::array();
    const int count = int(columns.size());
    while (query.next()) {
        ordered_json row = ordered_json::object();
        for (int i = 0; i < count; ++i)
            row.emplace(columns[i].jsonName, ColumnConversion::toJson(query.value(i)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The store's own SQLite handle: list answers are written from SQLite's values straight into the body text.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("The store is not an SQLite database");
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        throw std::runtime_error("The store is closed");
    return connection;
}

// A statement of the cache goes back to it reset; any other is finalized.
struct StatementDeleter {
    bool cached = false;
    void operator()(sqlite3_stmt* statement) const {
        if (cached) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        } else {
            sqlite3_finalize(statement);
        }
    }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

} // namespace

// Reads are prepared once per SQL text: preparing a select of thirty columns costs more than running it by id.
struct DataStore::StatementCache {
    static constexpr size_t maxEntries = 128; // texts with in-lists vary; past this they are prepared each time
    std::map<QByteArray, sqlite3_stmt*> statements;
    // The last answer's size of each list read, so that the next one is written into a buffer of its size: a
    // growing buffer of megabytes moves its bytes again at every step and touches twice the memory.
    std::map<QByteArray, qsizetype> answerSizes;
    ~StatementCache() { clear(); }
    void clear() {
        for (const auto& entry : statements)
            sqlite3_finalize(entry.second);
        statements.clear();
        answerSizes.clear();
    }
    qsizetype expectedSize(const QByteArray& sql) const {
        const auto found = answerSizes.find(sql);
        // A little room over the last size: the same read of an edited table is seldom much longer.
        return found == answerSizes.end() ? 0 : found->second + found->second / 16 + 4096;
    }
    void keepSize(const QByteArray& sql, qsizetype size) {
        if (answerSizes.size() >= 4 * maxEntries && !answerSizes.count(sql))
            answerSizes.clear();
        answerSizes[sql] = size;
    }
};

namespace {

Statement prepareSqlite(sqlite3* connection, const QString& sql, const QVariantList& values,
                        DataStore::StatementCache* cache = nullptr) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    bool cached = false;
    if (cache) {
        const auto found = cache->statements.find(text);
        if (found != cache->statements.end()) {
            raw = found->second;
            cached = true;
        }
    }
    if (!raw) {
        if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(QStringLiteral("Cannot prepare %1: %2")
                                         .arg(sql, QString::fromUtf8(sqlite3_errmsg(connection)))
                                         .toStdString());
        if (cache && cache->statements.size() < DataStore::StatementCache::maxEntries) {
            cache->statements.emplace(text, raw);
            cached = true;
        }
    }
    Statement statement(raw, StatementDeleter{cached});
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& value = values[i];
        int rc = SQLITE_OK;
        if (value.isNull())
            rc = sqlite3_bind_null(raw, i + 1);
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            rc = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(raw, i + 1, value.toDouble());
        else {
            const QByteArray bytes = value.toString().toUtf8();
            rc = sqlite3_bind_text(raw, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw std::runtime_error(QStringLiteral("Cannot bind a value of %1: %2")
                                         .arg(sql, QString::fromUtf8(sqlite3_errmsg(connection)))
                                         .toStdString());
    }
    return statement;
}

QString tableCode(const ResourceInfo& resource) {
    return resource.name.section(u'_', 0, 0);
}

QString nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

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

void requireWritable(const ResourceInfo& resource) {
    if (resource.isView)
        throw ServiceError(405, QStringLiteral("%1 is a view and cannot be written").arg(resource.name));
}

// The columns a write's body sends, converted, in the body's order. The primary key's value goes to onKey, at its
// place among the others, so that what is refused first stays the same.
struct SentColumns {
    QStringList names;
    QVariantList values;
};
SentColumns sentColumns(const ResourceInfo& resource, const ordered_json& body,
                        const std::function<void(const QVariant& key)>& onKey) {
    requireWritable(resource);
    if (!body.is_object())
        throw ServiceError(400, QStringLiteral("The body must be a JSON object"));
    SentColumns sent;
    for (const auto& [key, value] : body.items()) {
        const QString name = QString::fromStdString(key);
        const ColumnInfo* column = resource.column(name);
        if (!column)
            throw ServiceError(400, QStringLiteral("Unknown column '%1' in %2").arg(name, resource.name));
        const QVariant converted = ColumnConversion::toStored(*column, value);
        if (name == resource.primaryKey) {
            onKey(converted);
            continue;
        }
        sent.names << name;
        sent.values << converted;
    }
    return sent;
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
constexpr qint64 kKeyPurgeEveryMs = 60 * 1000;

} // namespace

DataStore::DataStore(const QString& filePath, bool initialised) : _statements(std::make_unique<StatementCache>()) {
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileInfo info(filePath);
    if (initialised && (!info.exists() || info.size() == 0))
        throw std::runtime_error(
            QStringLiteral("The store %1 is missing or empty, but this data folder was set up before (its "
                           "installation.ini is there). Restore the store from a backup, or move installation.ini "
                           "away to start a new, empty store.")
                .arg(filePath)
                .toStdString());
    if (!info.exists()) {
        // Created owner-only before SQLite opens it: its journal files take the same permissions.
        QFile create(filePath);
        if (!create.open(QIODevice::WriteOnly))
            throw std::runtime_error(QStringLiteral("Cannot create the store %1").arg(filePath).toStdString());
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(filePath + suffix))
            QFile::setPermissions(filePath + suffix, ownerOnly);

    static std::atomic<int> counter{0};
    _connectionName = QStringLiteral("flottaxis_dataservice_%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_connectionName);
        throw storeFault(QStringLiteral("Cannot open the store %1").arg(filePath), error);
    }
    try {
        {
            const auto damaged = [&](const QString& what) {
                return std::runtime_error(
                    QStringLiteral("The store %1 is damaged (%2). Restore it from a backup; the service does not "
                                   "start over a damaged store.")
                        .arg(filePath, what)
                        .toStdString());
            };
            QSqlQuery check(db);
            if (!check.exec(QStringLiteral("PRAGMA quick_check")))
                throw damaged(check.lastError().text());
            QStringList problems;
            while (check.next())
                problems << check.value(0).toString();
            if (problems != QStringList{QStringLiteral("ok")})
                throw damaged(QStringLiteral("quick_check: ") + problems.mid(0, 3).join(QStringLiteral("; ")));
            if (initialised) {
                if (!check.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name "
                                               "NOT LIKE 'sqlite%'")) ||
                    !check.next())
                    throw damaged(check.lastError().text());
                if (check.value(0).toInt() == 0)
                    throw damaged(QStringLiteral("it holds no tables although the data folder was set up before; "
                                                 "was its -wal file lost?"));
            }
            check.finish();
        }
        {
            QSqlQuery pragma(db);
            if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                throw storeFault(QStringLiteral("Cannot switch the store to WAL"), pragma.lastError());
        }
        applySchema();
        loadResources();
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_connectionName);
        throw;
    }
}

void DataStore::checkpoint() {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        qWarning("flottaxis-dataservice: checkpoint failed: %s", qPrintable(query.lastError().text()));
}

DataStore::~DataStore() {
    _statements.reset(); // finalized before the close, which would otherwise leave the file open
    {
        QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(_connectionName);
}

QSqlDatabase DataStore::database() const {
    return QSqlDatabase::database(_connectionName, false);
}

QStringList DataStore::splitStatements(const QString& script) {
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

void DataStore::runScript(const QString& script, const QString& origin) {
    QSqlQuery query(database());
    for (const QString& statement : splitStatements(script))
        if (!query.exec(statement))
            throw storeFault(QStringLiteral("%1: cannot run %2").arg(origin, statement), query.lastError());
    query.finish();
}

void DataStore::applySchema() {
    const auto read = [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Missing resource %1").arg(path).toStdString());
        return QString::fromUtf8(file.readAll());
    };
    const QString schema = read(QStringLiteral(":/dataservice/schema.sql"));
    Transaction transaction(database(), _grouped);
    runScript(schema, QStringLiteral("schema.sql"));
    runScript(QLatin1String(kServiceTables), QStringLiteral("the service's tables"));
    if (migrateDefaults(schema))
        runScript(schema, QStringLiteral("schema.sql")); // the rebuilt tables' indexes
    fillDefaults();
    // Every start, in name order, so that a store made before a view existed gets it.
    const QDir views(QStringLiteral(":/dataservice/views"));
    for (const QString& name : views.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        runScript(read(views.filePath(name)), QStringLiteral("views/") + name);
    transaction.commit();
}

// CREATE TABLE IF NOT EXISTS leaves a table made before a column got its default (or its key AUTOINCREMENT) as it
// was, and SQLite cannot change either in place: such a table is rebuilt from the declared schema, its rows copied
// (ids kept, and the key's sequence starts past the highest). Gives
// whether any table was rebuilt (their indexes are then gone, and the views dropped, until the scripts run).
bool DataStore::migrateDefaults(const QString& schema) {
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
            throw storeFault(QStringLiteral("Cannot open a scratch database"), declared.lastError());
        QSqlQuery query(declared);
        for (const QString& statement : splitStatements(schema))
            if (!query.exec(statement))
                throw storeFault(QStringLiteral("schema.sql: cannot run %1").arg(statement), query.lastError());
        const QSqlDatabase db = database();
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
            if (!query.exec(
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '%1'").arg(table)) ||
                !query.next())
                throw storeFault(QStringLiteral("Cannot read the declared %1").arg(table), query.lastError());
            const QString declaredSql = query.value(0).toString();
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
        query.finish();
    }
    if (rebuild.isEmpty())
        return false;
    const QSqlDatabase db = database();
    QSqlQuery query(db);
    const auto run = [&](const QString& sql) {
        if (!query.exec(sql))
            throw storeFault(QStringLiteral("Cannot run %1").arg(sql), query.lastError());
    };
    // A view over a dropped table would stop the rename; the view scripts create them all again.
    QStringList views;
    run(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'view'"));
    while (query.next())
        views << query.value(0).toString();
    for (const QString& view : views)
        run(QStringLiteral("DROP VIEW IF EXISTS %1").arg(view));
    for (auto it = rebuild.constBegin(); it != rebuild.constEnd(); ++it) {
        const QString& table = it.key();
        const QString scratch = table + QStringLiteral("_REBUILT");
        QString create = it.value();
        const QString head = QStringLiteral("CREATE TABLE ") + table;
        if (!create.startsWith(head))
            throw std::runtime_error(QStringLiteral("Unexpected declaration of %1").arg(table).toStdString());
        create.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + scratch);
        run(create);
        const QStringList columns = declaredColumns(db, table).keys();
        const QString list = columns.join(QStringLiteral(", "));
        run(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(scratch, list, table));
        run(QStringLiteral("DROP TABLE %1").arg(table));
        run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(scratch, table));
    }
    query.finish();
    return true;
}

// A column with a default never reads NULL: rows stored before it had one, or by another writer, take it.
void DataStore::fillDefaults() {
    const QSqlDatabase db = database();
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
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(table, sets.join(QStringLiteral(", ")), nulls.join(QStringLiteral(" OR ")));
        if (!query.exec(sql))
            throw storeFault(QStringLiteral("Cannot run %1").arg(sql), query.lastError());
    }
    query.finish();
}

void DataStore::loadResources() {
    _resources.clear();
    const QSqlDatabase db = database();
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
        _resources[name] = std::move(info);
    };
    for (const QString& name : db.tables(QSql::Tables))
        add(name, false);
    for (const QString& name : db.tables(QSql::Views))
        add(name, true);
}

const ResourceInfo* DataStore::resource(const QString& name) const {
    const auto it = _resources.find(name);
    return it == _resources.end() ? nullptr : &it->second;
}

QStringList DataStore::resourceNames() const {
    QStringList names;
    for (const auto& entry : _resources)
        names << entry.first;
    return names;
}

QString DataStore::selectList(const ResourceInfo& resource) const {
    QStringList names;
    for (const ColumnInfo& column : resource.columns)
        names << column.name;
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + resource.name;
}

std::string DataStore::list(const ResourceInfo& resource, const QByteArray& rawQuery) {
    return listBody(resource, rawQuery).toStdString();
}

QByteArray DataStore::listBody(const ResourceInfo& resource, const QByteArray& rawQuery) {
    const QueryTranslator::Result clauses = QueryTranslator::translate(resource, rawQuery);
    sqlite3* connection = sqliteHandle(database());
    const QString sql = selectList(resource) + clauses.where + clauses.orderBy + clauses.limit;
    const Statement statement = prepareSqlite(connection, sql, clauses.values, _statements.get());
    const QByteArray key = sql.toUtf8();
    RowWriter body(resource.columns, _statements->expectedSize(key));
    body += '[';
    body.appendRows(connection, statement.get());
    body += ']';
    QByteArray bytes = body.take();
    _statements->keepSize(key, bytes.size());
    return bytes;
}

ordered_json DataStore::selectRow(const ResourceInfo& resource, qlonglong id) {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    prepareOrThrow(query,
                   selectList(resource) + QStringLiteral(" WHERE ") + resource.primaryKey + QStringLiteral(" = ?"));
    query.addBindValue(id);
    execOrThrow(query);
    ordered_json rows = encodeRows(query, resource.columns);
    return rows.empty() ? ordered_json() : rows.front();
}

std::optional<std::string> DataStore::byId(const ResourceInfo& resource, qlonglong id) {
    const std::optional<QByteArray> body = byIdBody(resource, id);
    return body ? std::optional<std::string>(body->toStdString()) : std::nullopt;
}

std::optional<QByteArray> DataStore::byIdBody(const ResourceInfo& resource, qlonglong id) {
    if (resource.primaryKey.isEmpty())
        throw ServiceError(400, QStringLiteral("%1 is read with a query, not by id").arg(resource.name));
    sqlite3* connection = sqliteHandle(database());
    const QVariantList key{id};
    const Statement statement = prepareSqlite(
        connection, selectList(resource) + QStringLiteral(" WHERE ") + resource.primaryKey + QStringLiteral(" = ?"),
        key, _statements.get());
    RowWriter body(resource.columns);
    if (body.appendRows(connection, statement.get()) == 0)
        return std::nullopt;
    return body.take();
}

ordered_json DataStore::insertRow(const ResourceInfo& resource, const ordered_json& body, Stamps stamps) {
    std::optional<qlonglong> givenId;
    SentColumns sent = sentColumns(resource, body, [&](const QVariant& key) {
        // An absent id or id 0 asks for a new one.
        if (!key.isNull() && key.toLongLong() != 0)
            givenId = key.toLongLong();
    });
    QStringList& names = sent.names;
    QVariantList& values = sent.values;
    const QString code = tableCode(resource);
    const auto fill = [&](const QString& name, const QVariant& value) {
        if (!resource.has(name))
            return;
        const qsizetype at = names.indexOf(name);
        if (at < 0) {
            names << name;
            values << value;
        } else if (values[at].isNull()) {
            values[at] = value;
        }
    };
    const QString now = nowText();
    fill(code + QStringLiteral("_CREATION_DATE"), now);
    const QString changeDate = code + QStringLiteral("_CHANGE_DATE");
    if (stamps == Stamps::Service) {
        // The service's own time: a client's clock, or the date it loaded, says nothing about this write.
        if (const qsizetype at = names.indexOf(changeDate); at >= 0)
            values[at] = now;
    }
    fill(changeDate, now);
    fill(code + QStringLiteral("_GUID"), QUuid::createUuid().toString(QUuid::WithoutBraces));

    QSqlQuery query(database());
    if (givenId) {
        if (*givenId < 0)
            throw ServiceError(400, QStringLiteral("%1 must be positive").arg(resource.primaryKey));
        if (*givenId > maxId)
            throw ServiceError(400, QStringLiteral("%1 must be at most %2").arg(resource.primaryKey).arg(maxId));
        if (!selectRow(resource, *givenId).is_null())
            throw ServiceError(409, QStringLiteral("%1 %2 already exists").arg(resource.primaryKey).arg(*givenId));
        names.prepend(resource.primaryKey);
        values.prepend(*givenId);
    }
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    if (names.isEmpty())
        prepareOrThrow(query, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(resource.name));
    else
        prepareOrThrow(query,
                       QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(resource.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    for (const QVariant& value : values)
        query.addBindValue(value);
    execOrThrow(query);
    const qlonglong id = givenId ? *givenId : query.lastInsertId().toLongLong();
    if (id < 1 || id > maxId) // only a store written by something else can hold such ids; the row is not kept
        throw ServiceError(409, QStringLiteral("%1 has no free id left").arg(resource.name));
    return selectRow(resource, id);
}

ordered_json DataStore::create(const ResourceInfo& resource, const ordered_json& body) {
    Transaction transaction(database(), _grouped);
    ordered_json row = insertRow(resource, body, Stamps::Service);
    transaction.commit();
    return row;
}

std::optional<DataStore::KeptAnswer> DataStore::keptAnswer(const IdempotencyKey& key) {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    prepareOrThrow(query, QStringLiteral("SELECT method, target, body_digest, status, answer FROM "
                                         "service_idempotency_keys WHERE owner = ? AND idempotency_key = ? AND "
                                         "created_ms >= ?"));
    query.addBindValue(QString::fromLatin1(key.owner));
    query.addBindValue(QString::fromLatin1(key.key));
    query.addBindValue(QDateTime::currentMSecsSinceEpoch() - keyLifetimeMs);
    execOrThrow(query);
    if (!query.next())
        return std::nullopt;
    if (query.value(0).toString().toLatin1() != key.method || query.value(1).toString().toLatin1() != key.target ||
        query.value(2).toString().toLatin1() != key.bodyDigest)
        throw ServiceError(422, QStringLiteral("This Idempotency-Key came with another request (another method, "
                                               "target or body); a new request needs a new key"));
    return KeptAnswer{query.value(3).toInt(), query.value(4).toByteArray()};
}

void DataStore::storeKey(const IdempotencyKey& key, const KeptAnswer& answer) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QSqlQuery query(database());
    if (now - _lastKeyPurge >= kKeyPurgeEveryMs) {
        prepareOrThrow(query, QStringLiteral("DELETE FROM service_idempotency_keys WHERE created_ms < ?"));
        query.addBindValue(now - keyLifetimeMs);
        execOrThrow(query);
        _lastKeyPurge = now;
    }
    // An expired key that the purge has not reached yet is replaced.
    prepareOrThrow(query, QStringLiteral("INSERT OR REPLACE INTO service_idempotency_keys (owner, idempotency_key, "
                                         "method, target, body_digest, status, answer, created_ms) VALUES (?, ?, ?, "
                                         "?, ?, ?, ?, ?)"));
    query.addBindValue(QString::fromLatin1(key.owner));
    query.addBindValue(QString::fromLatin1(key.key));
    query.addBindValue(QString::fromLatin1(key.method));
    query.addBindValue(QString::fromLatin1(key.target));
    query.addBindValue(QString::fromLatin1(key.bodyDigest));
    query.addBindValue(answer.status);
    query.addBindValue(answer.body);
    query.addBindValue(now);
    execOrThrow(query);
}

DataStore::KeptAnswer DataStore::create(const ResourceInfo& resource, const ordered_json& body,
                                        const IdempotencyKey& key,
                                        const std::function<KeptAnswer(ordered_json row)>& answerOf) {
    Transaction transaction(database(), _grouped);
    // Looked up again inside the transaction: a repeat that overtook this one (while its password was hashed)
    // may have made the row meanwhile.
    if (std::optional<KeptAnswer> kept = keptAnswer(key))
        return *kept;
    KeptAnswer answer = answerOf(insertRow(resource, body, Stamps::Service));
    storeKey(key, answer);
    transaction.commit();
    return answer;
}

void DataStore::beginGroup() {
    if (_grouped)
        return;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw storeFault(QStringLiteral("Cannot begin a transaction"), db.lastError());
    _grouped = true;
}

void DataStore::commitGroup() {
    if (!_grouped)
        return;
    _grouped = false;
    QSqlDatabase db = database();
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        throw storeFault(QStringLiteral("Cannot commit"), error);
    }
}

void DataStore::keepAnswer(const IdempotencyKey& key, const KeptAnswer& answer) {
    Transaction transaction(database(), _grouped);
    storeKey(key, answer);
    transaction.commit();
}

ordered_json DataStore::update(const ResourceInfo& resource, qlonglong id, const ordered_json& body) {
    SentColumns sent = sentColumns(resource, body, [&](const QVariant& key) {
        if (!key.isNull() && key.toLongLong() != id)
            throw ServiceError(400, QStringLiteral("%1 in the body differs from the address").arg(resource.primaryKey));
    });
    const QStringList& names = sent.names;
    QVariantList& values = sent.values;
    QStringList assignments;
    for (const QString& name : names)
        assignments << name + QStringLiteral(" = ?");
    // Every update moves the change date to the service's time, also over one the client sent back.
    const QString changeDate = tableCode(resource) + QStringLiteral("_CHANGE_DATE");
    if (resource.has(changeDate)) {
        if (const qsizetype at = names.indexOf(changeDate); at >= 0) {
            values[at] = nowText();
        } else {
            assignments << changeDate + QStringLiteral(" = ?");
            values << nowText();
        }
    }

    Transaction transaction(database(), _grouped);
    if (selectRow(resource, id).is_null())
        throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource.name).arg(id));
    if (!assignments.isEmpty()) {
        QSqlQuery query(database());
        prepareOrThrow(query, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                  .arg(resource.name, assignments.join(QStringLiteral(", ")), resource.primaryKey));
        for (const QVariant& value : values)
            query.addBindValue(value);
        query.addBindValue(id);
        execOrThrow(query);
    }
    ordered_json row = selectRow(resource, id);
    transaction.commit();
    return row;
}

void DataStore::remove(const ResourceInfo& resource, qlonglong id) {
    requireWritable(resource);
    Transaction transaction(database(), _grouped);
    QSqlQuery query(database());
    prepareOrThrow(query, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(resource.name, resource.primaryKey));
    query.addBindValue(id);
    execOrThrow(query);
    if (query.numRowsAffected() == 0)
        throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource.name).arg(id));
    transaction.commit();
}

bool DataStore::isEmpty() {
    QSqlQuery query(database());
    for (const auto& [name, info] : _resources) {
        if (info.isView)
            continue;
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name)))
            throw storeFault(QStringLiteral("Cannot read %1").arg(name), query.lastError());
        if (query.next())
            return false;
    }
    return true;
}

void DataStore::seed(const ordered_json& seed) {
    if (!seed.is_object())
        throw ServiceError(400, QStringLiteral("A seed is an object of table code to a list of rows"));
    if (!isEmpty())
        throw ServiceError(409, QStringLiteral("The store already holds rows; a seed loads into an empty store only"));
    Transaction transaction(database(), _grouped);
    for (const auto& [key, rows] : seed.items()) {
        const QString code = QString::fromStdString(key);
        const ResourceInfo* target = resource(code);
        for (const auto& [name, info] : _resources)
            if (!target && !info.isView && tableCode(info) == code)
                target = &info;
        if (!target)
            throw ServiceError(400, QStringLiteral("Unknown table '%1' in the seed").arg(code));
        if (!rows.is_array())
            throw ServiceError(400, QStringLiteral("The rows of %1 must be a list").arg(code));
        for (const ordered_json& row : rows)
            insertRow(*target, row, Stamps::Kept);
    }
    transaction.commit();
}

ordered_json DataStore::rows(const QString& table) {
    const ResourceInfo* info = resource(table);
    if (!info)
        throw ServiceError(404, QStringLiteral("Unknown table '%1'").arg(table));
    QSqlQuery query(database());
    query.setForwardOnly(true);
    QString sql = selectList(*info);
    if (!info->primaryKey.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + info->primaryKey;
    prepareOrThrow(query, sql);
    execOrThrow(query);
    return encodeRows(query, info->columns);
}

void DataStore::exec(const QString& sql) {
    _statements->clear();
    runScript(sql, QStringLiteral("exec"));
    loadResources();
}
