#include "data_store.h"
#include "demo_credentials.h"
#include "password_vault.h"
#include "support/http_probe.h"
#include "support/test_data_service.h"

#include <QTest>

#include <memory>

using nlohmann::ordered_json;

namespace {

const QString kApi = QStringLiteral("/api-new/v1/");
// Belongs to operators 1 and 2, who have different passwords, so a login by this number has to
// pick the right one of two rows.
const QString kPhone = QStringLiteral("3331112222");

struct World {
    TestDataService service;
    QStringList scrambled; // every password as it travelled

    // Operators 1 and 2 share a number, 3 has no password at all and 4 has an empty one: the cases
    // that the login rows below tell apart.
    World() {
        const auto employee = [&](int id, const char* phone, std::optional<QString> password) {
            ordered_json row = {{"EM01_ID", id},           {"EM01_ID_CM01", 1}, {"EM01_MOBILE_PHONE", phone},
                                {"EM01_ISACTIVE", 1},      {"EM01_ISADMIN", 0}, {"EM01_ISDELETED", 0},
                                {"EM01_NAME", "Operatore"}};
            // Asks whether a password was given, not whether it is empty: nullopt leaves the
            // column out of the row, while an empty string is scrambled and sent.
            if (password) {
                // Scrambled with the service's own key, the same way login() does it, so that the
                // seeded and the typed password can match.
                const QString sent = DemoCredentials::scramble(*password, service.scramblerKey());
                scrambled << sent;
                row["EM01_PASSWORD"] = sent.toStdString();
            }
            return row;
        };
        service.service().seed(
            {{"CM01", {{{"CM01_ID", 1}, {"CM01_ISDELETED", 0}}}},
             {"EM01",
              {employee(1, "3331112222", QStringLiteral("segreto")), employee(2, "3331112222", QStringLiteral("altro")),
               employee(3, "3330000003", std::nullopt), employee(4, "3330000004", QString())}}});
    }

    // Percent-encoded after scrambling, so that a character such as & or + in the scrambled text
    // cannot split or alter the query.
    QString login(const QString& password) const {
        return QString::fromLatin1(
            QUrl::toPercentEncoding(DemoCredentials::scramble(password, service.scramblerKey())));
    }
};

// Shared by the test functions and ended with the test case: a function's static would end after the application,
// too late for its store to close.
std::unique_ptr<World>& worldHeld() {
    static std::unique_ptr<World> held;
    return held;
}

// Built on the first call, which comes from a data function and so while the application is
// already running. A call after cleanupTestCase() would build a second World.
World& world() {
    if (!worldHeld())
        worldHeld() = std::make_unique<World>();
    return *worldHeld();
}

// Goes by the column names, so a view that passes a password column on counts as much as the table
// itself.
bool holdsPasswords(const ResourceInfo& resource) {
    for (const ColumnInfo& column : resource.columns)
        if (PasswordVault::isPasswordColumn(column.name))
            return true;
    return false;
}

} // namespace

// What a client can learn of stored passwords through the query syntax: nothing, on every resource and view.
class TestPasswordMaterial : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once after the last test function, while the application still exists, as
    // the store's closing needs.
    void cleanupTestCase() { worldHeld().reset(); }
    void requests_data();
    void requests();
    void loginCostsTheSameForUnknownNumbers_data();
    void loginCostsTheSameForUnknownNumbers();
};

void TestPasswordMaterial::requests_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("rows"); // -1: not checked

    World& w = world();
    DataStore& store = w.service.service().store();
    const QString segreto = w.login(QStringLiteral("segreto"));

    // Every resource and view answers without password material, plain, ordered on every column it may be ordered
    // on, and filtered.
    for (const QString& name : store.resourceNames()) {
        // The name comes from the store's own list, so the pointer can be followed without a
        // check.
        const ResourceInfo& resource = *store.resource(name);
        // Password columns are left out because ordering on them is refused; the rows further down
        // prove that separately.
        QStringList order;
        for (const ColumnInfo& column : resource.columns)
            if (!PasswordVault::isPasswordColumn(column.name))
                order << column.name + QStringLiteral("%20DESC");
        // Needs a resource with at least one column.
        const QString first = resource.columns.first().name;
        const QByteArray tag = name.toLatin1();
        QTest::newRow(tag + ", plain") << name << 200 << -1;
        QTest::newRow(tag + ", ordered") << name + QStringLiteral("?order_by=") + order.join(u',') << 200 << -1;
        QTest::newRow(tag + ", filtered")
            << name + QStringLiteral("?") + first + QStringLiteral("_in=1,2&limit=5") << 200 << -1;
        if (resource.has(QString::fromLatin1(PasswordVault::phoneColumn)))
            QTest::newRow(tag + ", by number") << name + QStringLiteral("?EM01_MOBILE_PHONE=") + kPhone << 200 << -1;
        // Only the two seeded tables have a row with id 1, so every other table answers 404. Views
        // get no such row.
        if (!resource.isView)
            QTest::newRow(tag + ", by id") << name + QStringLiteral("/1")
                                           << (name == u"EM01_EMPLOYEES" || name == u"CM01_COMPANY" ? 200 : 404) << -1;
        if (!holdsPasswords(resource))
            continue;

        // Nothing compares, ranges or orders on a stored hash.
        const QString withPhone = name + QStringLiteral("?EM01_MOBILE_PHONE=") + kPhone + u'&';
        // The number is given in these rows, so a 400 comes from what is done with the password
        // and not from a missing number.
        QTest::newRow(tag + ", between") << withPhone + QStringLiteral("EM01_PASSWORD_between=a,z") << 400 << -1;
        QTest::newRow(tag + ", greater than") << withPhone + QStringLiteral("EM01_PASSWORD_gt=a") << 400 << -1;
        // Carries the right password on purpose: the operator is refused whatever its value.
        QTest::newRow(tag + ", in") << withPhone + QStringLiteral("EM01_PASSWORD_in=") + segreto << 400 << -1;
        QTest::newRow(tag + ", like") << withPhone + QStringLiteral("EM01_PASSWORD_like=pbkdf2%25") << 400 << -1;
        QTest::newRow(tag + ", ordered on it")
            << withPhone + QStringLiteral("order_by=EM01_PASSWORD%20ASC") << 400 << -1;
        // The password is second in the list, so a check of the first ordering column alone would
        // miss it.
        QTest::newRow(tag + ", ordered on it after another")
            << name + QStringLiteral("?order_by=EM01_ID%20ASC,%20EM01_PASSWORD%20DESC") << 400 << -1;
        // Apart from its order this is a login that would succeed, so the order alone must turn it
        // into a 400.
        QTest::newRow(tag + ", login with an order on it")
            << withPhone + QStringLiteral("EM01_PASSWORD=") + segreto + QStringLiteral("&order_by=EM01_PASSWORD") << 400
            << -1;
        QTest::newRow(tag + ", login with a range on it")
            << withPhone + QStringLiteral("EM01_PASSWORD=") + segreto + QStringLiteral("&EM01_PASSWORD_gt=a") << 400
            << -1;
        // A password is compared only together with one exact number: none, an empty one or a list
        // of them is refused, as this row and the next two show.
        QTest::newRow(tag + ", password without a number")
            << name + QStringLiteral("?EM01_PASSWORD=") + segreto << 400 << -1;
        QTest::newRow(tag + ", password with an empty number")
            << name + QStringLiteral("?EM01_MOBILE_PHONE=&EM01_PASSWORD=") + segreto << 400 << -1;
        QTest::newRow(tag + ", password with a range of numbers")
            << name + QStringLiteral("?EM01_MOBILE_PHONE_in=3331112222,3330000003&EM01_PASSWORD=") + segreto << 400
            << -1;
        QTest::newRow(tag + ", password given twice")
            << withPhone + QStringLiteral("EM01_PASSWORD=") + segreto + QStringLiteral("&EM01_PASSWORD=x") << 400 << -1;
    }

    // The login itself: one number's rows, verified one by one.
    const QString login = QStringLiteral("VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=");
    // Two operators have this number and only the first has this password, hence one row. The next
    // row finds the second operator with the other password.
    QTest::newRow("login") << login + kPhone + QStringLiteral("&EM01_PASSWORD=") + segreto << 200 << 1;
    QTest::newRow("login, other password of the number")
        << login + kPhone + QStringLiteral("&EM01_PASSWORD=") + w.login(QStringLiteral("altro")) << 200 << 1;
    // A failed login is an empty list with status 200, not an error.
    QTest::newRow("login, wrong password") << login + kPhone + QStringLiteral("&EM01_PASSWORD=x") << 200 << 0;
    QTest::newRow("login, empty password") << login + kPhone + QStringLiteral("&EM01_PASSWORD=") << 200 << 0;
    // Operator 3 has no password, and an empty one typed in must not match that absence. The next
    // row asks the same of operator 4, who was seeded with an empty password.
    QTest::newRow("login, no stored password") << login + QStringLiteral("3330000003&EM01_PASSWORD=") << 200 << 0;
    QTest::newRow("login, empty password stored as none")
        << login + QStringLiteral("3330000004&EM01_PASSWORD=") << 200 << 0;
    // The same conditions succeed on the login view; on the table they are refused.
    QTest::newRow("login of the operators' table")
        << QStringLiteral("EM01_EMPLOYEES?EM01_MOBILE_PHONE=") + kPhone + QStringLiteral("&EM01_PASSWORD=") + segreto
        << 400 << -1;
}

void TestPasswordMaterial::requests() {
    QFETCH(QString, request);
    QFETCH(int, status);
    QFETCH(int, rows);
    World& w = world();
    // A copy of the operators taken before the request, used both for the stored texts to look for
    // and for the comparison at the end.
    const ordered_json before = w.service.rows(QStringLiteral("EM01_EMPLOYEES"));
    HttpProbe http(w.service.baseUrl(), w.service.accessKey());

    const auto answer = http.get(kApi + request);
    QVERIFY2(answer.status == status, answer.body.constData());
    // The closing quote makes this match a JSON key that ends in _PASSWORD, while an error text
    // may still mention the column's name.
    QVERIFY2(!answer.body.contains("_PASSWORD\""), answer.body.constData());
    QVERIFY2(!answer.body.contains("pbkdf2"), answer.body.constData());
    // is_string() passes over operators whose stored password is null. The rows are const, so the
    // key itself must be present in each of them.
    for (const ordered_json& row : before)
        if (row["EM01_PASSWORD"].is_string())
            QVERIFY(!answer.body.contains(QByteArray::fromStdString(row["EM01_PASSWORD"].get<std::string>())));
    // An empty text is contained in every answer, so it has to be skipped or the check would fail
    // for nothing.
    for (const QString& sent : std::as_const(w.scrambled))
        QVERIFY(sent.isEmpty() || !answer.body.contains(sent.toLatin1()));
    // The answer is read as JSON only where a count is given; the other rows may well hold an
    // error.
    if (rows >= 0)
        QCOMPARE(answer.json().size(), size_t(rows));
    // Reading, a login included, must leave the stored hashes as they were.
    QCOMPARE(w.service.rows(QStringLiteral("EM01_EMPLOYEES")), before);
}

// An unknown number is answered only after a verification of the same rounds as a known one's, so the time of the
// answer does not tell who is registered.
void TestPasswordMaterial::loginCostsTheSameForUnknownNumbers_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("standIns"); // verifications against the made-up hash
    // No row has this number, so one verification runs against the made-up hash. Qt Test turns the
    // plain literals into QString, as the columns require.
    QTest::newRow("unknown number") << "3339999999"
                                    << "segreto" << 0 << 1;
    QTest::newRow("known number, right password") << kPhone << "segreto" << 1 << 0;
    QTest::newRow("known number, wrong password") << kPhone << "sbagliata" << 0 << 0;
    QTest::newRow("known number without a password") << "3330000003"
                                                     << "segreto" << 0 << 1;
}

void TestPasswordMaterial::loginCostsTheSameForUnknownNumbers() {
    QFETCH(QString, phone);
    QFETCH(QString, password);
    QFETCH(int, rows);
    QFETCH(int, standIns);
    World& w = world();
    HttpProbe http(w.service.baseUrl(), w.service.accessKey());
    // The counter lives in this process, where the service runs as well, and keeps growing from
    // row to row; only the difference belongs to this request.
    const int before = PasswordVault::standInVerifications();
    const auto answer = http.get(kApi + QStringLiteral("VIEW_LOGIN_DETAILS?EM01_MOBILE_PHONE=") + phone +
                                 QStringLiteral("&EM01_PASSWORD=") + w.login(password));
    QVERIFY2(answer.status == 200, answer.body.constData());
    QCOMPARE(answer.json().size(), size_t(rows));
    QCOMPARE(PasswordVault::standInVerifications() - before, standIns);
}

QTEST_GUILESS_MAIN(TestPasswordMaterial)
#include "tst_password_material.moc"
