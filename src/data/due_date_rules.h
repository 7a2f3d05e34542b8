#pragma once

#include "data/models/vehicle.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the register forms' due dates and notice periods become a record. An operator's dates go through
// Employee::copyWith, so one emptied on the form keeps its stored value, and an unreadable notice period is 0 days.
// A vehicle's dates and notice periods are written as shown: an emptied one is emptied in the service too (named,
// since the service keeps a column that is left out), and an unreadable notice period keeps the stored one.
class DueDateRules {
public:
    // A notice period as typed: a whole number of days, none when the text is not one.
    static std::optional<int> noticeDays(const QString& text);

    // One kind of a vehicle's due dates (revision, ISPESL, road tax, insurance): its fields and the service's
    // columns of its two dates and its notice period.
    struct VehicleDueDate {
        std::optional<QDateTime> Vehicle::*last;
        std::optional<QDateTime> Vehicle::*next;
        std::optional<bool> Vehicle::*alert;
        std::optional<int> Vehicle::*days;
        QString lastColumn, nextColumn, daysColumn;
    };
    // The four kinds, in the order the form shows them.
    static const QList<VehicleDueDate>& vehicleDueDates();

    // One kind as the form shows it.
    struct Entry {
        std::optional<QDateTime> last;
        std::optional<QDateTime> next;
        bool alert = false;
        QString days;
    };
    // The record with the entries (one a kind, in vehicleDueDates' order) written in.
    static Vehicle withDueDates(Vehicle record, const QList<Entry>& entries);
    // The columns of the stored dates and notice periods the entries empty.
    static QStringList emptiedColumns(const Vehicle& stored, const QList<Entry>& entries);
    // Of the emptied columns, those the service answered still holding.
    static QStringList keptColumns(const QStringList& emptied, const Vehicle& written);
};
