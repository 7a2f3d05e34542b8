/*
 * Turns the raw query of a list request into pieces of SQL: a WHERE clause with "?" marks, the
 * values to bind to them, an ORDER BY and a LIMIT. translate() walks the pairs once and looks each
 * column up in the resource, so the SQL text takes its names from there and not from the client.
 * Filter values are converted by queryValue(), the list helpers or dateBound() and appended to
 * result.values in the order of their marks. Conditions are joined with AND, and a pair that
 * cannot be understood throws ServiceError 400 instead of being skipped.
 */
#include "query_translator.h"

#include "password_vault.h"
#include "service_error.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <nlohmann/json.hpp>

namespace {

// Stored date-times may use a blank instead of "T"; comparing the normalised text keeps the order right. The schema
// indexes this very expression (company first), so a window is an index range.
QString dateTimeExpression(const ColumnInfo& column) {
    // A blank sorts before "T", so without the replacement "2024-05-01 23:00" would come before
    // "2024-05-01T08:00".
    return QStringLiteral("REPLACE(%1, ' ', 'T')").arg(column.name);
}

// A comparison or an order on a stored hash lets a client rebuild it piece by piece; the login's own check is taken
// off the query before it gets here.
const ColumnInfo& refusePassword(const ColumnInfo& column, const QString& key) {
    // The key comes from the client, so only its first 80 characters go into the message.
    if (PasswordVault::isPasswordColumn(column.name))
        throw ServiceError(
            400, QStringLiteral("%1 cannot be filtered or ordered on (query key '%2')").arg(column.name, key.left(80)));
    return column;
}

// The name is what remains of the key without its suffix, or a word of order_by; the whole key
// serves the error message only.
const ColumnInfo& requireColumn(const ResourceInfo& resource, const QString& name, const QString& key) {
    const ColumnInfo* column = resource.column(name);
    if (!column)
        throw ServiceError(400,
                           QStringLiteral("Unknown column '%1' in %2 (query key '%3')").arg(name, resource.name, key));
    return refusePassword(*column, key);
}

// Blank items are dropped, so "a, ,b," gives "a" and "b".
QStringList splitList(const QString& text) {
    QStringList items;
    for (const QString& item : text.split(u','))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    return items;
}

// A membership list's items as the JSON text of their values, or nothing when it names none.
QString valueList(const ColumnInfo& column, const QString& text) {
    const QStringList items = splitList(text);
    if (items.isEmpty())
        return {};
    nlohmann::json list = nlohmann::json::array();
    for (const QString& item : items) {
        // Each item keeps its own JSON type, because SQLite does not treat the number 7 and the
        // text "7" as equal: for an untyped column "7,x" becomes [7,"x"].
        const QVariant value = QueryTranslator::queryValue(column, item);
        if (value.typeId() == QMetaType::LongLong)
            list.push_back(value.toLongLong());
        else if (value.typeId() == QMetaType::Double)
            list.push_back(value.toDouble());
        else
            list.push_back(value.toString().toStdString());
    }
    return QString::fromStdString(list.dump());
}

// The same for an integer column, the long lists of ids: each item read where it stands, none copied.
QString integerList(const ColumnInfo& column, const QString& text) {
    // Builds the JSON by hand: "3, 4,,5" becomes "[3,4,5]". The values are written from the parsed
    // numbers, so forms such as "+7" that JSON does not allow cannot get in.
    QByteArray list;
    list.reserve(text.size() + 2);
    for (const QStringView piece : QStringView(text).tokenize(u',')) {
        const QStringView item = piece.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qlonglong value = item.toLongLong(&ok);
        if (!ok)
            throw ServiceError(400, QStringLiteral("'%1' is not an integer for %2").arg(item, column.name));
        // The list is empty only before the first value, so that one gets the bracket and later
        // ones a comma.
        list += list.isEmpty() ? '[' : ',';
        list += QByteArray::number(value);
    }
    // The empty string tells translate() that the set is empty; a list with items has at least its
    // brackets.
    if (list.isEmpty())
        return {};
    list += ']';
    return QString::fromLatin1(list);
}

QString dateBound(const QString& text, const QString& key, bool* dateOnly) {
    const auto canonical = QueryTranslator::canonicalDateTime(text, dateOnly);
    if (!canonical)
        throw ServiceError(400, QStringLiteral("'%1' in '%2' is not a date-time").arg(text, key));
    return *canonical;
}

} // namespace

// Gives every accepted form the same fixed-width text, so that text order is time order:
// "20240501T0830" becomes "2024-05-01T08:30:00.000". A zone suffix is accepted but not applied;
// the clock time stays as written.
std::optional<QString> QueryTranslator::canonicalDateTime(const QString& text, bool* dateOnly) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-?(\d{2})-?(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?)"
                       R"((?:[Zz]|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not take part in the match are empty and convert to 0, so a date alone means
    // midnight.
    const int hours = match.captured(4).toInt();
    const int minutes = match.captured(5).toInt();
    const int seconds = match.captured(6).toInt();
    // Padded, then cut to three digits: "5" becomes "5000" and then 500 ms, while "123456" is cut
    // to 123 ms without rounding.
    const int millis = (match.captured(7) + QStringLiteral("000")).left(3).toInt();
    const QTime time(hours, minutes, seconds, millis);
    // The pattern checks only the shape; a month 13 or an hour 24 is caught here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Written only on success. An hour that was given counts as a time, so "2024-05-01T00" is not
    // date-only.
    if (dateOnly)
        *dateOnly = match.captured(4).isEmpty();
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + time.toString(QStringLiteral("HH:mm:ss.zzz"));
}

QVariant QueryTranslator::queryValue(const ColumnInfo& column, const QString& text) {
    bool ok = false;
    switch (column.kind) {
    case ColumnInfo::Kind::Integer: {
        const qlonglong value = text.toLongLong(&ok);
        if (!ok)
            throw ServiceError(400, QStringLiteral("'%1' is not an integer for %2").arg(text, column.name));
        return value;
    }
    case ColumnInfo::Kind::Real: {
        const double value = text.toDouble(&ok);
        if (!ok)
            throw ServiceError(400, QStringLiteral("'%1' is not a number for %2").arg(text, column.name));
        return value;
    }
    case ColumnInfo::Kind::Any: {
        // Untyped view columns compare by the stored value's own kind, so a number is bound as one.
        const qlonglong integer = text.toLongLong(&ok);
        // Integers are tried first, because a double would lose digits of whole numbers beyond
        // 2^53. So "12" is bound as an integer, "1.5" as a double and "abc" as text.
        if (ok)
            return integer;
        const double real = text.toDouble(&ok);
        if (ok)
            return real;
        break;
    }
    case ColumnInfo::Kind::Text:
        break;
    }
    // A text column keeps digits as they came: "007" stays "007" and does not become 7.
    return text;
}

QueryTranslator::Result QueryTranslator::translate(const ResourceInfo& resource, const QByteArray& rawQuery) {
    Result result;
    QStringList conditions;
    for (const QByteArray& pair : rawQuery.split('&')) {
        if (pair.isEmpty())
            continue;
        // Pairs are split before decoding, so an encoded "&" or "=" stays part of the value. Only
        // the first "=" separates, and a key without one has an empty value.
        const qsizetype eq = pair.indexOf('=');
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq));
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1));

        // "NAME desc, ID" becomes " ORDER BY NAME DESC, ID ASC". An empty order_by is one empty
        // term and so an error, and a repeated order_by replaces the earlier one.
        if (key == u"order_by") {
            QStringList terms;
            for (const QString& item : value.split(u',')) {
                const QStringList words = item.split(u' ', Qt::SkipEmptyParts);
                if (words.isEmpty() || words.size() > 2)
                    throw ServiceError(400, QStringLiteral("Bad order_by term '%1'").arg(item.trimmed()));
                const ColumnInfo& column = requireColumn(resource, words[0], key);
                const QString direction = words.size() == 2 ? words[1].toUpper() : QStringLiteral("ASC");
                // The direction goes into the SQL text itself, so nothing but these two words may
                // pass.
                if (direction != u"ASC" && direction != u"DESC")
                    throw ServiceError(400, QStringLiteral("Unknown order direction '%1' in order_by").arg(words[1]));
                terms << column.name + u' ' + direction;
            }
            result.orderBy = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
            continue;
        }
        if (key == u"limit") {
            bool ok = false;
            const qlonglong limit = value.toLongLong(&ok);
            if (!ok || limit < 0)
                throw ServiceError(400, QStringLiteral("Bad limit '%1'").arg(value));
            // Written into the text rather than bound, which the parsed number allows. Zero is
            // accepted and gives no rows.
            result.limit = QStringLiteral(" LIMIT %1").arg(limit);
            continue;
        }
        // Tested before the suffixes, so a column whose own name ends in "_in" or "_gt" is still
        // reached by a plain equality.
        if (resource.has(key)) {
            const ColumnInfo& column = refusePassword(*resource.column(key), key);
            conditions << column.name + QStringLiteral(" = ?");
            result.values << queryValue(column, value);
            continue;
        }
        if (key.endsWith(u"_in")) {
            const ColumnInfo& column = requireColumn(resource, key.chopped(3), key);
            // One bound JSON list: SQLite looks up numbered parameters one by one, which grows with the square
            // of a long list.
            const QString list =
                column.kind == ColumnInfo::Kind::Integer ? integerList(column, value) : valueList(column, value);
            if (list.isEmpty()) {
                // Adds no mark and therefore no value, which keeps the two counts equal.
                conditions << QStringLiteral("1 = 0"); // an empty set matches nothing
                continue;
            }
            conditions << column.name + QStringLiteral(" IN (SELECT value FROM json_each(?))");
            result.values << list;
            continue;
        }
        if (key.endsWith(u"_between")) {
            const ColumnInfo& column = requireColumn(resource, key.chopped(8), key);
            // Empty parts are kept, so "5," still has two bounds and its empty one is judged by
            // the conversion, while "1,2,3" is refused.
            const QStringList bounds = value.split(u',');
            if (bounds.size() != 2)
                throw ServiceError(400, QStringLiteral("'%1' needs two bounds separated by a comma").arg(key));
            if (column.isDateTime) {
                bool lowDateOnly = false;
                bool highDateOnly = false;
                const QString low = dateBound(bounds[0], key, &lowDateOnly);
                const QString high = dateBound(bounds[1], key, &highDateOnly);
                const QString expression = dateTimeExpression(column);
                // Both branches below put the low mark first, so its value is appended before
                // either high one.
                result.values << low;
                if (highDateOnly) {
                    // A date-only end bound takes in its whole day.
                    const QDate next = QDate::fromString(high.left(10), QStringLiteral("yyyy-MM-dd")).addDays(1);
                    // The end is exclusive at the next midnight: for "2024-02-28,2024-02-28" the
                    // range runs from 2024-02-28T00:00:00.000 up to, but not including,
                    // 2024-02-29T00:00:00.000.
                    conditions << expression + QStringLiteral(" >= ? AND ") + expression + QStringLiteral(" < ?");
                    result.values << next.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000");
                } else {
                    conditions << expression + QStringLiteral(" >= ? AND ") + expression + QStringLiteral(" <= ?");
                    result.values << high;
                }
            } else {
                conditions << column.name + QStringLiteral(" BETWEEN ? AND ?");
                result.values << queryValue(column, bounds[0].trimmed()) << queryValue(column, bounds[1].trimmed());
            }
            continue;
        }
        if (key.endsWith(u"_gt")) {
            const ColumnInfo& column = requireColumn(resource, key.chopped(3), key);
            if (column.isDateTime) {
                conditions << dateTimeExpression(column) + QStringLiteral(" > ?");
                // A date alone gets no whole-day treatment here: "2024-05-01" means after that
                // day's midnight, so later times of the same day match.
                result.values << dateBound(value, key, nullptr);
            } else {
                conditions << column.name + QStringLiteral(" > ?");
                result.values << queryValue(column, value);
            }
            continue;
        }
        // Refused rather than ignored, since a dropped filter would return more rows than were
        // asked for.
        throw ServiceError(400, QStringLiteral("Unknown column '%1' in %2").arg(key, resource.name));
    }
    if (!conditions.isEmpty())
        result.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return result;
}

QString QueryTranslator::decodeComponent(QByteArray part) {
    // Must come before the percent-decoding, so that an encoded plus survives: "a+b%2Bc" becomes
    // "a b+c".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}
