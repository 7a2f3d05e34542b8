#include "core/database/database_helper.h"

#include "core/database/database_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct TableSchema {
    const char* name;
    const char* columns;
};

// The cache tables, in creation order, with their columns as the service names them.
const TableSchema tables[] = {
    {"CM01_COMPANY",
     "CM01_ID INTEGER PRIMARY KEY, CM01_ALIAS TEXT, CM01_COMPANY_NAME TEXT, CM01_COMPANY_EXT TEXT, CM01_ADDRESS TEXT, "
     "CM01_ADDRESS_EXT TEXT, CM01_ZIPCODE TEXT, CM01_CITY TEXT, CM01_COUNTRY TEXT, CM01_COUNTRY_ISO TEXT, "
     "CM01_PROVINCE TEXT, CM01_PROVINCE_CODE TEXT, CM01_VAT TEXT, CM01_SURNAME TEXT, CM01_NAME TEXT, CM01_TAXCODE "
     "TEXT, CM01_PHONE1 TEXT, CM01_PHONE2 TEXT, CM01_MOBILE1 TEXT, CM01_MOBILE2 TEXT, CM01_FAX1 TEXT, CM01_EMAIL1 "
     "TEXT, CM01_EMAIL2 TEXT, CM01_EMAIL_INVOICE TEXT, CM01_EMAIL_PEC TEXT, CM01_SDI TEXT, CM01_GOOGLEDRIVE_ID TEXT, "
     "CM01_CREATION_DATE TEXT, CM01_CHANGE_DATE TEXT, CM01_GUID TEXT, CM01_ISDELETED INTEGER, CM01_IMG_EXT TEXT"},
    {"CM02_CALENDARS", "CM02_ID INTEGER PRIMARY KEY, CM02_GUID TEXT, CM02_DATAREG TEXT, CM02_ORAREG TEXT, CM02_ID_CM01 "
                       "INTEGER, CM02_NOME TEXT"},
    {"EM01_EMPLOYEES",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_MOBILE_PHONE TEXT, EM01_PASSWORD TEXT, EM01_ISACTIVE "
     "INTEGER, EM01_ISADMIN INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_EMAIL TEXT, EM01_TAXCODE TEXT, "
     "EM01_ADDRESS TEXT, EM01_ZIPCODE TEXT, EM01_CITY TEXT, EM01_PROVINCE TEXT, EM01_COUNTRY TEXT, EM01_HIDDEN "
     "INTEGER, EM01_CREATION_DATE TEXT, EM01_CHANGE_DATE TEXT, EM01_GUID TEXT, EM01_ISDELETED INTEGER, EM01_POSITION "
     "REAL, EM01_IMG_EXT TEXT, EM01_ID_CM02 INTEGER, EM01_COMPANY_CREATOR INTEGER"},
    {"VE01_VEHICLES",
     "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_SERIAL TEXT, VE01_PLATE TEXT, VE01_TYPE "
     "TEXT, VE01_DATE_LAST_REV TEXT, VE01_DATE_NEXT_REV TEXT, VE01_ALERT_NEXT_REV INTEGER, VE01_ALERT_DAYS_BEF_REV "
     "INTEGER, VE01_CREATION_DATE TEXT, VE01_CHANGE_DATE TEXT, VE01_GUID TEXT, VE01_ISDELETED INTEGER, VE01_ISACTIVE "
     "INTEGER, VE01_POSITION REAL, VE01_DATE_NEXT_ISPESL TEXT, VE01_DATE_LAST_ISPESL TEXT, VE01_ALERT_NEXT_ISPESL "
     "INTEGER, VE01_ALERT_DAYS_BEF_ISPESL INTEGER, VE01_IMG_EXT TEXT, VE01_ID_CM02 INTEGER"},
    {"EN01_ENGAGEMENTS", "EN01_ID INTEGER PRIMARY KEY, EN01_ID_CM01 INTEGER, EN01_TITLE TEXT, EN01_DATE_INI TEXT, "
                         "EN01_DATE_END TEXT, EN01_DEST_NAME TEXT, EN01_DEST_PHONE TEXT, EN01_ADDRESS TEXT, EN01_MAPS "
                         "TEXT, EN01_NOTE TEXT, EN01_CREATION_DATE TEXT, EN01_CHANGE_DATE TEXT, EN01_GUID TEXT, "
                         "EN01_ISDELETED INTEGER, EN01_COLOR_ENG TEXT, EN01_ID_DUPLICA INTEGER"},
    {"LK01_LINKS_EN01_EM01",
     "LK01_ID INTEGER PRIMARY KEY, LK01_ID_CM01 INTEGER, LK01_ID_EN01 INTEGER, LK01_ID_EM01 INTEGER, "
     "LK01_CREATION_DATE TEXT, LK01_CHANGE_DATE TEXT, LK01_GUID TEXT, LK01_ISDELETED INTEGER"},
    {"LK02_LINKS_EN01_VE01",
     "LK02_ID INTEGER PRIMARY KEY, LK02_ID_CM01 INTEGER, LK02_ID_EN01 INTEGER, LK02_ID_VE01 INTEGER, "
     "LK02_CREATION_DATE TEXT, LK02_CHANGE_DATE TEXT, LK02_GUID TEXT, LK02_ISDELETED INTEGER"},
    {"CM03_HOLIDAYS", "CM03_ID INTEGER PRIMARY KEY, CM03_GUID TEXT, CM03_CREATION_DATE TEXT, CM03_CHANGE_DATE TEXT, "
                      "CM03_ID_CM01 INTEGER, CM03_NAME TEXT, CM03_DAY INTEGER, CM03_MONTH INTEGER"},
    {"CACHE_STAT_EMPL_TOTAL",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_IMG_EXT TEXT, EM01_ISACTIVE INTEGER, EM01_SURNAME TEXT, "
     "EM01_NAME TEXT, EM01_MOBILE_PHONE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER"},
    {"CACHE_STAT_VEHIC_TOTAL",
     "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_IMG_EXT TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, "
     "VE01_PLATE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER"},
    {"CACHE_STAT_EMPL_YEARLY",
     "EM01_ID INTEGER, EM01_ID_CM01 INTEGER, ANNO INTEGER, EM01_IMG_EXT TEXT, EM01_ISACTIVE INTEGER, EM01_SURNAME "
     "TEXT, EM01_NAME TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (EM01_ID, ANNO)"},
    {"CACHE_STAT_VEHIC_YEARLY",
     "VE01_ID INTEGER, VE01_ID_CM01 INTEGER, ANNO INTEGER, VE01_IMG_EXT TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, "
     "VE01_PLATE TEXT, TOT_INTERVENTI INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (VE01_ID, ANNO)"},
    {"CACHE_STAT_EMPL_MONTHLY", "EM01_ID INTEGER, EM01_ID_CM01 INTEGER, ANNO INTEGER, MESE INTEGER, EM01_IMG_EXT TEXT, "
                                "EM01_ISACTIVE INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, TOT_INTERVENTI INTEGER, "
                                "TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (EM01_ID, ANNO, MESE)"},
    {"CACHE_STAT_VEHIC_MONTHLY", "VE01_ID INTEGER, VE01_ID_CM01 INTEGER, ANNO INTEGER, MESE INTEGER, VE01_IMG_EXT "
                                 "TEXT, VE01_ISACTIVE INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, TOT_INTERVENTI "
                                 "INTEGER, TOT_ORE REAL, TOT_MINUTI INTEGER, PRIMARY KEY (VE01_ID, ANNO, MESE)"},
    {"CACHE_EXP_REVISIONS", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                            "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_REV TEXT, VE01_ALERT_DAYS_BEF_REV INTEGER"},
    {"CACHE_EXP_ISPESL", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                         "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_ISPESL TEXT, VE01_ALERT_DAYS_BEF_ISPESL INTEGER"},
    {"CACHE_EXP_BOLLO", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                        "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_BOLLO TEXT, VE01_ALERT_DAYS_BEF_BOLLO INTEGER"},
    {"CACHE_EXP_INSURANCE", "VE01_ID INTEGER PRIMARY KEY, VE01_ID_CM01 INTEGER, VE01_NAME TEXT, VE01_PLATE TEXT, "
                            "VE01_IMG_EXT TEXT, VE01_DATE_NEXT_INSURANCE TEXT, VE01_ALERT_DAYS_BEF_INSURANCE INTEGER"},
    {"CACHE_UPCOMING_ENGAGEMENTS",
     "EN01_ID INTEGER PRIMARY KEY, EN01_ID_CM01 INTEGER, EN01_TITLE TEXT, EN01_DATE_INI TEXT, EN01_DATE_END TEXT, "
     "EN01_DEST_NAME TEXT, EN01_DEST_PHONE TEXT, EN01_ADDRESS TEXT, EN01_COLOR_ENG TEXT, EN01_NOTE TEXT"},
    {"CACHE_TOTAL_COUNTS",
     "COMPANY_ID INTEGER, RECORD_TYPE TEXT, TOTAL_COUNT INTEGER, PRIMARY KEY (COMPANY_ID, RECORD_TYPE)"},
    {"CACHE_EXP_LICENSES",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_IMG_EXT TEXT, "
     "EM01_DATE_NEXT_LICENSE TEXT, EM01_ALERT_DAYS_BEF_LICENSE INTEGER, EM01_ISACTIVE INTEGER"},
    {"CACHE_EXP_MEDICAL",
     "EM01_ID INTEGER PRIMARY KEY, EM01_ID_CM01 INTEGER, EM01_SURNAME TEXT, EM01_NAME TEXT, EM01_IMG_EXT TEXT, "
     "EM01_DATE_NEXT_MEDICAL TEXT, EM01_ALERT_DAYS_BEF_MEDICAL INTEGER, EM01_ISACTIVE INTEGER"},
    {"CM05_DOCUMENTS",
     "CM05_ID INTEGER PRIMARY KEY, CM05_GUID TEXT, CM05_ID_CM01 INTEGER, CM05_NAME TEXT, CM05_DESCRIPTION TEXT, "
     "CM05_RELEASE_DATE TEXT, CM05_EXPIRATION_DATE TEXT, CM05_FILE_EXT TEXT, CM05_GDRIVE_FILE_ID TEXT"},
};

DatabaseHelper*& current() {
    static DatabaseHelper* helper = nullptr;
    return helper;
}

[[noreturn]] void fail(const QSqlError& error) {
    // The engine's own words; the driver's ("Unable to fetch row") only when the engine gave none.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    throw DatabaseException(text.isEmpty() ? QStringLiteral("errore del database") : text);
}

// Table names end up in SQL text, so only plain identifiers pass.
void checkIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DatabaseException(QStringLiteral("nome di tabella non valido: ") + name);
}

void exec(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError());
}

QVariant toVariant(const nlohmann::ordered_json& value) {
    switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
    case nlohmann::ordered_json::value_t::discarded:
        return QVariant(QMetaType::fromType<qint64>());
    case nlohmann::ordered_json::value_t::boolean:
        return qint64(value.get<bool>() ? 1 : 0);
    case nlohmann::ordered_json::value_t::number_integer:
        return qint64(value.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return qint64(u);
        return double(u);
    }
    case nlohmann::ordered_json::value_t::number_float:
        return value.get<double>();
    case nlohmann::ordered_json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case nlohmann::ordered_json::value_t::array:
    case nlohmann::ordered_json::value_t::object:
    case nlohmann::ordered_json::value_t::binary:
        return QString::fromStdString(value.dump());
    }
    return {};
}

nlohmann::ordered_json fromVariant(const QVariant& value) {
    if (value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
    case QMetaType::ULong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Bool:
        return qint64(value.toBool() ? 1 : 0);
    default:
        return value.toString().toStdString();
    }
}

void bindAll(QSqlQuery& q, const QVariantList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i)
        q.bindValue(int(i), arguments.at(i));
}

// The engine's own words for the last failure on the connection.
[[noreturn]] void failSqlite(sqlite3* handle) {
    const QString text = QString::fromUtf8(sqlite3_errmsg(handle)).trimmed();
    throw DatabaseException(text.isEmpty() ? QStringLiteral("errore del database") : text);
}

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    sqlite3* connection = nullptr;
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        connection = *static_cast<sqlite3* const*>(handle.constData());
    if (!connection)
        throw DatabaseException(QStringLiteral("errore del database"));
    return connection;
}

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

bool isWellFormedUtf8(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + extra >= size || s[i + 1] < low || s[i + 1] > high)
            return false;
        for (std::size_t k = 2; k <= extra; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

// Binds a row value the way toVariant and the Qt driver stored it: nulls, 1/0 for booleans, integers (an unsigned
// past the signed range as a real), reals, texts, and lists or objects as their JSON text.
int bindJson(sqlite3_stmt* statement, int position, const nlohmann::ordered_json& value) {
    using Kind = nlohmann::ordered_json::value_t;
    switch (value.type()) {
    case Kind::null:
    case Kind::discarded:
        return sqlite3_bind_null(statement, position);
    case Kind::boolean:
        return sqlite3_bind_int64(statement, position, value.get<bool>() ? 1 : 0);
    case Kind::number_integer:
        return sqlite3_bind_int64(statement, position, value.get<std::int64_t>());
    case Kind::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return sqlite3_bind_int64(statement, position, qint64(u));
        return sqlite3_bind_double(statement, position, double(u));
    }
    case Kind::number_float:
        return sqlite3_bind_double(statement, position, value.get<double>());
    case Kind::string: {
        const std::string& text = value.get_ref<const std::string&>();
        if (isWellFormedUtf8(text))
            return sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_STATIC);
        // What Qt made of it: malformed sequences replaced.
        const QByteArray cleaned = QString::fromStdString(text).toUtf8();
        return sqlite3_bind_text(statement, position, cleaned.constData(), int(cleaned.size()), SQLITE_TRANSIENT);
    }
    case Kind::array:
    case Kind::object:
    case Kind::binary: {
        const std::string text = value.dump();
        return sqlite3_bind_text(statement, position, text.data(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
    return sqlite3_bind_null(statement, position);
}

// Runs fn inside BEGIN/COMMIT; anything thrown rolls the whole of it back.
template <class Fn> void inTransaction(QSqlDatabase& db, const QString& begin, Fn&& fn) {
    exec(db, begin);
    try {
        fn();
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery rollback(db);
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

} // namespace

const QString DatabaseHelper::fileName = QStringLiteral("flottaxis_cache.db");

DatabaseHelper::DatabaseHelper() : DatabaseHelper(defaultFilePath()) {}

DatabaseHelper::DatabaseHelper(QString filePath)
    : _filePath(QFileInfo(filePath).absoluteFilePath()),
      _connectionName(QStringLiteral("flottaxis_cache:") + QFileInfo(filePath).absoluteFilePath()) {}

QString DatabaseHelper::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(fileName);
}

DatabaseHelper& DatabaseHelper::instance() {
    if (!current()) {
        static DatabaseHelper* standard = new DatabaseHelper();
        current() = standard;
    }
    return *current();
}

void DatabaseHelper::setInstance(DatabaseHelper* helper) {
    current() = helper;
}

QStringList DatabaseHelper::tableNames() {
    QStringList names;
    for (const auto& table : tables)
        names << QString::fromLatin1(table.name);
    return names;
}

QCoro::Task<QSqlDatabase> DatabaseHelper::database() {
    co_return _open();
}

QSqlDatabase DatabaseHelper::_open() {
    if (QSqlDatabase::contains(_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
        if (db.isOpen())
            return db;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(_connectionName);
    }
    const QString folder = QFileInfo(_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw DatabaseException(QStringLiteral("impossibile creare la cartella ") + folder);
    std::exception_ptr failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        db.setDatabaseName(_filePath);
        try {
            if (!db.open())
                fail(db.lastError());
            // A cache can be rebuilt from the service: cheap commits matter more than surviving a power cut.
            exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(db, QStringLiteral("PRAGMA synchronous = NORMAL"));
            _initDatabase(db);
            return db;
        } catch (...) {
            failure = std::current_exception();
            db.close();
        }
    }
    // Left unopened: the next operation tries again.
    QSqlDatabase::removeDatabase(_connectionName);
    std::rethrow_exception(failure);
}

void DatabaseHelper::_initDatabase(QSqlDatabase& db) {
    inTransaction(db, QStringLiteral("BEGIN EXCLUSIVE"), [&] {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            fail(q.lastError());
        const int stored = q.value(0).toInt();
        q.finish();
        if (stored == schemaVersion)
            return;
        if (stored == 0)
            _onCreate(db, schemaVersion);
        else if (stored < schemaVersion)
            _onUpgrade(db, stored, schemaVersion);
        exec(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    });
}

void DatabaseHelper::_onCreate(QSqlDatabase& db, int) {
    for (const auto& table : tables)
        exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), QLatin1String(table.columns)));
}

void DatabaseHelper::_onUpgrade(QSqlDatabase& db, int, int newVersion) {
    // The cache only holds copies of the service's rows, so an older layout is thrown away.
    for (const auto& table : tables)
        exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name)));
    _onCreate(db, newVersion);
}

QStringList DatabaseHelper::_columns(QSqlDatabase& db, const QString& table) {
    checkIdentifier(table);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        fail(q.lastError());
    QStringList columns;
    const int nameField = q.record().indexOf(QStringLiteral("name"));
    while (q.next())
        columns << q.value(nameField).toString();
    if (columns.isEmpty())
        throw DatabaseException(QStringLiteral("no such table: ") + table);
    return columns;
}

void DatabaseHelper::_insertRows(QSqlDatabase& db, const QString& table, const nlohmann::ordered_json& rows) {
    if (!rows.is_array())
        throw DatabaseException(QStringLiteral("le righe per ") + table + QStringLiteral(" non sono una lista"));
    std::unordered_set<std::string> columns;
    for (const QString& column : _columns(db, table))
        columns.insert(column.toStdString());

    // Rows of one read nearly always carry the same keys in the same order: the kept keys and the prepared
    // statement are worked out again only when a row's keys differ from the row before.
    std::vector<const std::string*> previousKeys;
    std::vector<bool> keep;
    // Statements straight on SQLite: binding through QVariant was most of the write.
    sqlite3* handle = sqliteHandle(db);
    QHash<QString, std::shared_ptr<sqlite3_stmt>> statements;
    sqlite3_stmt* statement = nullptr;
    for (const auto& row : rows) {
        if (!row.is_object())
            throw DatabaseException(QStringLiteral("riga non valida per ") + table);
        bool same = row.size() == previousKeys.size();
        if (same) {
            std::size_t i = 0;
            for (auto it = row.begin(); it != row.end() && same; ++it, ++i)
                same = it.key() == *previousKeys[i];
        }
        if (!same) {
            previousKeys.clear();
            keep.clear();
            QStringList kept;
            for (auto it = row.begin(); it != row.end(); ++it) {
                previousKeys.push_back(&it.key());
                const bool isColumn = columns.count(it.key()) > 0;
                keep.push_back(isColumn);
                if (isColumn)
                    kept << QString::fromStdString(it.key());
            }
            statement = nullptr;
            if (!kept.isEmpty()) {
                const QString signature = kept.join(QLatin1Char(','));
                auto found = statements.find(signature);
                if (found == statements.end()) {
                    QStringList marks;
                    marks.fill(QStringLiteral("?"), kept.size());
                    const QByteArray sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                                               .arg(table, signature, marks.join(QLatin1Char(',')))
                                               .toUtf8();
                    sqlite3_stmt* prepared = nullptr;
                    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &prepared, nullptr) != SQLITE_OK)
                        failSqlite(handle);
                    found = statements.insert(signature, std::shared_ptr<sqlite3_stmt>(prepared, StatementDeleter()));
                }
                statement = found.value().get();
            }
        }
        if (!statement)
            continue; // nothing of this row is a column
        int position = 0;
        std::size_t i = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++i) {
            if (keep[i] && bindJson(statement, ++position, it.value()) != SQLITE_OK)
                failSqlite(handle);
        }
        if (sqlite3_step(statement) != SQLITE_DONE) {
            const QString text = QString::fromUtf8(sqlite3_errmsg(handle)).trimmed();
            sqlite3_reset(statement);
            throw DatabaseException(text.isEmpty() ? QStringLiteral("errore del database") : text);
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
}

int DatabaseHelper::_delete(QSqlDatabase& db, const QString& table, const QString& where,
                            const QVariantList& arguments) {
    checkIdentifier(table);
    QSqlQuery q(db);
    QString sql = QStringLiteral("DELETE FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!q.prepare(sql))
        fail(q.lastError());
    bindAll(q, arguments);
    if (!q.exec())
        fail(q.lastError());
    return q.numRowsAffected();
}

QCoro::Task<nlohmann::ordered_json> DatabaseHelper::query(QString table, QString where, QVariantList arguments,
                                                          QString orderBy) {
    checkIdentifier(table);
    QSqlDatabase db = _open();
    QString sql = QStringLiteral("SELECT * FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    bindAll(q, arguments);
    if (!q.exec())
        fail(q.lastError());
    const QSqlRecord record = q.record();
    std::vector<std::string> names;
    for (int i = 0; i < record.count(); ++i)
        names.push_back(record.fieldName(i).toStdString());
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    while (q.next()) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        for (int i = 0; i < int(names.size()); ++i)
            row[names[i]] = fromVariant(q.value(i));
        rows.push_back(std::move(row));
    }
    co_return rows;
}

QCoro::Task<> DatabaseHelper::batchInsert(QString table, const nlohmann::ordered_json& rows) {
    if (rows.empty())
        co_return;
    QSqlDatabase db = _open();
    inTransaction(db, QStringLiteral("BEGIN"), [&] { _insertRows(db, table, rows); });
}

QCoro::Task<qint64> DatabaseHelper::insertOrUpdate(QString table, const nlohmann::ordered_json& row) {
    QSqlDatabase db = _open();
    if (!row.is_object())
        throw DatabaseException(QStringLiteral("riga non valida per ") + table);
    const QStringList columnList = _columns(db, table);
    QStringList keys;
    QVariantList values;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (columnList.contains(key)) {
            keys << key;
            values << toVariant(it.value());
        }
    }
    if (keys.isEmpty())
        throw DatabaseException(QStringLiteral("nessuna colonna di ") + table + QStringLiteral(" nella riga"));
    QStringList marks;
    marks.fill(QStringLiteral("?"), keys.size());
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                       .arg(table, keys.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
        fail(q.lastError());
    bindAll(q, values);
    if (!q.exec())
        fail(q.lastError());
    co_return q.lastInsertId().toLongLong();
}

QCoro::Task<int> DatabaseHelper::delete_(QString table, QString where, QVariantList arguments) {
    QSqlDatabase db = _open();
    co_return _delete(db, table, where, arguments);
}

QCoro::Task<> DatabaseHelper::replaceRows(QString table, QString where, QVariantList arguments,
                                          const nlohmann::ordered_json& rows) {
    QSqlDatabase db = _open();
    inTransaction(db, QStringLiteral("BEGIN"), [&] {
        _delete(db, table, where, arguments);
        if (!rows.empty())
            _insertRows(db, table, rows);
    });
    co_return;
}
