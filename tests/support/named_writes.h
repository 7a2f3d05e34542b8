#pragma once

#include "data/record_change_result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// "create,calendarLinks": a register change's writes as a test row names them.
inline QString namedWrites(const QList<RecordChange::Write>& writes) {
    using Write = RecordChange::Write;
    QStringList names;
    for (Write write : writes) {
        switch (write) {
        case Write::create:
            names << QStringLiteral("create");
            break;
        case Write::update:
            names << QStringLiteral("update");
            break;
        case Write::remove:
            names << QStringLiteral("remove");
            break;
        case Write::picture:
            names << QStringLiteral("picture");
            break;
        case Write::calendarLinks:
            names << QStringLiteral("calendarLinks");
            break;
        case Write::file:
            names << QStringLiteral("file");
            break;
        }
    }
    return names.join(u',');
}

// The failed step as a test row names it; empty when none failed.
inline QString namedWrites(const std::optional<RecordChange::Write>& write) {
    return write ? namedWrites(QList<RecordChange::Write>{*write}) : QString();
}
