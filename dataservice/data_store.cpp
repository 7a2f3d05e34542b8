/*
 * Keeps the service's rows in one SQLite file over a single named Qt connection and turns requests
 * into SQL and stored rows into JSON. Opening checks the file, switches it to WAL and brings the
 * schema up to date before any resource is described; everything later goes by those descriptions.
 * The list and by-id reads run cached statements on SQLite's own handle and write text directly,
 * whereas writes go through Qt queries and read the row back as JSON. A write runs in a
 * Transaction, which becomes a savepoint while a group is open, so a thrown error undoes just that
 * write. Column names are put into the SQL text and values are bound, which makes the column check
 * in sentColumns a precondition of the inserts and updates.
 */
#include "data_store.h"

#include "column_conversion.h"
#include "query_translator.h"
#include "row_writer.h"
#include "service_error.h"
#include "store_fault.h"
#include "store_schema.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

using nlohmann::ordered_json;

namespace {

// Rolls back unless committed, so a refused write leaves nothing behind. Inside a group of writes it is a
// savepoint of the group's transaction: the group's commit makes it durable.
class Transaction {
public:
    // A nested one needs an open transaction around it, which beginGroup() provides. If beginning
    // fails the constructor throws, so the destructor does not run and nothing is rolled back that
    // was never begun.
    explicit Transaction(QSqlDatabase db, bool nested = false) : _db(std::move(db)), _nested(nested) {
        if (_nested ? !run(QStringLiteral("SAVEPOINT write")) : !_db.transaction())
            throw StoreFault(QStringLiteral("Cannot begin a transaction"), _db.lastError());
    }
    ~Transaction() {
        if (_done)
            return;
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack, so it takes
        // the RELEASE as well to end it. The group's transaction stays open with its earlier
        // writes intact.
        if (_nested)
            run(QStringLiteral("ROLLBACK TO write")) && run(QStringLiteral("RELEASE write"));
        else
            _db.rollback();
    }
    void commit() {
        if (_nested ? !run(QStringLiteral("RELEASE write")) : !_db.commit())
            throw StoreFault(QStringLiteral("Cannot commit"), _db.lastError());
        // Reached only when the commit went through: after a failed one the destructor still rolls
        // back.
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

// Encodes the rows of an executed query; names are in the order of the selected columns.
ordered_json encodeRows(QSqlQuery& query, const QList<ColumnInfo>& columns) {
    // Starts as an array, so that a query without rows gives [] and not null. The query must stand
    // before its first row, as it does right after being executed.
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

// The most the connection's page cache holds (SQLite's default is 2 MB, less than one board's window of rows). A
// board's window is megabytes of rows read at every load: its pages stay in the cache rather than being read from
// the file again each time.
constexpr int pageCacheKiB = 64 * 1024;

// The store's own SQLite handle: list answers are written from SQLite's values straight into the body text.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    // Qt hands out the driver's handle as a QVariant holding a pointer type. The type name is
    // compared before the cast because another driver's handle would be read as an sqlite3*. The
    // connection stays Qt's: it is not to be closed through this pointer.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("The store is not an SQLite database");
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        throw std::runtime_error("The store is closed");
    return connection;
}

// The text before the first underscore: AB_CDE gives AB, and a name without an underscore is its
// own code. Inserts and updates build the names of the date and GUID columns from it, and seed()
// finds tables by it.
QString tableCode(const ResourceInfo& resource) {
    return resource.name.section(u'_', 0, 0);
}

// Local time to the millisecond, without a zone offset.
QString nowText() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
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
// Stops at the first thing refused: a view, a body that is no object, an unknown column or a value
// that does not convert. names and values grow together, so position i in one belongs to position
// i in the other; whoever adds to one must add to the other.
SentColumns sentColumns(const ResourceInfo& resource, const ordered_json& body,
                        const std::function<void(const QVariant& key)>& onKey) {
    requireWritable(resource);
    if (!body.is_object())
        throw ServiceError(400, QStringLiteral("The body must be a JSON object"));
    SentColumns sent;
    for (const auto& [key, value] : body.items()) {
        const QString name = QString::fromStdString(key);
        const ColumnInfo* column = resource.column(name);
        // The name goes into the SQL text unquoted, so one that is no column of the resource must
        // not get past this point.
        if (!column)
            throw ServiceError(400, QStringLiteral("Unknown column '%1' in %2").arg(name, resource.name));
        const QVariant converted = ColumnConversion::toStored(*column, value);
        if (name == resource.primaryKey) {
            // The key stays out of the lists because the callers treat it differently: an insert
            // puts it in front when it was given, an update uses the id of its own argument in the
            // WHERE.
            onKey(converted);
            continue;
        }
        sent.names << name;
        sent.values << converted;
    }
    return sent;
}

// Each store in the process gets a connection name of its own, since Qt replaces a connection when
// another is added under the same name. The first is numbered 1.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("flottaxis_dataservice_%1").arg(++counter);
}

// Closes the connection and forgets it; no handle to it may be left.
void dropConnection(const QString& name) {
    {
        // The inner block ends this handle's life before removeDatabase(), which needs every copy
        // gone. The false keeps Qt from opening the connection just to close it.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

// _connectionName is declared before _keptAnswers and so is initialised first; the second is built
// from it, and the order of the two members must stay.
DataStore::DataStore(const QString& filePath, bool initialised)
    : _connectionName(nextConnectionName()), _keptAnswers(_connectionName) {
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QFileInfo info(filePath);
    // Must come before the creation below: opening would otherwise put a new, empty store in the
    // place of a lost one. A file of zero bytes counts as lost too.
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
    // Journal files may remain from an earlier run, so their permissions are narrowed along with
    // those of the store.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(filePath + suffix))
            QFile::setPermissions(filePath + suffix, ownerOnly);

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    db.setDatabaseName(filePath);
    // In milliseconds: a statement that meets another connection's lock waits up to five seconds
    // before it fails as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        // The error is copied first, then the local handle is let go, as dropConnection() needs.
        // The destructor does not run for a constructor that throws, so the connection has to be
        // removed here, and likewise in the catch below.
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        dropConnection(_connectionName);
        throw StoreFault(QStringLiteral("Cannot open the store %1").arg(filePath), error);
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
            // Sized before the check, whose read of every page then leaves the store in the cache (as much as it
            // holds): the first answers after a start do not read their pages from the file one by one.
            // A file that is no store fails this too: the check says so, and only then is a failure here told.
            const bool sized = check.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(pageCacheKiB));
            // Copied now, because the next exec on the same query replaces its last error.
            const QSqlError sizing = check.lastError();
            if (!check.exec(QStringLiteral("PRAGMA quick_check")))
                throw damaged(check.lastError().text());
            QStringList problems;
            while (check.next())
                problems << check.value(0).toString();
            // A sound file gives the single row "ok", a damaged one gives a row for each problem
            // found. No row at all is also taken as damage. The message quotes at most the first
            // three.
            if (problems != QStringList{QStringLiteral("ok")})
                throw damaged(QStringLiteral("quick_check: ") + problems.mid(0, 3).join(QStringLiteral("; ")));
            if (!sized)
                throw StoreFault(QStringLiteral("Cannot size the store's page cache"), sizing);
            // A file without tables is still a valid database and passes quick_check, so a store
            // that was set up before is asked for its tables too. SQLite's own tables do not
            // count.
            if (initialised) {
                if (!check.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name "
                                               "NOT LIKE 'sqlite%'")) ||
                    !check.next())
                    throw damaged(check.lastError().text());
                if (check.value(0).toInt() == 0)
                    throw damaged(QStringLiteral("it holds no tables although the data folder was set up before; "
                                                 "was its -wal file lost?"));
            }
            // The count's row was read without stepping past it; this ends that read before the
            // journal mode is changed.
            check.finish();
        }
        {
            // Done ahead of the transaction, since SQLite cannot change into or out of WAL inside
            // one.
            QSqlQuery pragma(db);
            if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")))
                throw StoreFault(QStringLiteral("Cannot switch the store to WAL"), pragma.lastError());
        }
        // Schema changes are applied together or not at all: if one throws, this object rolls back
        // and lets go of its handle before the catch drops the connection.
        Transaction transaction(db);
        StoreSchema::bringUpToDate(db);
        transaction.commit();
        // Read after the schema is brought up to date, so that the descriptions match the columns
        // the reads will select.
        _resources = StoreSchema::resources(db);
        _handle = sqliteHandle(db);
    } catch (...) {
        db = QSqlDatabase();
        dropConnection(_connectionName);
        throw;
    }
}

// TRUNCATE also cuts the journal file to zero length once its content is moved. A failure is
// logged and not thrown, so the caller goes on.
void DataStore::checkpoint() {
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")))
        qWarning("flottaxis-dataservice: checkpoint failed: %s", qPrintable(query.lastError().text()));
}

DataStore::~DataStore() {
    _statements.clear(); // finalized before the close, which would otherwise leave the file open
    dropConnection(_connectionName);
}

// Looked up by name at each call instead of being kept as a member, since a kept handle would
// still be alive when the destructor removes the connection. Callers should let theirs go before
// the store is destroyed.
QSqlDatabase DataStore::database() const {
    return QSqlDatabase::database(_connectionName, false);
}

const ResourceInfo* DataStore::resource(const QString& name) const {
    // A request asks for its resource several times, and a client's requests go mostly to one.
    if (_lastResource && _lastResource->name == name)
        return _lastResource;
    const auto it = _resources.find(name);
    if (it == _resources.end())
        return nullptr;
    // Points into _resources, a std::map, whose entries stay where they are until the map is
    // replaced. exec() does replace it, and resets this pointer for that reason.
    _lastResource = &it->second;
    return _lastResource;
}

QStringList DataStore::resourceNames() const {
    QStringList names;
    for (const auto& entry : _resources)
        names << entry.first;
    return names;
}

// The columns come in the order of resource.columns. encodeRows() pairs values with names by
// position alone, so a select for it must keep this order.
QString DataStore::selectList(const ResourceInfo& resource) const {
    QStringList names;
    for (const ColumnInfo& column : resource.columns)
        names << column.name;
    return QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + resource.name;
}

QString DataStore::selectById(const ResourceInfo& resource) const {
    return selectList(resource) + QStringLiteral(" WHERE ") + resource.primaryKey + QStringLiteral(" = ?");
}

// The returned reference stays valid while other resources are added, because an unordered_map
// does not move its elements; it ends when exec() empties the map. A resource without a primary
// key gets no selectById, and byIdBody() refuses it before looking for one.
DataStore::ReadShape& DataStore::shape(const ResourceInfo& resource) {
    const auto found = _shapes.find(resource.name);
    if (found != _shapes.end())
        return found->second;
    ReadShape made;
    made.selectList = selectList(resource);
    if (!resource.primaryKey.isEmpty())
        made.selectById = selectById(resource).toUtf8();
    return _shapes.emplace(resource.name, std::move(made)).first->second;
}

// The keys are kept by the function's address, with null as an entry of its own for the full row.
// A leftOut function must therefore answer the same for the same name every time, since its result
// is used again for later reads.
const RowWriter::Keys& DataStore::keys(ReadShape& shape, const ResourceInfo& resource, LeftOut leftOut) {
    const auto found = shape.keys.find(leftOut);
    if (found != shape.keys.end())
        return found->second;
    return shape.keys.emplace(leftOut, RowWriter::keysOf(resource.columns, leftOut)).first->second;
}

std::string DataStore::list(const ResourceInfo& resource, const QByteArray& rawQuery) {
    return listBody(resource, rawQuery).toStdString();
}

// The translated clauses are appended to the resource's select, and their values are passed to the
// statement apart from the text. Two requests that differ only in values thus have the same SQL
// and share one remembered answer size.
QByteArray DataStore::listBody(const ResourceInfo& resource, const QByteArray& rawQuery, LeftOut leftOut) {
    const QueryTranslator::Result clauses = QueryTranslator::translate(resource, rawQuery);
    sqlite3* connection = _handle;
    ReadShape& read = shape(resource);
    const QString sql = read.selectList + clauses.where + clauses.orderBy + clauses.limit;
    const StatementCache::Statement statement = _statements.prepare(connection, sql, clauses.values);
    const QByteArray key = sql.toUtf8();
    // Given the size expected for this SQL, so that a body of many rows need not grow step by
    // step. The true size is noted after the body is taken.
    RowWriter body(keys(read, resource, leftOut), _statements.expectedSize(key));
    body += '[';
    body.appendRows(connection, statement.get());
    body += ']';
    QByteArray bytes = body.take();
    _statements.keepSize(key, bytes.size());
    return bytes;
}

// Runs on the same connection as the writes, so it sees rows that the open transaction has not
// committed yet. A missing row gives a null JSON value, which insertRow() and update() test for; a
// stored row is an object and cannot be mistaken for it.
ordered_json DataStore::selectRow(const ResourceInfo& resource, qlonglong id) {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    prepareOrThrow(query, selectById(resource));
    query.addBindValue(id);
    execOrThrow(query);
    ordered_json rows = encodeRows(query, resource.columns);
    return rows.empty() ? ordered_json() : rows.front();
}

std::optional<std::string> DataStore::byId(const ResourceInfo& resource, qlonglong id) {
    const std::optional<QByteArray> body = byIdBody(resource, id);
    return body ? std::optional<std::string>(body->toStdString()) : std::nullopt;
}

std::optional<QByteArray> DataStore::byIdBody(const ResourceInfo& resource, qlonglong id, LeftOut leftOut) {
    if (resource.primaryKey.isEmpty())
        throw ServiceError(400, QStringLiteral("%1 is read with a query, not by id").arg(resource.name));
    sqlite3* connection = _handle;
    ReadShape& read = shape(resource);
    const StatementCache::Statement statement = _statements.prepare(connection, read.selectById);
    // SQLite counts parameters from 1, and selectById has just this one.
    if (sqlite3_bind_int64(statement.get(), 1, id) != SQLITE_OK)
        throw std::runtime_error(QStringLiteral("Cannot bind the id of %1: %2")
                                     .arg(resource.name, QString::fromUtf8(sqlite3_errmsg(connection)))
                                     .toStdString());
    // Room a little over the last row's size: the answer keeps it (less than an eighth), so it is never moved.
    RowWriter body(keys(read, resource, leftOut), read.rowSize + read.rowSize / 16 + 16);
    if (body.appendRows(connection, statement.get()) == 0)
        return std::nullopt;
    QByteArray row = body.take();
    // Left as it was when no row is found. After a row of 1600 bytes the next read gets 1600 + 100
    // + 16 = 1716 bytes of room; the first read of a resource starts with 16. Reads with and
    // without left out columns share this one number.
    read.rowSize = row.size();
    return row;
}

// Must run inside the caller's transaction: the last id check throws after the row is inserted,
// and only the caller's rollback removes it. Returns the row as read back, so it includes the
// defaults that the database filled in.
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
    // Supplies a value only where the body gave none: a missing column is added, a null is
    // replaced, and anything else stays. Columns the resource does not have are passed over, so
    // tables without these dates or a GUID need no special case.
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
    // Overwrites a change date that was sent; the fill below adds one that was not. With
    // Stamps::Kept a date in the row is left alone and only a missing or null one becomes now.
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
        // Asked before inserting, so that a taken id is answered with a 409 that names it and not
        // with a constraint error from the database.
        if (!selectRow(resource, *givenId).is_null())
            throw ServiceError(409, QStringLiteral("%1 %2 already exists").arg(resource.primaryKey).arg(*givenId));
        // Name and value both go to the front, which keeps the two lists aligned for the binding
        // below.
        names.prepend(resource.primaryKey);
        values.prepend(*givenId);
    }
    // One mark for each name: for columns A and B the statement ends in (A, B) VALUES (?, ?).
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // SQLite does not accept an empty column list, so a row with nothing to set needs a statement
    // of its own form.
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

std::optional<KeptAnswer> DataStore::keptAnswer(const IdempotencyKey& key) {
    return _keptAnswers.find(key);
}

// The row is made, answerOf turns it into the answer, the answer is kept, and only then is it all
// committed. If answerOf or the keeping throws, the row is undone too, so no row exists without
// its kept answer. The early return for a repeated key leaves the transaction uncommitted, which
// costs nothing as it has only read.
KeptAnswer DataStore::create(const ResourceInfo& resource, const ordered_json& body, const IdempotencyKey& key,
                             const std::function<KeptAnswer(ordered_json row)>& answerOf) {
    Transaction transaction(database(), _grouped);
    // Looked up again inside the transaction: a repeat that overtook this one (while its password was hashed)
    // may have made the row meanwhile.
    if (std::optional<KeptAnswer> kept = _keptAnswers.find(key))
        return *kept;
    KeptAnswer answer = answerOf(insertRow(resource, body, Stamps::Service));
    _keptAnswers.keep(key, answer);
    transaction.commit();
    return answer;
}

// A second call while a group is open joins that group. The flag is set only once the transaction
// has begun, because from then on each write opens a savepoint that relies on it.
void DataStore::beginGroup() {
    if (_grouped)
        return;
    QSqlDatabase db = database();
    if (!db.transaction())
        throw StoreFault(QStringLiteral("Cannot begin a transaction"), db.lastError());
    _grouped = true;
}

void DataStore::commitGroup() {
    if (!_grouped)
        return;
    // Cleared before the commit is tried, so that after a failure the next write begins its own
    // transaction and not a savepoint in a group that is gone.
    _grouped = false;
    QSqlDatabase db = database();
    if (!db.commit()) {
        // Copied before the rollback, which could replace the connection's last error.
        const QSqlError error = db.lastError();
        db.rollback();
        throw StoreFault(QStringLiteral("Cannot commit"), error);
    }
}

void DataStore::keepAnswer(const IdempotencyKey& key, const KeptAnswer& answer) {
    Transaction transaction(database(), _grouped);
    _keptAnswers.keep(key, answer);
    transaction.commit();
}

ordered_json DataStore::update(const ResourceInfo& resource, qlonglong id, const ordered_json& body) {
    // The body may repeat the row's id or send null for it, but cannot change it: an update of row
    // 7 with id 8 in the body is refused.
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
            // Goes to the end of both lists, so the marks and the values bound to them still agree
            // in order.
            assignments << changeDate + QStringLiteral(" = ?");
            values << nowText();
        }
    }

    // Opened after the body is converted, so a refused body never begins a transaction. The check
    // for the row and the update that follows share it.
    Transaction transaction(database(), _grouped);
    if (selectRow(resource, id).is_null())
        throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource.name).arg(id));
    // Without columns to set, which takes a body that sends none and a table without a change
    // date, the UPDATE would not be valid SQL. The row is then returned as it stands.
    if (!assignments.isEmpty()) {
        QSqlQuery query(database());
        prepareOrThrow(query, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                  .arg(resource.name, assignments.join(QStringLiteral(", ")), resource.primaryKey));
        for (const QVariant& value : values)
            query.addBindValue(value);
        // Bound last, since its mark stands in the WHERE after those of the SET.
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
    // The delete itself tells whether the row was there, so no select is needed beforehand.
    if (query.numRowsAffected() == 0)
        throw ServiceError(404, QStringLiteral("%1 %2 not found").arg(resource.name).arg(id));
    transaction.commit();
}

// Stops at the first table that holds a row. Views are passed over, as they have no rows of their
// own.
bool DataStore::isEmpty() {
    QSqlQuery query(database());
    for (const auto& [name, info] : _resources) {
        if (info.isView)
            continue;
        if (!query.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name)))
            throw StoreFault(QStringLiteral("Cannot read %1").arg(name), query.lastError());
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
    // Spans the rows of all tables, so one refused row undoes the whole seed. Tables are filled in
    // the order in which the seed names them.
    Transaction transaction(database(), _grouped);
    for (const auto& [key, rows] : seed.items()) {
        const QString code = QString::fromStdString(key);
        const ResourceInfo* target = resource(code);
        // A full resource name has been tried first; only if that fails is the key compared with
        // the table codes. The key AB finds the table AB_CDE, and if several tables share a code
        // the first by name is taken.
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
    // Gives the rows a fixed order where there is a key to sort by; a resource without one comes
    // in whatever order SQLite reads it.
    if (!info->primaryKey.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + info->primaryKey;
    prepareOrThrow(query, sql);
    execOrThrow(query);
    return encodeRows(query, info->columns);
}

void DataStore::exec(const QString& sql) {
    // The script may change the tables, so all that was derived from the old ones is dropped
    // before it runs: prepared statements, shapes and the remembered resource. _resources is
    // replaced only after the script succeeds. Pointers and references obtained from resource()
    // earlier must not be used after this call.
    _statements.clear();
    _shapes.clear();
    _lastResource = nullptr;
    StoreSchema::runScript(database(), sql, QStringLiteral("exec"));
    _resources = StoreSchema::resources(database());
}
