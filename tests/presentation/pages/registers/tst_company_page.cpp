/*
 * Runs the company page in a PageTestContext and checks what the page shows, which notices it
 * gives, and what the service holds or was asked. A test seeds the service, opens the page, waits
 * for its loading to end, acts on the widgets and then waits for the result, since answers arrive
 * later. The picture backend is shared by the whole process and is reset after each test. The
 * login tests use a page subclass that swaps in a drive service tied to a fake browser and a fake
 * drive server.
 */
#include "core/services/google_drive_service.h"
#include "picture_files.h"
#include "presentation/app/image_picker.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "register_fixture.h"
#include "support/drive_login_browser.h"
#include "support/fake_drive_server.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace RegisterFixture;

namespace {
// A company page whose drive connection logs in to the fake drive; its browser follows every redirect, or
// never comes back (the login then ends by its time-out, or when the user gives it up).
class DriveCompanyPage : public CompanyPage {
public:
    // CompanyPage is constructed before browser, so its constructor cannot reach the override
    // below; the drive service has to be asked for later, once these members exist.
    DriveCompanyPage(AppContext& context, Employee user, FakeDriveServer& drive, bool browserReturns,
                     std::chrono::milliseconds notReturningTimeout = std::chrono::milliseconds(400))
        : CompanyPage(context, std::move(user)), browser(drive, browserReturns), _browserReturns(browserReturns),
          _notReturningTimeout(notReturningTimeout) {}
    DriveLoginBrowser browser;

protected:
    // A returning browser gets 5 seconds; one that stays away gets the time given to the
    // constructor, so a test can choose whether the time-out or the user ends the login.
    std::unique_ptr<GoogleDriveService> makeDriveService() override {
        return browser.driveService(_browserReturns ? std::chrono::milliseconds(5000) : _notReturningTimeout);
    }

private:
    bool _browserReturns;
    std::chrono::milliseconds _notReturningTimeout;
};

// An absent key, a null and a number all give an empty text, so a comparison with QString() cannot
// tell them from a stored empty text. The key is looked up first because operator[] on a const
// Json requires it to exist.
QString text(const Json& row, const char* key) {
    return row.contains(key) && row[key].is_string() ? QString::fromStdString(row[key].get<std::string>()) : QString();
}
} // namespace

// The company page: what a save sends, which drive control shows, and what a non-administrator may do.
class TestCompanyPage : public QObject {
    Q_OBJECT

    static CompanyPage* open(PageTestContext& t, bool admin, int width = 1000) {
        t.window->resize(width, 800);
        auto* page = new CompanyPage(*t.context, user(admin, admin ? 1 : 2));
        t.show(page);
        waitUntil([page] { return !page->isLoading(); }, 30000);
        return page;
    }

    static Json seedWith(Json company) {
        Json s = baseSeed();
        s["CM01"] = Json::array({company});
        return s;
    }

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one.
    // Without it the next test would find a backend that returns the path of a picture from an
    // earlier context.
    void cleanup() { ImagePicker::setBackend({}); }

    // The picture is uploaded and the record read again, then deleted after the question.
    void photoChangeAndRemoval() {
        PageTestContext t(baseSeed());
        const QString picked = TestPictures::put(t.service, "picked", 99, Qt::red, "P");
        auto* page = open(t, true);
        QVERIFY(!page->deletePhotoButton()->isEnabled());
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        QTest::mouseClick(page->changePhotoButton(), Qt::LeftButton);
        // The extension is part of the condition because an idle page alone does not prove that
        // the record was read again.
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving() && page->company()->imageExtension == QString("jpg"), 30000);
        QVERIFY(QFileInfo::exists(t.service.dataDir() + "/images/companies/1.jpg"));
        QVERIFY(page->imageUrl().contains("companies/1.jpg?v="));
        QVERIFY(page->deletePhotoButton()->isEnabled());

        QTest::mouseClick(page->deletePhotoButton(), Qt::LeftButton);
        auto* confirm = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving() && page->company()->imageExtension.value_or(QString()).isEmpty(),
                                 30000);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/companies/1.jpg"));
        QVERIFY(page->imageUrl().isEmpty());
    }

    // A picked file that is no picture, damaged or too costly to decode is refused in the app's words before anything
    // is sent; a refusal of the service is told in words too, never as its raw answer. Nothing is stored either way.
    void refusedPicturesStoreNothing_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("serviceStatus"); // 0: the service is not asked
        QTest::addColumn<QString>("words");
        QTest::newRow("JPEG cut to its first third")
            << "cut jpeg" << 0 << "L'immagine scelta è danneggiata o non si può leggere.";
        QTest::newRow("text named .jpg") << "text" << 0 << "Il file scelto non è un'immagine.";
        // Decoded at 4 bytes a pixel this would take 20000 x 20000 x 4 = 1.6 billion bytes, while
        // the file itself is tiny.
        QTest::newRow("header of 20000 x 20000")
            << "bomb" << 0 << "L'immagine ha troppi pixel (20000 × 20000): scegline una più piccola.";
        // From here on the picture is good and the refusal comes from the service, so one upload
        // request is expected.
        QTest::newRow("service: too large")
            << "fine" << 413 << "I dati inviati sono troppo grandi per il servizio dati.";
        QTest::newRow("service: refused") << "fine" << 400 << "Il servizio dati ha rifiutato i dati inviati.";
    }
    void refusedPicturesStoreNothing() {
        QFETCH(QString, file);
        QFETCH(int, serviceStatus);
        QFETCH(QString, words);
        PageTestContext t(baseSeed());
        QString picked;
        if (file == "cut jpeg" || file == "text") {
            picked = PictureFiles::writeRefused(file, t.dir.path());
            QVERIFY(!picked.isEmpty());
        } else if (file == "bomb") {
            picked = t.dir.filePath("foto.png");
            QVERIFY(PictureFiles::bombPng(picked, 20000, 20000));
        } else {
            picked = t.dir.filePath("foto.png");
            QVERIFY(PictureFiles::picture(picked, 300, 200, "PNG"));
            // The fault is keyed to IMAGES, so the page can still read its company while it opens.
            t.service.faults().failWith(QStringLiteral("IMAGES"), serviceStatus);
        }
        auto* page = open(t, true);
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        // Reset after opening, so that the counts below hold just what the picture change sends.
        // The fault set above has to stay in force.
        t.service.faults().resetCounts();
        QTest::mouseClick(page->changePhotoButton(), Qt::LeftButton);
        // The notice is awaited first: right after the click the page might not be saving yet, and
        // the second wait alone could end too early.
        QTRY_VERIFY_WITH_TIMEOUT(!t.notices().historyTexts().isEmpty(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isSaving(), 30000);
        QCOMPARE(t.notices().historyTexts(), QStringList{"Errore durante la modifica dell'immagine: " + words});
        QCOMPARE(t.service.requestCount("IMAGES"), serviceStatus ? 1 : 0);
        QCOMPARE(t.service.requestCount("CM01_COMPANY"), 0);
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/companies/1.jpg"));
        QCOMPARE(text(t.service.rows("CM01_COMPANY")[0], "CM01_IMG_EXT"), QString());
        QVERIFY(page->imageUrl().isEmpty());
    }

    void saveReplacesTheFieldsAndKeepsTheDrive() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        QVERIFY(!page->isLoading());
        // labels and columns below are parallel: entry i of one belongs to entry i of the other,
        // and index 2 (CAP, CM01_ZIPCODE) is the field that is emptied.
        const QStringList labels = {"Ragione Sociale", "Indirizzo",      "CAP",         "Città",    "Provincia",
                                    "Nazione",         "Codice Fiscale", "Partita IVA", "Telefono", "Cellulare",
                                    "Email",           "Email PEC",      "Codice SDI"};
        // Each filled field gets its own text, such as "v3 " for Città, so two swapped columns
        // would show. The trailing blank proves that nothing is trimmed.
        for (int i = 0; i < labels.size(); ++i)
            setText(page->field(labels[i])->lineEdit(), i == 2 ? QString() : QStringLiteral("v%1 ").arg(i));
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(t.notices().historyTexts().contains("Dati azienda salvati con successo!"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 30000);
        const Json row = t.service.rows("CM01_COMPANY")[0];
        const QStringList columns = {"CM01_COMPANY_NAME", "CM01_ADDRESS", "CM01_ZIPCODE", "CM01_CITY",
                                     "CM01_PROVINCE",     "CM01_COUNTRY", "CM01_TAXCODE", "CM01_VAT",
                                     "CM01_PHONE1",       "CM01_MOBILE1", "CM01_EMAIL1",  "CM01_EMAIL_PEC",
                                     "CM01_SDI"};
        // get<std::string>() throws on a null, so the emptied field must be stored as an empty
        // text.
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(QString::fromStdString(row[columns[i].toStdString()].get<std::string>()),
                     i == 2 ? QString() : QStringLiteral("v%1 ").arg(i)); // untrimmed, emptied saved as empty
        // The drive columns are not among the fields typed above, yet they must still hold what
        // companyRow() seeded: a save that lost the token would leave the company with "Collega
        // Drive" in place of its documents.
        QCOMPARE(row["CM01_GOOGLEDRIVE_ID"].get<std::string>(), std::string("folder-1"));
        QCOMPARE(row["CM01_GOOGLEDRIVE_TOKEN"].get<std::string>(), std::string("refresh-token-1"));
        QCOMPARE(row["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 1);
        QCOMPARE(row["CM01_STORAGE_SERVICE"].get<int>(), 1);
    }

    void requiredNameAndOffline() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        setText(page->field("Ragione Sociale")->lineEdit(), "");
        const int before = t.service.requestCount();
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        // Compared without a wait: the field error is set within the click itself, with no
        // question to the service.
        QCOMPARE(page->field("Ragione Sociale")->errorText(), std::optional<QString>("Questo campo è obbligatorio"));
        t.connectivity.service().setLogicalOffline(true);
        // The name is still empty here, and the offline notice comes all the same. It is the
        // single entry in the history, so the missing name was reported at its field and not as a
        // notice. The leading blanks are part of the text.
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        QCOMPARE(t.notices().historyTexts(), QStringList{"     Sei offline. Impossibile salvare i dati."});
        QCOMPARE(t.service.requestCount(), before);
    }

    void driveControls_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("token");
        // The label of the one control that must show; empty means that neither does. Storage 0
        // hides both even with the flag and token set, and with storage 1 "Documenti" needs flag
        // and token together.
        QTest::addColumn<QString>("shown");
        QTest::newRow("no storage") << 0 << 1 << "tok"
                                    << "";
        QTest::newRow("connected") << 1 << 1 << "tok"
                                   << "Documenti";
        QTest::newRow("flag off") << 1 << 0 << "tok"
                                  << "Collega Drive";
        QTest::newRow("no token") << 1 << 1 << ""
                                  << "Collega Drive";
        QTest::newRow("neither") << 1 << 0 << ""
                                 << "Collega Drive";
    }
    void driveControls() {
        QFETCH(int, storage);
        QFETCH(int, active);
        QFETCH(QString, token);
        QFETCH(QString, shown);
        Json company = companyRow(storage);
        company["CM01_GOOGLEDRIVE_ACTIVE"] = active;
        company["CM01_GOOGLEDRIVE_TOKEN"] = token.toStdString();
        PageTestContext t(seedWith(company));
        auto* page = open(t, true);
        QCOMPARE(page->documentsButton()->isVisibleTo(page), shown == "Documenti");
        QCOMPARE(page->connectDriveButton()->isVisibleTo(page), shown == "Collega Drive");
    }

    // "Collega Drive" logs in through the browser, then stores the root folder and the refresh token with one update;
    // a login that does not connect (here: the browser never comes back, and the login ends by its time-out or by
    // the user's "Annulla" beside the busy ring) stores nothing and says why.
    void connectDrive_data() {
        QTest::addColumn<bool>("browserReturns");
        QTest::addColumn<bool>("companyUpdateFails");
        QTest::addColumn<bool>("cancel");
        // Read just for logins that do not connect; the rows with a returning browser leave it
        // empty because they end in a dialog.
        QTest::addColumn<QString>("notice");
        QTest::newRow("connected") << true << false << false << "";
        QTest::newRow("login does not connect")
            << false << false << false << "Accesso a Google Drive non completato: il browser non ha risposto in tempo.";
        QTest::newRow("login given up") << false << false << true << "Accesso a Google Drive annullato.";
        QTest::newRow("update refused") << true << true << false << "";
    }
    void connectDrive() {
        QFETCH(bool, browserReturns);
        QFETCH(bool, companyUpdateFails);
        QFETCH(bool, cancel);
        QFETCH(QString, notice);
        Json company = companyRow(1);
        company["CM01_GOOGLEDRIVE_ACTIVE"] = 0;
        company["CM01_GOOGLEDRIVE_TOKEN"] = "";
        company["CM01_GOOGLEDRIVE_ID"] = "";
        PageTestContext t(seedWith(company));
        FakeDriveServer drive;
        t.window->resize(1000, 800);
        // One hour for the row that cancels, so the time-out cannot end the login before the click
        // does; 400 ms for the others, used when the browser stays away.
        auto* page = new DriveCompanyPage(*t.context, user(true), drive, browserReturns,
                                          cancel ? std::chrono::milliseconds(3600000) : std::chrono::milliseconds(400));
        t.show(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isLoading(), 30000);
        // Set after loading and for PUT alone, so reads go on working and just the storing of the
        // login's result fails.
        if (companyUpdateFails)
            t.service.faults().failWith("PUT", "CM01_COMPANY", 500);
        QVERIFY(page->connectDriveButton()->isVisibleTo(page));
        QTest::mouseClick(page->connectDriveButton(), Qt::LeftButton);
        // Checked with no wait in between: the page must already be busy when the click returns,
        // and the hidden connect button keeps a second click from starting another login.
        QVERIFY(page->driveBusy()->isVisibleTo(page));
        QVERIFY(page->cancelDriveButton()->isVisibleTo(page));
        QVERIFY(!page->connectDriveButton()->isVisibleTo(page));
        QCOMPARE(page->browser.opened, 1);
        if (cancel)
            QTest::mouseClick(page->cancelDriveButton(), Qt::LeftButton);

        const auto row = [&] { return t.service.rows("CM01_COMPANY")[0]; };
        if (!browserReturns) {
            QTRY_VERIFY_WITH_TIMEOUT(page->connectDriveButton()->isVisibleTo(page), 30000);
            QVERIFY(!page->driveBusy()->isVisibleTo(page));
            QVERIFY(!page->cancelDriveButton()->isVisibleTo(page));
            QCOMPARE(text(row(), "CM01_GOOGLEDRIVE_ID"), QString());
            QCOMPARE(text(row(), "CM01_GOOGLEDRIVE_TOKEN"), QString());
            // Once no task runs, no dialog can still be on its way from one, so looking without a
            // wait gives a sure answer.
            QTRY_COMPARE_WITH_TIMEOUT(page->runningTasks(), 0, 30000);
            QVERIFY(!waitForDialog<NeumorphicConfirmAlert>(0));
            QCOMPARE(t.notices().historyTexts(), QStringList{notice});
            return;
        }
        auto* alert = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(alert);
        if (companyUpdateFails) {
            QVERIFY(page->connectDriveButton()->isVisibleTo(page));
            // The login itself went through, yet its token is not stored: the failed update leaves
            // the row as seeded.
            QCOMPARE(text(row(), "CM01_GOOGLEDRIVE_TOKEN"), QString());
            QCOMPARE(row()["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 0);
            bool mentionsFailure = false;
            for (QLabel* label : alert->findChildren<QLabel*>())
                mentionsFailure |= label->text().startsWith("Non è stato possibile collegare Google Drive: ");
            QVERIFY(mentionsFailure);
            return;
        }
        const QString folder = text(row(), "CM01_GOOGLEDRIVE_ID");
        // An unknown folder id falls back to an empty File, so the name comparison fails and no
        // empty optional is read.
        QCOMPARE(drive.file(folder).value_or(FakeDriveServer::File{}).name, QString("Flottaxis App"));
        QVERIFY(drive.refreshTokens().contains(text(row(), "CM01_GOOGLEDRIVE_TOKEN")));
        QCOMPARE(row()["CM01_GOOGLEDRIVE_ACTIVE"].get<int>(), 1);
        QCOMPARE(page->driveFolderText(), folder);
        QVERIFY(page->documentsButton()->isVisibleTo(page));
        QVERIFY(!page->driveBusy()->isVisibleTo(page));
        bool told = false;
        for (QLabel* label : alert->findChildren<QLabel*>())
            told |= label->text().contains("\"Flottaxis App\" è stata creata e configurata correttamente");
        QVERIFY(told);
        // "Documenti" now opens the company's sheet, whose drive service holds the new token.
        QTest::mouseClick(alert->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(alert->isClosed(), 30000);
        QTest::mouseClick(page->documentsButton(), Qt::LeftButton);
        auto* sheet = waitForDialog<DocumentsBottomSheet>();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QString("Documenti Azienda"));
        QCOMPARE(sheet->driveService().refreshToken, std::optional<QString>(text(row(), "CM01_GOOGLEDRIVE_TOKEN")));
    }

    void operatorReadsOnlyButLinksAct() {
        PageTestContext t(baseSeed());
        auto* page = open(t, false);
        QVERIFY(page->field("Ragione Sociale")->lineEdit()->isReadOnly());
        QVERIFY(!page->photoButtons());
        QVERIFY(!page->saveBar()->isVisibleTo(page));
        // The signals are emitted directly, in place of a press on the suffix button; read-only
        // fields must still answer them.
        emit page->field("Telefono")->suffixPressed();
        emit page->field("Email")->suffixPressed();
        emit page->field("Indirizzo")->suffixPressed();
        QCOMPARE(t.urlOpener.opened.size(), 3);
        QCOMPARE(t.urlOpener.opened[0].toString(), QStringLiteral("tel:02 123456"));
        QCOMPARE(t.urlOpener.opened[1].toString(), QStringLiteral("mailto:info@rossi.it"));
        // Address, postcode and town are joined as "Via Roma 1, 20100 Milano" and encoded: %20 for
        // a blank, %2C for the comma.
        QVERIFY(
            t.urlOpener.opened[2].toString(QUrl::FullyEncoded).endsWith("query=Via%20Roma%201%2C%2020100%20Milano"));
        QCOMPARE(page->infoValue(0)->text(), QStringLiteral("1"));
    }

    void f5ReadsTheRecordAgain() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        // Changed behind the page's back, so the new town can reach the field through a new read
        // alone.
        t.service.exec("UPDATE CM01_COMPANY SET CM01_CITY = 'Torino' WHERE CM01_ID = 1");
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(page->field("Città")->text(), QStringLiteral("Torino"), 30000);
    }

    void twoColumnsFrom720() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true, 720);
        // 720 is the first wide width and 719 the last narrow one; the second step also shows that
        // an open page changes its layout when resized.
        QVERIFY(page->isWideLayout());
        t.window->resize(719, 800);
        QTRY_VERIFY_WITH_TIMEOUT(!page->isWideLayout(), 30000);
    }
};

QTEST_MAIN(TestCompanyPage)
#include "tst_company_page.moc"
