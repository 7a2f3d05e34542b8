/*
 * Turns the due dates and notice periods typed on a form into a vehicle record, and tracks which
 * stored values the user cleared. One static table ties the fields of a due date kind to its
 * service columns, and the methods walk it by position or by column name. withDueDates builds the
 * record to send, emptiedColumns compares the entries with the record before the change, and
 * keptColumns checks the emptied columns against the record that came back.
 */
#include "data/due_date_rules.h"

std::optional<int> DueDateRules::noticeDays(const QString& text) {
    bool ok = false;
    // Surrounding blanks are accepted but other text is not: " 30 " gives 30, while "30 days" and
    // an empty text give none. The sign is not checked, so "-5" gives -5.
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const QList<DueDateRules::VehicleDueDate>& DueDateRules::vehicleDueDates() {
    // The position in this list is the only link between a kind and its form entry, so a
    // reordering must be matched wherever entries are built.
    static const QList<VehicleDueDate> kinds = {
        {&Vehicle::dateLastRevision, &Vehicle::dateNextRevision, &Vehicle::alertNextRevision,
         &Vehicle::alertDaysBeforeRevision, QStringLiteral("VE01_DATE_LAST_REV"), QStringLiteral("VE01_DATE_NEXT_REV"),
         QStringLiteral("VE01_ALERT_DAYS_BEF_REV")},
        {&Vehicle::dateLastIspesl, &Vehicle::dateNextIspesl, &Vehicle::alertNextIspesl, &Vehicle::alertDaysBeforeIspesl,
         QStringLiteral("VE01_DATE_LAST_ISPESL"), QStringLiteral("VE01_DATE_NEXT_ISPESL"),
         QStringLiteral("VE01_ALERT_DAYS_BEF_ISPESL")},
        {&Vehicle::dateLastBollo, &Vehicle::dateNextBollo, &Vehicle::alertNextBollo, &Vehicle::alertDaysBeforeBollo,
         QStringLiteral("VE01_DATE_LAST_BOLLO"), QStringLiteral("VE01_DATE_NEXT_BOLLO"),
         QStringLiteral("VE01_ALERT_DAYS_BEF_BOLLO")},
        {&Vehicle::dateLastInsurance, &Vehicle::dateNextInsurance, &Vehicle::alertNextInsurance,
         &Vehicle::alertDaysBeforeInsurance, QStringLiteral("VE01_DATE_LAST_INSURANCE"),
         QStringLiteral("VE01_DATE_NEXT_INSURANCE"), QStringLiteral("VE01_ALERT_DAYS_BEF_INSURANCE")},
    };
    return kinds;
}

Vehicle DueDateRules::withDueDates(Vehicle record, const QList<Entry>& entries) {
    const QList<VehicleDueDate>& kinds = vehicleDueDates();
    // Stops at the shorter list: with two entries, only the first two kinds are written and the
    // others keep the record's values.
    for (qsizetype i = 0; i < kinds.size() && i < entries.size(); ++i) {
        const VehicleDueDate& kind = kinds[i];
        record.*kind.last = entries[i].last;
        record.*kind.next = entries[i].next;
        record.*kind.alert = entries[i].alert;
        // An emptied period is no period, as an emptied date is no date; an unreadable one keeps the stored one.
        if (entries[i].days.trimmed().isEmpty())
            (record.*kind.days).reset();
        else if (const std::optional<int> days = noticeDays(entries[i].days))
            record.*kind.days = days;
    }
    return record;
}

QStringList DueDateRules::emptiedColumns(const Vehicle& stored, const QList<Entry>& entries) {
    QStringList columns;
    const QList<VehicleDueDate>& kinds = vehicleDueDates();
    for (qsizetype i = 0; i < kinds.size() && i < entries.size(); ++i) {
        // A column is named only if it held a value and the entry has none; one that was already
        // empty needs no clearing.
        if (!entries[i].last && stored.*kinds[i].last)
            columns << kinds[i].lastColumn;
        if (!entries[i].next && stored.*kinds[i].next)
            columns << kinds[i].nextColumn;
        // Tests for blank text, not for a failed parse: "abc" names no column, in line with
        // withDueDates, which keeps the stored period for it.
        if (entries[i].days.trimmed().isEmpty() && stored.*kinds[i].days)
            columns << kinds[i].daysColumn;
    }
    return columns;
}

QStringList DueDateRules::keptColumns(const QStringList& emptied, const Vehicle& written) {
    QStringList kept;
    for (const VehicleDueDate& kind : vehicleDueDates()) {
        if (emptied.contains(kind.lastColumn) && written.*kind.last)
            kept << kind.lastColumn;
        if (emptied.contains(kind.nextColumn) && written.*kind.next)
            kept << kind.nextColumn;
        if (emptied.contains(kind.daysColumn) && written.*kind.days)
            kept << kind.daysColumn;
    }
    return kept;
}
