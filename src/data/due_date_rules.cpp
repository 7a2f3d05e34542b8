#include "data/due_date_rules.h"

std::optional<int> DueDateRules::noticeDays(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

const QList<DueDateRules::VehicleDueDate>& DueDateRules::vehicleDueDates() {
    static const QList<VehicleDueDate> kinds = {
        {&Vehicle::dateLastRevision, &Vehicle::dateNextRevision, &Vehicle::alertNextRevision,
         &Vehicle::alertDaysBeforeRevision, QStringLiteral("VE01_DATE_LAST_REV"), QStringLiteral("VE01_DATE_NEXT_REV")},
        {&Vehicle::dateLastIspesl, &Vehicle::dateNextIspesl, &Vehicle::alertNextIspesl, &Vehicle::alertDaysBeforeIspesl,
         QStringLiteral("VE01_DATE_LAST_ISPESL"), QStringLiteral("VE01_DATE_NEXT_ISPESL")},
        {&Vehicle::dateLastBollo, &Vehicle::dateNextBollo, &Vehicle::alertNextBollo, &Vehicle::alertDaysBeforeBollo,
         QStringLiteral("VE01_DATE_LAST_BOLLO"), QStringLiteral("VE01_DATE_NEXT_BOLLO")},
        {&Vehicle::dateLastInsurance, &Vehicle::dateNextInsurance, &Vehicle::alertNextInsurance,
         &Vehicle::alertDaysBeforeInsurance, QStringLiteral("VE01_DATE_LAST_INSURANCE"),
         QStringLiteral("VE01_DATE_NEXT_INSURANCE")},
    };
    return kinds;
}

Vehicle DueDateRules::withDueDates(Vehicle record, const QList<Entry>& entries) {
    const QList<VehicleDueDate>& kinds = vehicleDueDates();
    for (qsizetype i = 0; i < kinds.size() && i < entries.size(); ++i) {
        const VehicleDueDate& kind = kinds[i];
        record.*kind.last = entries[i].last;
        record.*kind.next = entries[i].next;
        record.*kind.alert = entries[i].alert;
        if (const std::optional<int> days = noticeDays(entries[i].days))
            record.*kind.days = days;
    }
    return record;
}

QStringList DueDateRules::emptiedColumns(const Vehicle& stored, const QList<Entry>& entries) {
    QStringList columns;
    const QList<VehicleDueDate>& kinds = vehicleDueDates();
    for (qsizetype i = 0; i < kinds.size() && i < entries.size(); ++i) {
        if (!entries[i].last && stored.*kinds[i].last)
            columns << kinds[i].lastColumn;
        if (!entries[i].next && stored.*kinds[i].next)
            columns << kinds[i].nextColumn;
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
    }
    return kept;
}
