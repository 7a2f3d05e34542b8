#pragma once

#include "resource_info.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

// The list query of a resource turned into SQL clauses: column names come only from the resource's own
// columns, values are always bound. Throws ServiceError (400) naming what it does not accept.
class QueryTranslator {
public:
    struct Result {
        QString where;   // "" or " WHERE ..."
        QString orderBy; // "" or " ORDER BY ..."
        QString limit;   // "" or " LIMIT n"
        QVariantList values;
    };

    // rawQuery: the query part of the request as it arrived, in either encoding clients use
    // (blanks as %20 or +, commas raw or %2C).
    static Result translate(const ResourceInfo& resource, const QByteArray& rawQuery);

    // A date or date-time text in the form of stored values (yyyy-MM-ddTHH:mm:ss.zzz); dateOnly tells whether
    // the text held no time. Empty when the text is not a date-time.
    static std::optional<QString> canonicalDateTime(const QString& text, bool* dateOnly = nullptr);

    // One key or value of a query, as sent: "+" is a blank, then percent-decoded as UTF-8.
    static QString decodeComponent(QByteArray part);

    // A query value as the column's kind; throws ServiceError (400) when it is not one.
    static QVariant queryValue(const ColumnInfo& column, const QString& text);
};
