#pragma once

#include "data/models/company.h"
#include "data/models/employee.h"
#include "data/models/vehicle.h"
#include "data/record_change_result.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The rules the register pages share, kept apart from the widgets so that they can be tested alone.
namespace RegisterRules {

// A date typed as "d/m/y": three whole numbers split at "/" give that day at local midnight, numbers beyond their
// range rolling over (32/1 is 1 February, month 13 January of the next year). Any other text gives nothing.
std::optional<QDateTime> parseLenientDate(const QString& text);
// The check at save: nothing for an empty text or a real "dd/MM/yyyy" date, else the message to show.
std::optional<QString> validateDateText(const QString& text);
QString formatDate(const std::optional<QDateTime>& date);
// "dd/MM/yyyy HH:mm" in local time, or "N/D".
QString formatStamp(const std::optional<QDateTime>& stamp);
// "id - name" of a record's company; "..." stands for a name not (yet) known.
QString companyCaption(int companyId, const std::optional<Company>& company);

// The position of the row that now stands at newIndex, from its neighbours in the shown list (an absent position
// counts as 0): at the end the one before plus 10 (10 alone); elsewhere the mean of the one before (0 at the top)
// and the one after (the one before plus 20 when absent).
double positionAfterMove(const QList<std::optional<double>>& positions, int newIndex);
// Applies the drop of the row at oldIndex before the row at newIndex (newIndex counted before the removal) to
// the list and gives the index where it now stands.
template <class T> int applyMove(QList<T>& rows, int oldIndex, int newIndex) {
    if (oldIndex < newIndex)
        --newIndex;
    T moved = rows.takeAt(oldIndex);
    rows.insert(newIndex, std::move(moved));
    return newIndex;
}

// One warning of a vehicle row.
struct Warning {
    enum class Kind { Inactive, Revision, Ispesl };
    Kind kind;
    QString tooltip;
};
// The lock, then the revision and safety-inspection warnings, for today. A lead counts calendar days.
QList<Warning> vehicleWarnings(const Vehicle& vehicle, const QDate& today);

// Addresses built by parts, so that typed text stays in the path (or the query value) it was typed for.
QUrl telUrl(const QString& number);
QUrl mailtoUrl(const QString& address);
// The map search of the text: the installation's map base (the service's address, or the whole search prefix
// ending in "query=") and the text percent-encoded.
QUrl mapUrl(const QString& mapBase, const QString& text);
// "address, zip city", as typed.
QString mapText(const QString& address, const QString& zipCode, const QString& city);

// Whether the operator counts as an administrator that would stay: stored or switched as one, active and not
// deleted.
bool isActiveAdmin(const Employee& employee);
// Whether someone in the list other than the operator `selfId` is an administrator that stays.
bool hasOtherActiveAdmin(const QList<Employee>& employees, int selfId);

// What a save of the operator editor is checked against.
struct EmployeeSaveFacts {
    // The operator as read; none for a new one.
    std::optional<Employee> stored;
    // The operator edited; none until a new one is created.
    std::optional<int> employeeId;
    bool adminSwitch = false;
    bool activeSwitch = true;
    // The operators the editor was given: the administrators that stay are counted among them.
    QList<Employee> knownEmployees;
    // The operators whose mobile numbers the typed one must differ from.
    QList<Employee> phoneOwners;
    QString phone;
    QString password;
    QString confirmation;
};

// Why a save of the operator editor is refused, with the words it is told in.
struct EmployeeSaveRefusal {
    enum class Kind { LastAdmin, PhoneInUse, PasswordsDiffer, PasswordRequired };
    Kind kind;
    QString text;
};

// The first rule the save breaks, in the order the editor tells them: the last administrator who would leave the
// role, a mobile number another operator not deleted has (compared without blanks and signs), a password and
// its confirmation that differ, a new operator without a password. None when the save may go ahead.
std::optional<EmployeeSaveRefusal> employeeSaveRefusal(const EmployeeSaveFacts& facts);
// Whether the phone must be checked against the company's operators read afresh: the editor knows none but the
// one it edits (opened for one's own data).
bool needsPhoneOwners(const QList<Employee>& knownEmployees, std::optional<int> employeeId);

// The one notice of a save that stopped after its new record stood: what was saved (savedText, "Veicolo salvato"),
// the step that was not and why.
QString standingText(const QString& savedText, std::optional<RecordChange::Write> failedStep, const QString& why);

} // namespace RegisterRules
