/*
 * Hands out SQLite statements keyed by their SQL text and remembers how large each text's last
 * answer was. A prepared statement travels in a unique_ptr whose deleter either readies it for its
 * next use or finalizes it, depending on whether the map holds it. Both maps last until clear().
 */
#include "statement_cache.h"

#include <sqlite3.h>

#include <stdexcept>

void StatementCache::Release::operator()(sqlite3_stmt* statement) const {
    if (cached) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    } else {
        sqlite3_finalize(statement);
    }
}

StatementCache::~StatementCache() {
    clear();
}

// No cached Statement may still be held here: its deleter would reset a finalized pointer.
void StatementCache::clear() {
    for (const auto& entry : _statements)
        sqlite3_finalize(entry.second);
    _statements.clear();
    _answerSizes.clear();
}

qsizetype StatementCache::expectedSize(const QByteArray& sql) const {
    // A last size of 160000 gives 160000 + 10000 + 4096 = 174096; an unknown text gives 0, so
    // RowWriter reserves nothing up front.
    const auto found = _answerSizes.find(sql);
    // A little room over the last size: the same read of an edited table is seldom much longer.
    return found == _answerSizes.end() ? 0 : found->second + found->second / 16 + 4096;
}

void StatementCache::keepSize(const QByteArray& sql, qsizetype size) {
    // At 512 sizes a new text empties the map, which costs only the hints; a known text just
    // overwrites its own.
    if (_answerSizes.size() >= 4 * maxEntries && !_answerSizes.count(sql))
        _answerSizes.clear();
    _answerSizes[sql] = size;
}

StatementCache::Statement StatementCache::prepare(sqlite3* connection, const QByteArray& sql) {
    sqlite3_stmt* raw = nullptr;
    bool cached = false;
    if (const auto found = _statements.find(sql); found != _statements.end()) {
        // The same pointer for each caller, so one holder of a text must release it before the
        // next prepares it.
        raw = found->second;
        cached = true;
    } else {
        if (sqlite3_prepare_v2(connection, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(QStringLiteral("Cannot prepare %1: %2")
                                         .arg(QString::fromUtf8(sql), QString::fromUtf8(sqlite3_errmsg(connection)))
                                         .toStdString());
        // Once full, nothing is evicted: a further text's statement is finalized on release.
        if (_statements.size() < maxEntries) {
            _statements.emplace(sql, raw);
            cached = true;
        }
    }
    return Statement(raw, Release{cached});
}

StatementCache::Statement StatementCache::prepare(sqlite3* connection, const QString& sql, const QVariantList& values) {
    Statement statement = prepare(connection, sql.toUtf8());
    sqlite3_stmt* raw = statement.get();
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant& value = values[i];
        int rc = SQLITE_OK;
        // SQLite numbers parameters from 1, hence i + 1.
        if (value.isNull())
            rc = sqlite3_bind_null(raw, i + 1);
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            rc = sqlite3_bind_int64(raw, i + 1, value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            rc = sqlite3_bind_double(raw, i + 1, value.toDouble());
        else {
            const QByteArray bytes = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, as bytes is gone before the statement
            // is stepped.
            rc = sqlite3_bind_text(raw, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw std::runtime_error(QStringLiteral("Cannot bind a value of %1: %2")
                                         .arg(sql, QString::fromUtf8(sqlite3_errmsg(connection)))
                                         .toStdString());
    }
    return statement;
}
