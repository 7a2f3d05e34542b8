#include "core/database/database_helper.h"

#include "core/database/database_exception.h"
#include "core/database/sqlite_statement.h"
#include "core/database/sqlite_transaction.h"
#include "core/utils/json_text.h"
#include "core/utils/process_instance.h"
#include "core/utils/utf8.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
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
     "CM01_CREATION_DATE TEXT, CM01_CHANGE_DATE TEXT, CM01_GUID TEXT, CM01_ISDELETED INTEGER, CM01_IMG_EXT TEXT, "
     "CM01_STORAGE_SERVICE INTEGER"},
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

bool isWellFormedUtf8(const std::string& text) {
    return Utf8::isWellFormed(text.data(), text.size());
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

// Table names end up in SQL text, so only plain identifiers pass.
void checkIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DatabaseException(QStringLiteral("nome di tabella non valido: ") + name);
}

QString whereClause(const QString& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

void bindVariant(sqlite3_stmt* statement, int position, const QVariant& value) {
    int result = SQLITE_OK;
    if (value.isNull()) {
        result = sqlite3_bind_null(statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            result = sqlite3_bind_int64(statement, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort:
            result = sqlite3_bind_int64(statement, position, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            result = u <= qulonglong(std::numeric_limits<qint64>::max())
                         ? sqlite3_bind_int64(statement, position, qint64(u))
                         : sqlite3_bind_double(statement, position, double(u));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            result = sqlite3_bind_double(statement, position, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            result = sqlite3_bind_text(statement, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (result != SQLITE_OK)
        throw DatabaseException::ofLastCall(sqlite3_db_handle(statement));
}

void bindAll(sqlite3_stmt* statement, const QVariantList& arguments) {
    for (qsizetype i = 0; i < arguments.size(); ++i)
        bindVariant(statement, int(i) + 1, arguments.at(i));
}

nlohmann::ordered_json columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return nullptr;
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return std::string(text ? text : "", std::size_t(sqlite3_column_bytes(statement, column)));
    }
    }
}

nlohmann::ordered_json selectRows(sqlite3* handle, const QString& sql, const QVariantList& arguments) {
    SqliteStatement statement(handle, sql);
    bindAll(statement.get(), arguments);
    const int columns = sqlite3_column_count(statement.get());
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i)
        names.emplace_back(sqlite3_column_name(statement.get(), i));
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    auto& list = rows.get_ref<nlohmann::ordered_json::array_t&>();
    while (statement.step()) {
        nlohmann::ordered_json row = nlohmann::ordered_json::object();
        // A result's names are distinct: appended without the per-key search of operator[].
        auto& fields = static_cast<std::vector<std::pair<const std::string, nlohmann::ordered_json>>&>(
            row.get_ref<nlohmann::ordered_json::object_t&>());
        fields.reserve(std::size_t(columns));
        for (int i = 0; i < columns; ++i)
            fields.emplace_back(names[std::size_t(i)], columnValue(statement.get(), i));
        list.push_back(std::move(row));
    }
    return rows;
}

struct TableColumns {
    std::vector<std::string> names;
    std::vector<std::string> key;      // the primary key's columns, in key order
    std::vector<std::string> keyTypes; // their declared types, upper case
};

TableColumns tableColumns(sqlite3* handle, const QString& table) {
    checkIdentifier(table);
    SqliteStatement statement(handle, QStringLiteral("PRAGMA table_info(%1)").arg(table));
    TableColumns columns;
    std::vector<std::tuple<int, std::string, std::string>> key;
    while (statement.step()) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
        columns.names.emplace_back(name ? name : "");
        if (const int position = sqlite3_column_int(statement.get(), 5); position > 0) {
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 2));
            key.emplace_back(position, columns.names.back(), QByteArray(type ? type : "").toUpper().toStdString());
        }
    }
    if (columns.names.empty())
        throw DatabaseException(QStringLiteral("no such table: ") + table, SQLITE_ERROR);
    std::sort(key.begin(), key.end());
    for (auto& [position, name, type] : key) {
        columns.key.push_back(std::move(name));
        columns.keyTypes.push_back(std::move(type));
    }
    return columns;
}

// The members of a row that name a column of the table, in the row's order; the others are not the cache's.
struct ColumnValues {
    std::vector<std::string> names;
    std::vector<const nlohmann::ordered_json*> values;
};

ColumnValues columnValues(const nlohmann::ordered_json& row, const TableColumns& columns) {
    ColumnValues given;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (std::find(columns.names.begin(), columns.names.end(), it.key()) != columns.names.end()) {
            given.names.push_back(it.key());
            given.values.push_back(&it.value());
        }
    }
    return given;
}

// Binds the values in order, the first to the statement's first parameter.
void bindValues(sqlite3* handle, sqlite3_stmt* statement, const std::vector<const nlohmann::ordered_json*>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (bindJson(statement, int(i) + 1, *values[i]) != SQLITE_OK)
            throw DatabaseException::ofLastCall(handle);
}

// One row's insert with a parameter for each of the columns, in their order.
std::string insertSql(const char* verb, const QString& table, const std::vector<std::string>& columns) {
    std::string sql = std::string(verb) + " INTO " + table.toStdString() + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? "," : "") + columns[i];
        marks += i ? ",?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

// Inserts a row or replaces the one with its key, but only when some column would change: a row that reads the same
// as the stored one is not written again (no page, no WAL frame). Columns the row does not give become NULL, as
// INSERT OR REPLACE would leave them.
std::string upsertSql(const QString& table, const TableColumns& columns, const std::vector<std::string>& given) {
    std::string sql = insertSql("INSERT", table, given);
    if (columns.key.empty())
        return sql;
    sql += " ON CONFLICT (";
    for (std::size_t i = 0; i < columns.key.size(); ++i)
        sql += (i ? "," : "") + columns.key[i];
    sql += ") DO ";
    std::string set;
    std::string differs;
    for (const std::string& name : columns.names) {
        if (std::find(columns.key.begin(), columns.key.end(), name) != columns.key.end())
            continue;
        set += (set.empty() ? "" : ",") + name + "=excluded." + name;
        differs += (differs.empty() ? "" : " OR ") + name + " IS NOT excluded." + name;
    }
    if (set.empty())
        return sql + "NOTHING";
    return sql + "UPDATE SET " + set + " WHERE " + differs;
}

// A value as the bytes its digest is made of: its kind, then what binding it would give.
void appendValue(std::string& out, const nlohmann::ordered_json& value) {
    using Kind = nlohmann::ordered_json::value_t;
    const auto raw = [&out](const auto& number) { out.append(reinterpret_cast<const char*>(&number), sizeof number); };
    out.push_back(char(value.type()));
    switch (value.type()) {
    case Kind::boolean:
        out.push_back(value.get<bool>() ? '1' : '0');
        break;
    case Kind::number_integer:
        raw(value.get<std::int64_t>());
        break;
    case Kind::number_unsigned:
        raw(value.get<std::uint64_t>());
        break;
    case Kind::number_float:
        raw(value.get<double>());
        break;
    case Kind::string: {
        const std::string& text = value.get_ref<const std::string&>();
        raw(std::uint64_t(text.size()));
        out += text;
        break;
    }
    case Kind::array:
    case Kind::object:
    case Kind::binary: {
        const std::string text = value.dump();
        raw(std::uint64_t(text.size()));
        out += text;
        break;
    }
    default:
        break;
    }
}

quint64 digestOf(std::string_view bytes) {
    return quint64(qHashBits(bytes.data(), bytes.size(), size_t(0x9e3779b97f4a7c15ULL)));
}

// A key value the file keeps exactly as given: an integer in an integer column, a text in a text one. Any other
// (a real, a number as text, a null) is converted or made anew by the engine, so no digest can be trusted under it.
bool exactKey(const nlohmann::ordered_json& value, const std::string& type) {
    if (type.find("INT") != std::string::npos)
        return value.is_number_integer() &&
               (!value.is_number_unsigned() ||
                value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()));
    if (type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
        type.find("TEXT") != std::string::npos)
        return value.is_string();
    return false;
}

// Inserts or replaces the rows; a row whose bound values match the digest this connection last wrote under its key
// is neither bound nor stepped. Gives how many rows the statements changed.
qint64 insertRows(sqlite3* handle, CacheDigests& digests, const QString& table, const nlohmann::ordered_json& rows) {
    if (!rows.is_array())
        throw DatabaseException(QStringLiteral("le righe per ") + table + QStringLiteral(" non sono una lista"));
    const TableColumns columns = tableColumns(handle, table);
    std::unordered_map<std::string, bool> isColumn;
    for (const std::string& name : columns.names)
        isColumn.emplace(name, true);

    // Rows of one read nearly always carry the same keys in the same order: the kept keys and the prepared
    // statement are worked out again only when a row's keys differ from the row before.
    std::vector<const std::string*> previousKeys;
    std::vector<bool> keep;
    std::vector<std::ptrdiff_t> keyAt; // where each key column is among the row's members, -1 when it is not
    QHash<QString, std::shared_ptr<SqliteStatement>> statements;
    SqliteStatement* statement = nullptr;
    const std::string name = table.toStdString();
    std::string bytes;
    std::string key;
    std::string givenNames; // the kept keys, each closed by a NUL: the start of each row's digested bytes
    CacheDigests::RowDigests rowDigests = digests.rowsOf(name, rows.size());
    qint64 direct = 0;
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
            keyAt.assign(columns.key.size(), -1);
            givenNames.clear();
            std::vector<std::string> given;
            for (auto it = row.begin(); it != row.end(); ++it) {
                previousKeys.push_back(&it.key());
                const bool kept = isColumn.count(it.key()) > 0;
                keep.push_back(kept);
                if (kept) {
                    given.push_back(it.key());
                    givenNames += it.key();
                    givenNames.push_back('\0');
                }
                const auto keyColumn = std::find(columns.key.begin(), columns.key.end(), it.key());
                if (kept && keyColumn != columns.key.end())
                    keyAt[std::size_t(keyColumn - columns.key.begin())] = std::ptrdiff_t(previousKeys.size()) - 1;
            }
            givenNames.push_back('\0'); // no name is empty: two NULs end the names
            statement = nullptr;
            if (!given.empty()) {
                QString signature;
                for (const std::string& name : given)
                    signature += QString::fromStdString(name) + QLatin1Char(',');
                auto found = statements.find(signature);
                if (found == statements.end())
                    found = statements.insert(signature,
                                              std::make_shared<SqliteStatement>(
                                                  handle, QString::fromStdString(upsertSql(table, columns, given))));
                statement = found.value().get();
            }
        }
        if (!statement)
            continue; // nothing of this row is a column
        const auto& members = row.get_ref<const nlohmann::ordered_json::object_t&>();
        bytes = givenNames;
        std::size_t i = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++i) {
            if (keep[i])
                appendValue(bytes, it.value());
        }
        const quint64 digest = digestOf(bytes);
        bool exact = !columns.key.empty();
        key.clear();
        for (std::size_t k = 0; k < keyAt.size() && exact; ++k) {
            exact = keyAt[k] >= 0;
            if (!exact)
                break;
            const auto& value = (members.begin() + keyAt[k])->second;
            exact = exactKey(value, columns.keyTypes[k]);
            appendValue(key, value);
        }
        if (exact && rowDigests.matches(key, digest))
            continue; // the file holds this row as it is
        int position = 0;
        i = 0;
        for (auto it = row.begin(); it != row.end(); ++it, ++i) {
            if (keep[i] && bindJson(statement->get(), ++position, it.value()) != SQLITE_OK)
                throw DatabaseException::ofLastCall(handle);
        }
        try {
            statement->step();
        } catch (...) {
            statement->reset();
            throw;
        }
        statement->reset();
        direct += sqlite3_changes64(handle);
        if (exact)
            rowDigests.remember(key, digest);
        else
            digests.dropTable(name);
    }
    if (direct > 0)
        digests.touched(name);
    return direct;
}

int deleteRows(sqlite3* handle, const QString& table, const QString& where, const QVariantList& arguments) {
    checkIdentifier(table);
    SqliteStatement statement(handle, QStringLiteral("DELETE FROM ") + table + whereClause(where));
    bindAll(statement.get(), arguments);
    statement.step();
    return sqlite3_changes(handle);
}

// A write of the table with the digests kept true: checked against the file inside the transaction, where no other
// connection can commit, and all dropped when the write fails halfway.
template <class Fn> void digestedWrite(sqlite3* handle, CacheDigests& digests, const char* begin, Fn&& fn) {
    try {
        qint64 direct = 0;
        if (begin) {
            inTransaction(handle, begin, [&] {
                digests.begin(handle);
                direct = fn();
            });
        } else {
            digests.begin(handle);
            direct = fn();
        }
        digests.end(handle, direct);
    } catch (...) {
        digests.dropAll();
        throw;
    }
}

// A write that may change the table's rows in any way.
template <class Fn> void anyWrite(sqlite3* handle, CacheDigests& digests, const QString& table, Fn&& fn) {
    digestedWrite(handle, digests, nullptr, [&] {
        fn();
        digests.dropTable(table.toStdString());
        return qint64(sqlite3_changes64(handle));
    });
}

using KeptColumn = DatabaseHelper::KeptColumn;

// A key as the text it is compared by: the service's integers come parsed as unsigned, the file's as signed.
std::string keyText(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned())
        return 'i' + std::to_string(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return 'i' + std::to_string(value.get<std::int64_t>());
    if (value.is_string())
        return 's' + value.get<std::string>();
    return 'j' + value.dump();
}

// The kept column's values as the file holds them, in place of whatever the rows bring: see KeptColumn.
void carryKept(sqlite3* handle, const QString& table, const KeptColumn& kept, nlohmann::ordered_json& rows) {
    checkIdentifier(table);
    checkIdentifier(kept.column);
    checkIdentifier(kept.keyColumn);
    SqliteStatement statement(
        handle, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL").arg(kept.keyColumn, kept.column, table));
    std::unordered_map<std::string, nlohmann::ordered_json> held;
    while (statement.step())
        held.emplace(keyText(columnValue(statement.get(), 0)), columnValue(statement.get(), 1));
    const std::string column = kept.column.toStdString();
    const std::string keyColumn = kept.keyColumn.toStdString();
    for (auto& row : rows) {
        if (!row.is_object())
            continue;
        row.erase(column);
        const auto key = row.find(keyColumn);
        if (key == row.end() || !kept.keeps(row))
            continue;
        if (const auto found = held.find(keyText(*key)); found != held.end())
            row[column] = found->second;
    }
}

// The rows inserted or replaced, in one transaction: all or none.
void insertAll(sqlite3* handle, CacheDigests& digests, const QString& table, const nlohmann::ordered_json& rows,
               const KeptColumn* kept = nullptr) {
    digestedWrite(handle, digests, "BEGIN IMMEDIATE", [&] {
        if (!kept)
            return insertRows(handle, digests, table, rows);
        nlohmann::ordered_json carried = rows;
        carryKept(handle, table, *kept, carried);
        return insertRows(handle, digests, table, carried);
    });
}

// A list answer's rows inserted or replaced, in one transaction, unless the file holds them from the same bytes.
void insertAnswer(sqlite3* handle, CacheDigests& digests, const QString& table, const QByteArray& answer) {
    const std::string name = table.toStdString();
    const quint64 digest = digestOf(std::string_view(answer.constData(), std::size_t(answer.size())));
    digestedWrite(handle, digests, "BEGIN IMMEDIATE", [&] {
        if (digests.answerMatches(name, digest))
            return qint64(0);
        const nlohmann::ordered_json rows =
            JsonText::parse(answer, QStringLiteral("righe non valide per ") + table + QStringLiteral(": "));
        const qint64 changed = insertRows(handle, digests, table, rows);
        digests.rememberAnswer(name, digest);
        return changed;
    });
}

// The rows in place of those the where text matches, in one transaction: a failure leaves the old rows. The same
// answer again for the same rows, with nothing written in the table since, leaves the file as it is.
void replaceAll(sqlite3* handle, CacheDigests& digests, const QString& table, const QString& where,
                const QVariantList& arguments, const nlohmann::ordered_json& given, const KeptColumn* kept = nullptr) {
    const std::string name = table.toStdString();
    std::string scope = where.toStdString();
    for (const QVariant& argument : arguments)
        scope += '\x1f' + std::to_string(argument.typeId()) + ':' + argument.toString().toStdString();
    digestedWrite(handle, digests, "BEGIN IMMEDIATE", [&] {
        nlohmann::ordered_json carried;
        if (kept) {
            carried = given;
            carryKept(handle, table, *kept, carried);
        }
        const nlohmann::ordered_json& rows = kept ? carried : given;
        std::string bytes;
        for (const auto& row : rows) {
            if (!row.is_object()) {
                appendValue(bytes, row);
                continue;
            }
            for (auto it = row.begin(); it != row.end(); ++it) {
                bytes += it.key();
                bytes.push_back('\0');
                appendValue(bytes, it.value());
            }
            bytes.push_back('\x1e');
        }
        const quint64 answer = digestOf(bytes);
        if (digests.snapshotMatches(name, scope, answer))
            return qint64(0);
        qint64 changed = deleteRows(handle, table, where, arguments);
        digests.dropTable(name);
        if (!rows.empty())
            changed += insertRows(handle, digests, table, rows);
        digests.rememberSnapshot(name, scope, answer);
        return changed;
    });
}

// Sets the given columns of the rows the where text matches, in one statement; columns the table lacks are left
// out.
void updateWhere(sqlite3* handle, CacheDigests& digests, const QString& table, const QString& where,
                 const QVariantList& arguments, const nlohmann::ordered_json& changes) {
    const ColumnValues changed = columnValues(changes, tableColumns(handle, table));
    if (changed.names.empty())
        return;
    std::string set;
    for (const std::string& name : changed.names)
        set += (set.empty() ? "" : ",") + name + "=?";
    const std::string sql = "UPDATE " + table.toStdString() + " SET " + set + whereClause(where).toStdString();
    SqliteStatement statement(handle, QString::fromStdString(sql));
    bindValues(handle, statement.get(), changed.values);
    for (qsizetype i = 0; i < arguments.size(); ++i)
        bindVariant(statement.get(), int(changed.values.size() + std::size_t(i)) + 1, arguments.at(i));
    anyWrite(handle, digests, table, [&] { statement.step(); });
}

} // namespace

const QString DatabaseHelper::fileName = QStringLiteral("flottaxis_cache.db");

DatabaseHelper::DatabaseHelper() : DatabaseHelper(defaultFilePath()) {}

DatabaseHelper::DatabaseHelper(QString filePath)
    : _filePath(QFileInfo(filePath).absoluteFilePath()),
      _connectionName(QStringLiteral("flottaxis_cache:") + QFileInfo(filePath).absoluteFilePath()),
      _worker(CacheWorker::forFile(_filePath)) {}

QString DatabaseHelper::defaultFilePath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(fileName);
}

DatabaseHelper& DatabaseHelper::instance() {
    return ProcessInstance<DatabaseHelper>::get([] { return new DatabaseHelper(); });
}

void DatabaseHelper::setInstance(DatabaseHelper* helper) {
    ProcessInstance<DatabaseHelper>::set(helper);
}

QStringList DatabaseHelper::tableNames() {
    QStringList names;
    for (const auto& table : tables)
        names << QString::fromLatin1(table.name);
    return names;
}

void DatabaseHelper::_initDatabase(sqlite3* handle) {
    const auto storedVersion = [handle] {
        SqliteStatement version(handle, QStringLiteral("PRAGMA user_version"));
        return version.step() ? sqlite3_column_int(version.get(), 0) : 0;
    };
    // The offline board read asks a company's engagements by start; a file that cannot take the index is still read.
    const auto indexed = [handle] {
        sqlite3_exec(handle,
                     "CREATE INDEX IF NOT EXISTS EN01_COMPANY_START ON EN01_ENGAGEMENTS (EN01_ID_CM01, EN01_ISDELETED, "
                     "EN01_DATE_INI)",
                     nullptr, nullptr, nullptr);
    };
    // Read outside a transaction first: a read-only file of the right version is still read.
    if (storedVersion() == schemaVersion) {
        indexed();
        return;
    }
    inTransaction(handle, "BEGIN EXCLUSIVE", [&] {
        const int stored = storedVersion();
        if (stored == schemaVersion)
            return;
        if (stored == 0)
            _onCreate(handle, schemaVersion);
        else if (stored < schemaVersion)
            _onUpgrade(handle, stored, schemaVersion);
        SqliteStatement::exec(handle, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    });
    indexed();
}

void DatabaseHelper::_onCreate(sqlite3* handle, int) {
    for (const auto& table : tables)
        SqliteStatement::exec(
            handle,
            QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(table.name), QLatin1String(table.columns)));
}

void DatabaseHelper::_onUpgrade(sqlite3* handle, int, int newVersion) {
    // The cache only holds copies of the service's rows, so an older layout is thrown away.
    for (const auto& table : tables)
        SqliteStatement::exec(handle, QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table.name)));
    _onCreate(handle, newVersion);
}

QCoro::Task<QSqlDatabase> DatabaseHelper::database() {
    auto opened = settled();
    co_await opened;
    if (QSqlDatabase::contains(_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(_connectionName, false);
        if (db.isOpen())
            co_return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(_connectionName)
                          ? QSqlDatabase::database(_connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
    db.setDatabaseName(_filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        throw DatabaseException(error.databaseText().isEmpty() ? error.driverText() : error.databaseText(),
                                error.nativeErrorCode().toInt());
    }
    co_return db;
}

QCoro::Task<> DatabaseHelper::settled() {
    const std::function<bool(sqlite3*)> work = [](sqlite3*) { return true; };
    auto run = _run<bool>(CacheWorker::Kind::Read, work);
    co_await run;
}

QString DatabaseHelper::_selectSql(const QString& table, const QString& where, const QString& orderBy) {
    checkIdentifier(table);
    QString sql = QStringLiteral("SELECT * FROM ") + table + whereClause(where);
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    return sql;
}

void DatabaseHelper::_eachRow(sqlite3* handle, const QString& sql, const QVariantList& arguments,
                              const std::function<void(const CacheRecordRow&)>& take) {
    SqliteStatement statement(handle, sql);
    bindAll(statement.get(), arguments);
    const CacheRecordRow row(statement.get());
    while (statement.step())
        take(row);
}

QCoro::Task<nlohmann::ordered_json> DatabaseHelper::query(QString table, QString where, QVariantList arguments,
                                                          QString orderBy) {
    const QString sql = _selectSql(table, where, orderBy);
    const std::function<nlohmann::ordered_json(sqlite3*)> work = [sql, arguments](sqlite3* handle) {
        return selectRows(handle, sql, arguments);
    };
    auto run = _run<nlohmann::ordered_json>(CacheWorker::Kind::Read, work);
    nlohmann::ordered_json rows = co_await run;
    co_return rows;
}

QCoro::Task<qint64> DatabaseHelper::count(QString table, QString where, QVariantList arguments) {
    checkIdentifier(table);
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + whereClause(where);
    const std::function<qint64(sqlite3*)> work = [sql, arguments](sqlite3* handle) {
        SqliteStatement statement(handle, sql);
        bindAll(statement.get(), arguments);
        return statement.step() ? qint64(sqlite3_column_int64(statement.get(), 0)) : qint64(0);
    };
    auto run = _run<qint64>(CacheWorker::Kind::Read, work);
    const qint64 total = co_await run;
    co_return total;
}

QCoro::Task<> DatabaseHelper::batchInsert(QString table, nlohmann::ordered_json rows) {
    if (rows.empty())
        co_return;
    CacheWorker* worker = _worker.get(); // outlives its queue
    // The job alone holds the rows, so that the worker frees them after its answer, not this thread.
    std::function<bool(sqlite3*)> work =
        [table, shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows)), worker](sqlite3* handle) {
            insertAll(handle, worker->digests(), table, *shared);
            return true;
        };
    auto run = _run<bool>(CacheWorker::Kind::Write, std::move(work));
    co_await run;
}

QCoro::Task<qint64> DatabaseHelper::insertOrUpdate(QString table, nlohmann::ordered_json row) {
    if (!row.is_object())
        throw DatabaseException(QStringLiteral("riga non valida per ") + table);
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(row));
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<qint64(sqlite3*)> work = [table, shared, worker](sqlite3* handle) {
        const ColumnValues given = columnValues(*shared, tableColumns(handle, table));
        if (given.names.empty())
            throw DatabaseException(QStringLiteral("nessuna colonna di ") + table + QStringLiteral(" nella riga"));
        const std::string sql = insertSql("INSERT OR REPLACE", table, given.names);
        SqliteStatement statement(handle, QString::fromStdString(sql));
        bindValues(handle, statement.get(), given.values);
        anyWrite(handle, worker->digests(), table, [&] { statement.step(); });
        return qint64(sqlite3_last_insert_rowid(handle));
    };
    auto run = _run<qint64>(CacheWorker::Kind::Write, work);
    const qint64 rowId = co_await run;
    co_return rowId;
}

QCoro::Task<> DatabaseHelper::updateColumns(QString table, QString idColumn, qint64 id,
                                            nlohmann::ordered_json changes) {
    if (!changes.is_object())
        throw DatabaseException(QStringLiteral("modifiche non valide per ") + table);
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(changes));
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<bool(sqlite3*)> work = [table, idColumn, id, shared, worker](sqlite3* handle) {
        checkIdentifier(idColumn);
        const QVariantList arguments{id};
        updateWhere(handle, worker->digests(), table, idColumn + QStringLiteral(" = ?"), arguments, *shared);
        return true;
    };
    auto run = _run<bool>(CacheWorker::Kind::Write, work);
    co_await run;
}

QCoro::Task<int> DatabaseHelper::delete_(QString table, QString where, QVariantList arguments) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    const std::function<int(sqlite3*)> work = [table, where, arguments, worker](sqlite3* handle) {
        int deleted = 0;
        anyWrite(handle, worker->digests(), table, [&] { deleted = deleteRows(handle, table, where, arguments); });
        return deleted;
    };
    auto run = _run<int>(CacheWorker::Kind::Write, work);
    const int deleted = co_await run;
    co_return deleted;
}

QCoro::Task<> DatabaseHelper::replaceRows(QString table, QString where, QVariantList arguments,
                                          nlohmann::ordered_json rows) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    // As batchInsert's: the worker frees the rows.
    std::function<bool(sqlite3*)> work = [table, where, arguments,
                                          shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows)),
                                          worker](sqlite3* handle) {
        replaceAll(handle, worker->digests(), table, where, arguments, *shared);
        return true;
    };
    auto run = _run<bool>(CacheWorker::Kind::Write, std::move(work));
    co_await run;
}

void DatabaseHelper::_later(std::function<void(sqlite3*)> work, QString failureLine) {
    CacheWorker::Job job;
    job.kind = CacheWorker::Kind::Write;
    job.run = std::move(work);
    CacheWorker* worker = _worker.get(); // outlives its queue
    job.failed = [worker, failureLine](std::exception_ptr failure) {
        // A locked file is said once for its whole spell, by the worker.
        if (!DatabaseException::isBusy(failure))
            worker->say(failureLine + AppException::describe(failure));
    };
    _worker->submit(std::move(job));
}

void DatabaseHelper::batchInsertLater(QString table, nlohmann::ordered_json rows, QString failureLine, QString doneLine,
                                      std::optional<KeptColumn> kept) {
    if (rows.empty()) {
        if (!doneLine.isEmpty())
            qInfo().noquote() << doneLine;
        return;
    }
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, shared, doneLine, worker, kept = std::move(kept)](sqlite3* handle) {
            insertAll(handle, worker->digests(), table, *shared, kept ? &*kept : nullptr);
            if (!doneLine.isEmpty())
                worker->say(doneLine);
        },
        std::move(failureLine));
}

void DatabaseHelper::batchInsertLater(QString table, QByteArray answer, QString failureLine, QString doneLine) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, answer, doneLine, worker](sqlite3* handle) {
            insertAnswer(handle, worker->digests(), table, answer);
            if (!doneLine.isEmpty())
                worker->say(doneLine);
        },
        std::move(failureLine));
}

void DatabaseHelper::replaceRowsLater(QString table, QString where, QVariantList arguments, nlohmann::ordered_json rows,
                                      QString failureLine, std::optional<KeptColumn> kept) {
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(rows));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, where, arguments, shared, worker, kept = std::move(kept)](sqlite3* handle) {
            replaceAll(handle, worker->digests(), table, where, arguments, *shared, kept ? &*kept : nullptr);
        },
        std::move(failureLine));
}

void DatabaseHelper::updateColumnsLater(QString table, QString where, QVariantList arguments,
                                        nlohmann::ordered_json changes, QString failureLine) {
    if (!changes.is_object()) {
        qInfo().noquote() << failureLine + QStringLiteral("modifiche non valide per ") + table;
        return;
    }
    auto shared = std::make_shared<const nlohmann::ordered_json>(std::move(changes));
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later([table, where, arguments, shared,
            worker](sqlite3* handle) { updateWhere(handle, worker->digests(), table, where, arguments, *shared); },
           std::move(failureLine));
}

void DatabaseHelper::deleteRowsLater(QString table, QString where, QVariantList arguments, QString failureLine) {
    CacheWorker* worker = _worker.get(); // outlives its queue
    _later(
        [table, where, arguments, worker](sqlite3* handle) {
            anyWrite(handle, worker->digests(), table, [&] { deleteRows(handle, table, where, arguments); });
        },
        std::move(failureLine));
}
