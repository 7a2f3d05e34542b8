/*
 * Turns caller values into SQL text and bound parameters for SqliteStatement. checkIdentifier()
 * rejects names that are not plain identifiers, while values go through bind(), which picks the
 * SQLite call by the QVariant's type. A bind that SQLite rejects throws, so bindAll() stops there
 * with the earlier parameters already bound.
 */
#include "core/database/sqlite_statement.h"

#include <QRegularExpression>

#include <limits>

void SqliteStatement::checkIdentifier(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DatabaseException(QStringLiteral("nome di tabella non valido: ") + name);
}

QString SqliteStatement::whereClause(const QString& where) {
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

void SqliteStatement::bind(int position, const QVariant& value) {
    int result = SQLITE_OK;
    if (value.isNull()) {
        result = sqlite3_bind_null(_statement, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            result = sqlite3_bind_int64(_statement, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort:
            result = sqlite3_bind_int64(_statement, position, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = value.toULongLong();
            // SQLite integers are signed 64-bit: 9223372036854775807 still goes in as an integer,
            // while 9223372036854775808 is bound as a real.
            result = u <= qulonglong(std::numeric_limits<qint64>::max())
                         ? sqlite3_bind_int64(_statement, position, qint64(u))
                         : sqlite3_bind_double(_statement, position, double(u));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float:
            result = sqlite3_bind_double(_statement, position, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            // The byte array dies at the end of this block, before the statement is stepped, so
            // SQLite must take its own copy.
            result = sqlite3_bind_text(_statement, position, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (result != SQLITE_OK)
        throw DatabaseException::ofLastCall(_handle);
}

// SQLite numbers parameters from 1: with first 3, two arguments land on parameters 3 and 4.
void SqliteStatement::bindAll(const QVariantList& arguments, int first) {
    for (qsizetype i = 0; i < arguments.size(); ++i)
        bind(first + int(i), arguments.at(i));
}
