#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <string>

// One column of a table or view, with the JSON kind its values take.
struct ColumnInfo {
    enum class Kind { Integer, Real, Text, Any }; // Any: a view's computed column without a declared type
    QString name;
    std::string jsonName; // the same name, ready for the encoder
    Kind kind = Kind::Text;
    bool isDateTime = false; // compared as a date-time by _between and _gt
    QVariant defaultValue;   // a table column's declared default (the flags' 0), also stored for a sent null
};

// A table or view of the store as the routes see it.
struct ResourceInfo {
    QString name;
    bool isView = false;
    QString primaryKey; // empty for views
    QList<ColumnInfo> columns;
    QHash<QString, int> index;

    const ColumnInfo* column(const QString& columnName) const {
        const auto it = index.constFind(columnName);
        return it == index.constEnd() ? nullptr : &columns[*it];
    }
    bool has(const QString& columnName) const { return index.contains(columnName); }
};
