/*
 * Holds the register pages' decisions as free functions that work only on their arguments: dates,
 * row positions, vehicle warnings, links and the checks before an operator is saved. Today's date
 * and the lists of operators are passed in, so the same input gives the same answer. Refusals and
 * warnings come back as values with their Italian text, and an empty optional means there is
 * nothing to tell. Two date readers stand side by side: parseLenientDate rolls numbers over, while
 * validateDateText rejects what is not a real date.
 */
#include "presentation/pages/registers/register_rules.h"

#include "data/repositories/employee_repository.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace RegisterRules {

std::optional<QDateTime> parseLenientDate(const QString& text) {
    const QStringList parts = text.split(u'/');
    if (parts.size() != 3)
        return std::nullopt;
    bool okDay = false, okMonth = false, okYear = false;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    const int year = parts[2].toInt(&okYear);
    if (!okDay || !okMonth || !okYear)
        return std::nullopt;
    // Month first, then the day counted from the first of that month, as date arithmetic rolls them.
    const int monthIndex = month - 1;
    // Division rounds towards zero, so months below 1 need their own branch to round down. Month 0
    // has index -1, which gives a shift of -1 and month 12 of the year before; month 13 has index
    // 12, which gives a shift of 1 and month 1.
    const int yearShift = monthIndex >= 0 ? monthIndex / 12 : -((11 - monthIndex) / 12);
    const int normalisedMonth = monthIndex - yearShift * 12 + 1;
    const QDate first(year + yearShift, normalisedMonth, 1);
    if (!first.isValid())
        return std::nullopt;
    // Adding days rolls over month ends: 31/2/2023 starts from 1 February, adds 30 days and gives
    // 3 March. Day 0 gives the last day of the month before. The wider type keeps the subtraction
    // from overflowing.
    const QDate date = first.addDays(qint64(day) - 1);
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0));
}

std::optional<QString> validateDateText(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("Formato data non valido (gg/mm/aaaa)");
    // The pattern checks only the shape; 31/02/2023 passes it and is stopped here.
    if (!QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid())
        return QStringLiteral("Data non valida");
    return std::nullopt;
}

QString formatDate(const std::optional<QDateTime>& date) {
    if (!date || !date->isValid())
        return {};
    return date->toString(QStringLiteral("dd/MM/yyyy"));
}

// Converts to local time before formatting, unlike formatDate, which prints the day as the value
// holds it.
QString formatStamp(const std::optional<QDateTime>& stamp) {
    if (!stamp || !stamp->isValid())
        return QStringLiteral("N/D");
    return stamp->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString companyCaption(int companyId, const std::optional<Company>& company) {
    const QString name = company && company->companyName && !company->companyName->isEmpty() ? *company->companyName
                                                                                             : QStringLiteral("...");
    return QString::number(companyId) + QStringLiteral(" - ") + name;
}

// Expects the list after the move, with newIndex inside it; the moved row's own old position is
// not read. Between 10 and 20 it gets 15, at the top before 10 it gets 5, and after 10 with no
// position behind it (10 + 30) / 2 = 20.
double positionAfterMove(const QList<std::optional<double>>& positions, int newIndex) {
    const int count = int(positions.size());
    const double before = newIndex > 0 ? positions[newIndex - 1].value_or(0.0) : 0.0;
    if (newIndex == count - 1)
        return newIndex > 0 ? before + 10.0 : 10.0;
    // In range, because the last row has already returned above.
    const std::optional<double>& afterStored = positions[newIndex + 1];
    const double after = afterStored ? *afterStored : before + 20.0;
    return (before + after) / 2.0;
}

namespace {
// The stored date's day, month and year without leading zeros.
QString plainDate(const QDateTime& date) {
    const QDate day = date.date();
    return QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
}

std::optional<Warning> dueWarning(Warning::Kind kind, const std::optional<bool>& alert,
                                  const std::optional<QDateTime>& due, const std::optional<int>& lead,
                                  const QDate& today, const QString& pastText, const QString& comingText) {
    // An unset alert differs from true as well, so only an alert switched on explicitly can warn.
    if (alert != true || !due || !due->isValid())
        return std::nullopt;
    const QDate dueDay = due->date();
    // With a due date of 20 June and a lead of 10 the warning starts on 10 June; without a lead it
    // starts on the due day. From the due day on, the text for a past date is used.
    if (today < dueDay.addDays(-qint64(lead.value_or(0))))
        return std::nullopt;
    const QString text = (today < dueDay ? comingText : pastText) + plainDate(*due);
    return Warning{kind, text};
}
} // namespace

QList<Warning> vehicleWarnings(const Vehicle& vehicle, const QDate& today) {
    QList<Warning> warnings;
    if (vehicle.isActive == false)
        warnings.append({Warning::Kind::Inactive, QStringLiteral("Veicolo non attivo")});
    if (auto w = dueWarning(Warning::Kind::Revision, vehicle.alertNextRevision, vehicle.dateNextRevision,
                            vehicle.alertDaysBeforeRevision, today, QStringLiteral("Revisione SCADUTA il "),
                            QStringLiteral("Scadenza revisione: ")))
        warnings.append(*w);
    if (auto w = dueWarning(Warning::Kind::Ispesl, vehicle.alertNextIspesl, vehicle.dateNextIspesl,
                            vehicle.alertDaysBeforeIspesl, today, QStringLiteral("ISPESL SCADUTO il "),
                            QStringLiteral("Scadenza ISPESL: ")))
        warnings.append(*w);
    return warnings;
}

// Decoded mode takes the number literally: a "%" in it is not read as an escape, and "?" or "#"
// cannot start another part of the URL.
QUrl telUrl(const QString& number) {
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(number, QUrl::DecodedMode);
    return url;
}

QUrl mailtoUrl(const QString& address) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

QUrl mapUrl(const QString& mapBase, const QString& text) {
    // The installation may give the service's base or the whole search prefix ending in "query=".
    QString prefix = mapBase;
    // A "?" marks a base that already holds the search prefix, and it is used as it stands.
    // Otherwise trailing slashes go first, so that the path appended does not begin with a double
    // slash.
    if (!prefix.contains(u'?')) {
        while (prefix.endsWith(u'/'))
            prefix.chop(1);
        prefix += QStringLiteral("/maps/search/?api=1&query=");
    }
    // Fully encoded, so that "&", "#" or "=" in the address stay part of the one value.
    return QUrl(prefix + QString::fromLatin1(QUrl::toPercentEncoding(text)), QUrl::StrictMode);
}

QString mapText(const QString& address, const QString& zipCode, const QString& city) {
    return address + QStringLiteral(", ") + zipCode + QStringLiteral(" ") + city;
}

// Unset flags count differently: without isAdmin the operator is no administrator, but an unset
// isActive counts as active and an unset isDeleted as not deleted.
bool isActiveAdmin(const Employee& employee) {
    return employee.isAdmin == true && employee.isActive != false && employee.isDeleted != true;
}

bool hasOtherActiveAdmin(const QList<Employee>& employees, int selfId) {
    return std::any_of(employees.cbegin(), employees.cend(),
                       [selfId](const Employee& other) { return other.id != selfId && isActiveAdmin(other); });
}

std::optional<EmployeeSaveRefusal> employeeSaveRefusal(const EmployeeSaveFacts& facts) {
    using Kind = EmployeeSaveRefusal::Kind;
    const int self = facts.stored ? facts.stored->id : facts.employeeId.value_or(0);
    // Switching off either the role or the activity costs the operator the administrator standing,
    // so both switches must be on.
    const bool staysAdmin = facts.adminSwitch && facts.activeSwitch;
    if (facts.stored && isActiveAdmin(*facts.stored) && !staysAdmin && !hasOtherActiveAdmin(facts.knownEmployees, self))
        return EmployeeSaveRefusal{Kind::LastAdmin,
                                   QStringLiteral("Non è possibile rimuovere l'ultimo amministratore.")};

    // Both sides go through cleanPhone, so two spellings of one number compare equal. The operator
    // being edited is skipped, or its own number would block each save.
    const QString cleaned = EmployeeRepository::cleanPhone(facts.phone);
    for (const Employee& other : facts.phoneOwners) {
        if (other.isDeleted == true || (facts.employeeId && other.id == *facts.employeeId))
            continue;
        if (EmployeeRepository::cleanPhone(other.mobilePhone.value_or(QString())) != cleaned)
            continue;
        const QString text = QStringLiteral("Il numero di cellulare ") + cleaned +
                             QStringLiteral(" è già utilizzato dall'operatore \"") + other.name.value_or(QString()) +
                             u' ' + other.surname.value_or(QString()) +
                             QStringLiteral("\".\n\nNon è possibile avere due operatori con lo stesso "
                                            "numero di cellulare.");
        return EmployeeSaveRefusal{Kind::PhoneInUse, text};
    }

    // An empty password skips this check, whatever the confirmation holds; for a stored operator
    // the save then goes ahead, while a new one is refused just below.
    if (!facts.password.isEmpty() && facts.password != facts.confirmation)
        return EmployeeSaveRefusal{Kind::PasswordsDiffer, QStringLiteral("Le password non coincidono.")};
    if (!facts.stored && facts.password.isEmpty())
        return EmployeeSaveRefusal{Kind::PasswordRequired,
                                   QStringLiteral("La password è obbligatoria per i nuovi operatori.")};
    return std::nullopt;
}

// An empty list gives true. For a new operator a single known entry is enough to give false, while
// for operator 5 a list holding only operator 5 still gives true.
bool needsPhoneOwners(const QList<Employee>& knownEmployees, std::optional<int> employeeId) {
    return std::none_of(knownEmployees.cbegin(), knownEmployees.cend(),
                        [employeeId](const Employee& e) { return !employeeId || e.id != *employeeId; });
}

QString standingText(const QString& savedText, std::optional<RecordChange::Write> failedStep, const QString& why) {
    QString notDone;
    // An unknown step is treated as an update, and so ends in the general wording of the default
    // branch.
    switch (failedStep.value_or(RecordChange::Write::update)) {
    case RecordChange::Write::calendarLinks:
        notDone = QStringLiteral("i calendari non sono stati collegati");
        break;
    case RecordChange::Write::picture:
        notDone = QStringLiteral("l'immagine non è stata salvata");
        break;
    default:
        notDone = QStringLiteral("non tutte le modifiche sono state salvate");
        break;
    }
    return savedText + QStringLiteral(", ma ") + notDone + QStringLiteral(": ") + why;
}

} // namespace RegisterRules
