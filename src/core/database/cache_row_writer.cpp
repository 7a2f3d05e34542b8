#include "core/database/cache_row_writer.h"

#include "core/database/cache_record_row.h"
#include "core/database/database_exception.h"
#include "core/database/sqlite_statement.h"
#include "core/database/sqlite_transaction.h"
#include "core/utils/json_text.h"
#include "core/utils/utf8.h"

#include <QHash>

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

struct TableColumns {
    std::vector<std::string> names;
    std::vector<std::string> key;      // the primary key's columns, in key order
    std::vector<std::string> keyTypes; // their declared types, upper case
};

TableColumns tableColumns(sqlite3* handle, const QString& table) {
    SqliteStatement::checkIdentifier(table);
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

// A snapshot's rows as the bytes its digest is made of: each member's name and value, each row closed.
quint64 snapshotDigest(const nlohmann::ordered_json& rows) {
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
    return digestOf(bytes);
}

} // namespace

qint64 CacheRowWriter::_digestedWrite(const char* begin, const std::function<qint64()>& fn) {
    try {
        qint64 direct = 0;
        if (begin) {
            inTransaction(_handle, begin, [&] {
                _digests.begin(_handle);
                direct = fn();
            });
        } else {
            _digests.begin(_handle);
            direct = fn();
        }
        _digests.end(_handle, direct);
        return direct;
    } catch (...) {
        _digests.dropAll();
        throw;
    }
}

void CacheRowWriter::_anyWrite(const QString& table, const std::function<void()>& fn) {
    _digestedWrite(nullptr, [&] {
        fn();
        _digests.dropTable(table.toStdString());
        return qint64(sqlite3_changes64(_handle));
    });
}

// A row whose bound values match the digest this connection last wrote under its key is neither bound nor stepped.
qint64 CacheRowWriter::_upsert(const QString& table, const nlohmann::ordered_json& rows) {
    if (!rows.is_array())
        throw DatabaseException(QStringLiteral("le righe per ") + table + QStringLiteral(" non sono una lista"));
    const TableColumns columns = tableColumns(_handle, table);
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
    CacheDigests::RowDigests rowDigests = _digests.rowsOf(name, rows.size());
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
                                                  _handle, QString::fromStdString(upsertSql(table, columns, given))));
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
                throw DatabaseException::ofLastCall(_handle);
        }
        try {
            statement->step();
        } catch (...) {
            statement->reset();
            throw;
        }
        statement->reset();
        direct += sqlite3_changes64(_handle);
        if (exact)
            rowDigests.remember(key, digest);
        else
            _digests.dropTable(name);
    }
    if (direct > 0)
        _digests.touched(name);
    return direct;
}

int CacheRowWriter::_delete(const QString& table, const QString& where, const QVariantList& arguments) {
    SqliteStatement::checkIdentifier(table);
    SqliteStatement statement(_handle, QStringLiteral("DELETE FROM ") + table + SqliteStatement::whereClause(where));
    statement.bindAll(arguments);
    statement.step();
    return sqlite3_changes(_handle);
}

void CacheRowWriter::_carryKept(const QString& table, const KeptColumn& kept, nlohmann::ordered_json& rows) {
    SqliteStatement::checkIdentifier(table);
    SqliteStatement::checkIdentifier(kept.column);
    SqliteStatement::checkIdentifier(kept.keyColumn);
    SqliteStatement statement(
        _handle, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL").arg(kept.keyColumn, kept.column, table));
    const CacheRecordRow stored(statement.get());
    std::unordered_map<std::string, nlohmann::ordered_json> held;
    while (statement.step())
        held.emplace(keyText(stored.value(0)), stored.value(1));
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

qint64 CacheRowWriter::insertRows(const QString& table, const nlohmann::ordered_json& rows, const KeptColumn* kept) {
    return _digestedWrite("BEGIN IMMEDIATE", [&] {
        if (!kept)
            return _upsert(table, rows);
        nlohmann::ordered_json carried = rows;
        _carryKept(table, *kept, carried);
        return _upsert(table, carried);
    });
}

qint64 CacheRowWriter::insertAnswer(const QString& table, const QByteArray& answer) {
    const std::string name = table.toStdString();
    const quint64 digest = digestOf(std::string_view(answer.constData(), std::size_t(answer.size())));
    return _digestedWrite("BEGIN IMMEDIATE", [&] {
        if (_digests.answerMatches(name, digest))
            return qint64(0);
        const nlohmann::ordered_json rows =
            JsonText::parseOnThisThread(answer, QStringLiteral("righe non valide per ") + table + QStringLiteral(": "));
        const qint64 changed = _upsert(table, rows);
        _digests.rememberAnswer(name, digest);
        return changed;
    });
}

qint64 CacheRowWriter::insertOrUpdate(const QString& table, const nlohmann::ordered_json& row) {
    const ColumnValues given = columnValues(row, tableColumns(_handle, table));
    if (given.names.empty())
        throw DatabaseException(QStringLiteral("nessuna colonna di ") + table + QStringLiteral(" nella riga"));
    const std::string sql = insertSql("INSERT OR REPLACE", table, given.names);
    SqliteStatement statement(_handle, QString::fromStdString(sql));
    bindValues(_handle, statement.get(), given.values);
    _anyWrite(table, [&] { statement.step(); });
    return qint64(sqlite3_last_insert_rowid(_handle));
}

namespace {

// A snapshot's where text and its arguments, as one text of its digests.
std::string scopeOf(const QString& where, const QVariantList& arguments) {
    std::string scope = where.toStdString();
    for (const QVariant& argument : arguments)
        scope += '\x1f' + std::to_string(argument.typeId()) + ':' + argument.toString().toStdString();
    return scope;
}

// Marks the digest of an answer's bytes, kept apart from those of rows made otherwise.
constexpr quint64 kAnswerBytes = 0x5a17c0de5a17c0deULL;

} // namespace

qint64 CacheRowWriter::replaceRows(const QString& table, const QString& where, const QVariantList& arguments,
                                   const nlohmann::ordered_json& given, const KeptColumn* kept) {
    const std::string scope = scopeOf(where, arguments);
    return _digestedWrite("BEGIN IMMEDIATE", [&] {
        nlohmann::ordered_json carried;
        if (kept) {
            carried = given;
            _carryKept(table, *kept, carried);
        }
        const nlohmann::ordered_json& rows = kept ? carried : given;
        const quint64 answer = snapshotDigest(rows);
        if (_digests.snapshotMatches(table.toStdString(), scope, answer))
            return qint64(0);
        return _replace(table, where, arguments, rows, scope, answer);
    });
}

qint64 CacheRowWriter::replaceAnswer(const QString& table, const QString& where, const QVariantList& arguments,
                                     const QByteArray& answer, const KeptColumn* kept) {
    const std::string scope = scopeOf(where, arguments);
    const quint64 digest = digestOf(std::string_view(answer.constData(), std::size_t(answer.size()))) ^ kAnswerBytes;
    return _digestedWrite("BEGIN IMMEDIATE", [&] {
        // The same bytes again, with nothing written in the table since: the file holds what they would write, the
        // kept column's values included, since only a write could have changed them.
        if (_digests.snapshotMatches(table.toStdString(), scope, digest))
            return qint64(0);
        nlohmann::ordered_json rows =
            JsonText::parseOnThisThread(answer, QStringLiteral("righe non valide per ") + table + QStringLiteral(": "));
        if (!rows.is_array())
            throw DatabaseException(QStringLiteral("le righe per ") + table + QStringLiteral(" non sono una lista"));
        if (kept)
            _carryKept(table, *kept, rows);
        return _replace(table, where, arguments, rows, scope, digest);
    });
}

qint64 CacheRowWriter::_replace(const QString& table, const QString& where, const QVariantList& arguments,
                                const nlohmann::ordered_json& rows, const std::string& scope, quint64 digest) {
    const std::string name = table.toStdString();
    qint64 changed = _delete(table, where, arguments);
    _digests.dropTable(name);
    if (!rows.empty())
        changed += _upsert(table, rows);
    _digests.rememberSnapshot(name, scope, digest);
    return changed;
}

void CacheRowWriter::updateColumns(const QString& table, const QString& where, const QVariantList& arguments,
                                   const nlohmann::ordered_json& changes) {
    const ColumnValues changed = columnValues(changes, tableColumns(_handle, table));
    if (changed.names.empty())
        return;
    std::string set;
    for (const std::string& name : changed.names)
        set += (set.empty() ? "" : ",") + name + "=?";
    const std::string sql =
        "UPDATE " + table.toStdString() + " SET " + set + SqliteStatement::whereClause(where).toStdString();
    SqliteStatement statement(_handle, QString::fromStdString(sql));
    bindValues(_handle, statement.get(), changed.values);
    statement.bindAll(arguments, int(changed.values.size()) + 1);
    _anyWrite(table, [&] { statement.step(); });
}

int CacheRowWriter::deleteRows(const QString& table, const QString& where, const QVariantList& arguments) {
    int deleted = 0;
    _anyWrite(table, [&] { deleted = _delete(table, where, arguments); });
    return deleted;
}
