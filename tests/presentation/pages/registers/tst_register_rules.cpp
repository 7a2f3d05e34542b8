/*
 * Checks the save rules of the operator editor as plain functions, with no page and no service.
 * Table rows describe a situation in words, the test bodies turn those words into Employee records
 * and facts, and the answer is compared with the expected text, kind or flag. The order of the
 * rules is part of what is checked: last administrator, then phone number, then differing
 * passwords, then missing password.
 */
#include "presentation/pages/registers/register_rules.h"

#include <QTest>

using Refusal = RegisterRules::EmployeeSaveRefusal;

namespace {
// The defaults give an active, undeleted person without a number, so a call names only what
// matters to its case. Everyone shares company 1, so the company never tells two records apart.
Employee person(int id, bool admin, bool active = true, bool deleted = false, const QString& phone = {}) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    e.isAdmin = admin;
    e.isActive = active;
    e.isDeleted = deleted;
    e.mobilePhone = phone;
    return e;
}
// Kept apart from ids 2, 3 and 4 used for other people, so that a match on this id always means
// the edited operator.
const int kEdited = 7;
// The number appears as bare digits although the rows type it with blanks or a dash and the holder
// has it with brackets, so the text must carry the cleaned form.
const QString kPhoneTaken = QStringLiteral("Il numero di cellulare 3337654321 è già utilizzato dall'operatore "
                                           "\"Luca Bianchi\".\n\nNon è possibile avere due operatori con lo stesso "
                                           "numero di cellulare.");
const QString kLastAdmin = QStringLiteral("Non è possibile rimuovere l'ultimo amministratore.");
const QString kDiffer = QStringLiteral("Le password non coincidono.");
const QString kRequired = QStringLiteral("La password è obbligatoria per i nuovi operatori.");
} // namespace

// The operator editor's save rules on their own: which refusal comes first and in what words.
class TestRegisterRules : public QObject {
    Q_OBJECT

private slots:
    // An empty refusal means the save may go ahead. Rows that are not about the number use "320
    // 1", with no owner, so the phone rule stays silent in them.
    void employeeSaveRefusal_data() {
        QTest::addColumn<QString>("stored"); // "new", "operator" or "admin" (active)
        QTest::addColumn<bool>("adminSwitch");
        QTest::addColumn<bool>("activeSwitch");
        QTest::addColumn<QString>("otherAdmin"); // another administrator known to the editor
        QTest::addColumn<QString>("owner");      // whose is the number already: "", "other", "deleted", "self"
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("refusal");

        // Both switches stay on, so the only administrator remains one and nothing is refused.
        QTest::newRow("admin stays") << "admin" << true << true << "none"
                                     << ""
                                     << "320 1"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("admin switched off, none other") << "admin" << false << true << "none"
                                                        << ""
                                                        << "320 1"
                                                        << ""
                                                        << "" << kLastAdmin;
        // Inactive counts like removed: the administrator switch is still on, yet no active
        // administrator would be left.
        QTest::newRow("admin made inactive, none other") << "admin" << true << false << "none"
                                                         << ""
                                                         << "320 1"
                                                         << ""
                                                         << "" << kLastAdmin;
        QTest::newRow("another active admin") << "admin" << false << true << "active"
                                              << ""
                                              << "320 1"
                                              << ""
                                              << ""
                                              << "";
        // A second administrator helps only while active; this one is switched off, so the edited
        // one is still the last.
        QTest::newRow("the other admin inactive") << "admin" << false << true << "inactive"
                                                  << ""
                                                  << "320 1"
                                                  << ""
                                                  << "" << kLastAdmin;
        // The same for a deleted one, even though its active flag is still set.
        QTest::newRow("the other admin deleted") << "admin" << false << true << "deleted"
                                                 << ""
                                                 << "320 1"
                                                 << ""
                                                 << "" << kLastAdmin;
        // The stored record decides whether the rule applies. An operator who was no administrator
        // can have both switches off, even with no administrator among the known employees.
        QTest::newRow("an operator is no last admin") << "operator" << false << false << "none"
                                                      << ""
                                                      << "320 1"
                                                      << ""
                                                      << ""
                                                      << "";
        // Numbers are compared without their punctuation: "333-765 4321" typed here and "(333)
        // 765-4321" at the holder both come down to 3337654321.
        QTest::newRow("number of another, written otherwise") << "operator" << false << true << "none"
                                                              << "other"
                                                              << "333-765 4321"
                                                              << ""
                                                              << "" << kPhoneTaken;
        // A deleted operator no longer holds on to a number, so it can be given out again.
        QTest::newRow("number of a deleted operator") << "operator" << false << true << "none"
                                                      << "deleted"
                                                      << "333-765 4321"
                                                      << ""
                                                      << ""
                                                      << "";
        // The holder has id 7, the same as the edited operator, so keeping one's own number is no
        // clash.
        QTest::newRow("own number") << "operator" << false << true << "none"
                                    << "self"
                                    << "333-765 4321"
                                    << ""
                                    << ""
                                    << "";
        // Breaks three rules at once: no administrator left, number taken, "a" against "b". Only
        // the first of them is reported.
        QTest::newRow("last admin told before the number") << "admin" << false << true << "none"
                                                           << "other"
                                                           << "3337654321"
                                                           << "a"
                                                           << "b" << kLastAdmin;
        // The same clash of number and passwords for a plain operator, where the administrator
        // rule has nothing to say and the number comes first.
        QTest::newRow("number told before the passwords") << "operator" << false << true << "none"
                                                          << "other"
                                                          << "3337654321"
                                                          << "a"
                                                          << "b" << kPhoneTaken;
        QTest::newRow("passwords differ") << "operator" << false << true << "none"
                                          << ""
                                          << "320 1"
                                          << "abc"
                                          << "" << kDiffer;
        // Passwords are compared exactly; trimming the blank would let "abc" and "abc " pass as
        // equal.
        QTest::newRow("passwords differ by a blank") << "operator" << false << true << "none"
                                                     << ""
                                                     << "320 1"
                                                     << "abc"
                                                     << "abc " << kDiffer;
        // For an existing operator an empty password is accepted, and a confirmation without one
        // is ignored rather than reported as different.
        QTest::newRow("confirmation alone") << "operator" << false << true << "none"
                                            << ""
                                            << "320 1"
                                            << ""
                                            << "abc"
                                            << "";
        QTest::newRow("new without password") << "new" << false << true << "none"
                                              << ""
                                              << "320 1"
                                              << ""
                                              << "" << kRequired;
        // With an empty password the confirmation "x" does not count as a difference, so the
        // answer is that a password is required.
        QTest::newRow("new, confirmation alone") << "new" << false << true << "none"
                                                 << ""
                                                 << "320 1"
                                                 << ""
                                                 << "x" << kRequired;
        // Here a password is given, so the required rule is met and the difference is what gets
        // reported.
        QTest::newRow("new, passwords differ first") << "new" << false << true << "none"
                                                     << ""
                                                     << "320 1"
                                                     << "x"
                                                     << "y" << kDiffer;
        QTest::newRow("new with password") << "new" << true << true << "none"
                                           << ""
                                           << "320 1"
                                           << "x1"
                                           << "x1"
                                           << "";
        // A new operator has no id that could match the holder, so the number counts as somebody
        // else's. The passwords agree, which leaves the number as the only ground for refusal.
        QTest::newRow("new takes another's number") << "new" << false << true << "none"
                                                    << "other"
                                                    << "333 7654321"
                                                    << "x1"
                                                    << "x1" << kPhoneTaken;
    }
    // Builds the facts from one row's words. Text and kind are both checked, so a right message
    // with a wrong kind still fails.
    void employeeSaveRefusal() {
        QFETCH(QString, stored);
        QFETCH(bool, adminSwitch);
        QFETCH(bool, activeSwitch);
        QFETCH(QString, otherAdmin);
        QFETCH(QString, owner);
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, refusal);

        RegisterRules::EmployeeSaveFacts facts;
        // For "new" both the stored record and the id stay unset, which is how the rules are told
        // that nobody is being edited.
        if (stored != "new") {
            facts.stored = person(kEdited, stored == "admin");
            facts.employeeId = kEdited;
        }
        facts.adminSwitch = adminSwitch;
        facts.activeSwitch = activeSwitch;
        // Record 3 is never an administrator, so without otherAdmin the only one who can be is the
        // edited operator. For "new" record 7 is listed too, but as a plain operator.
        facts.knownEmployees = {person(kEdited, stored == "admin"), person(3, false)};
        if (otherAdmin != "none")
            facts.knownEmployees.append(person(4, true, otherAdmin != "inactive", otherAdmin == "deleted"));
        // The holder is passed in phoneOwners alone. Ids 2 and 7 separate somebody else from the
        // edited operator, while "deleted" is also id 2 and differs from "other" only in its flag.
        if (!owner.isEmpty()) {
            Employee holder = person(owner == "self" ? kEdited : 2, false, true, owner == "deleted", "(333) 765-4321");
            holder.name = QStringLiteral("Luca");
            holder.surname = QStringLiteral("Bianchi");
            facts.phoneOwners = {holder};
        }
        facts.phone = phone;
        facts.password = password;
        facts.confirmation = confirmation;

        const std::optional<Refusal> answer = RegisterRules::employeeSaveRefusal(facts);
        // No answer is turned into an empty string, so allowed rows and refused rows go through
        // the same comparison.
        QCOMPARE(answer ? answer->text : QString(), refusal);
        if (!answer)
            return;
        // The expected kind follows from the expected text, so the table needs no extra column.
        // The last branch stands for kRequired, the one non-empty text left; a new message in the
        // table needs its own branch here.
        const Refusal::Kind kind = refusal == kLastAdmin    ? Refusal::Kind::LastAdmin
                                   : refusal == kPhoneTaken ? Refusal::Kind::PhoneInUse
                                   : refusal == kDiffer     ? Refusal::Kind::PasswordsDiffer
                                                            : Refusal::Kind::PasswordRequired;
        QCOMPARE(answer->kind, kind);
    }

    // The editor knows only the operator it edits (one's own data) or none: the numbers are read afresh.
    void needsPhoneOwners_data() {
        QTest::addColumn<QList<int>>("known");
        QTest::addColumn<std::optional<int>>("edited");
        QTest::addColumn<bool>("reads");
        QTest::newRow("new, none known") << QList<int>{} << std::optional<int>() << true;
        // One known person besides the edited one is enough to skip the reading. Nobody is being
        // edited here, so id 2 already counts.
        QTest::newRow("new, some known") << QList<int>{2} << std::optional<int>() << false;
        // The list holds just the edited operator, 7, which says nothing about other people's
        // numbers, so they must be read.
        QTest::newRow("own data") << QList<int>{kEdited} << std::optional<int>(kEdited) << true;
        // With 7 set aside, 2 is still there, so the list is taken as known and no reading is
        // needed.
        QTest::newRow("from the list") << QList<int>{kEdited, 2} << std::optional<int>(kEdited) << false;
    }
    void needsPhoneOwners() {
        QFETCH(QList<int>, known);
        QFETCH(std::optional<int>, edited);
        QFETCH(bool, reads);
        // The records differ in nothing but their ids, so the answer can depend only on who is
        // known and not on flags or numbers.
        QList<Employee> employees;
        for (int id : known)
            employees.append(person(id, false));
        QCOMPARE(RegisterRules::needsPhoneOwners(employees, edited), reads);
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestRegisterRules)
#include "tst_register_rules.moc"
