/*
 * Provokes seven kinds of failure in the core library and checks that each arrives as an
 * AppException with the expected printed form. The data function stores each provocation as a
 * callable next to the start of its text. The test function runs the callable against a fresh
 * temporary folder and inspects what it catches. A callable that throws nothing, or throws some
 * other standard exception, fails its row.
 */
#include "core/api/app_exception.h"
#include "core/api/general_exception.h"
#include "core/api/socket_exception.h"
#include "core/database/database_exception.h"
#include "core/database/database_helper.h"
#include "core/services/installation_settings.h"
#include "core/services/preferences_store.h"
#include "data/models/calendar.h"
#include "support/await_task.h"
#include "support/temp_store.h"

#include <QFile>
#include <QTest>

#include <functional>

// Every failure the core library raises is an AppException, so that one handler at a page's edge catches them all
// and shows their printed form.
class TestAppException : public QObject {
    Q_OBJECT
private slots:
    void everyFailureIsAnAppException_data();
    void everyFailureIsAnAppException();
};

using Failing = std::function<void(const TempStore&)>;
// Test data columns are stored and fetched by metatype, so the callable's type has to be declared
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Failing)

void TestAppException::everyFailureIsAnAppException_data() {
    QTest::addColumn<Failing>("fail");
    QTest::addColumn<QString>("printed");

    QTest::newRow("general") << Failing([](const TempStore&) { throw GeneralException("no answer"); })
                             << "Exception: no answer";
    QTest::newRow("socket") << Failing([](const TempStore&) { throw SocketException("Offline Mode"); })
                            << "SocketException: Offline Mode";
    // An array stands where the model expects an object. Only the prefix is given, as the test
    // compares with startsWith and the rest of the text may vary.
    QTest::newRow("record that does not decode")
        << Failing([](const TempStore&) { Calendar::fromJson(nlohmann::ordered_json::array()); })
        << "FormatException: ";
    QTest::newRow("cache database") << Failing([](const TempStore& dir) {
        DatabaseHelper helper(dir.filePath("cache.db"));
        // The query names a column the table lacks. Its failure surfaces only once the task is
        // awaited, so awaitTask has to stay.
        awaitTask(helper.query("VE01_VEHICLES", "NO_COLUMN = ?", {1}));
    }) << "DatabaseException: ";
    QTest::newRow("preference of another kind") << Failing([](const TempStore& dir) {
        PreferencesStore store(dir.filePath("prefs.json"));
        store.setString("api_timeout_seconds", "15");
        store.getInt("api_timeout_seconds");
    }) << "Preference api_timeout_seconds holds a ";
    QTest::newRow("preferences not writable") << Failing([](const TempStore& dir) {
        // A plain file takes the place of the parent folder, so no path below it can be created or
        // opened.
        QFile blocker(dir.filePath("blocked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferencesStore store(dir.filePath("blocked/prefs.json"));
        store.setInt("k", 1);
    }) << "Cannot write preferences ";
    QTest::newRow("installation setting missing") << Failing([](const TempStore&) {
        // The lookup answers every setting name with a null string, so a required setting cannot
        // be found.
        InstallationSettings::loadFrom(QString(), [](const QString&) { return QString(); });
    }) << "Missing installation setting(s) ";
}

void TestAppException::everyFailureIsAnAppException() {
    QFETCH(Failing, fail);
    QFETCH(QString, printed);
    TempStore dir;
    try {
        // This handler stands before the one for std::exception, which would otherwise take an
        // AppException too if it derives from it.
        fail(dir);
    } catch (const AppException& error) {
        QVERIFY2(error.toString().startsWith(printed), qPrintable(error.toString()));
        QCOMPARE(QString::fromUtf8(error.what()), error.toString());
        // std::current_exception() is non-null only while a handler is running, so this check has
        // to stay inside the catch block.
        QCOMPARE(AppException::describe(std::current_exception()), error.toString());
        return;
    } catch (const std::exception& error) {
        QFAIL(qPrintable(QStringLiteral("not an AppException: ") + QString::fromUtf8(error.what())));
    }
    QFAIL("nothing was raised");
}

QTEST_GUILESS_MAIN(TestAppException)
#include "tst_app_exception.moc"
