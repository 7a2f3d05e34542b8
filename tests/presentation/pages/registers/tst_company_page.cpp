#include "presentation/app/image_picker.h"
#include "presentation/pages/registers/company_page.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "register_fixture.h"
#include "support/test_pictures.h"

#include <QFileInfo>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace RegisterFixture;

// The company page: what a save sends, which drive control shows, and what a non-administrator may do.
class TestCompanyPage : public QObject {
    Q_OBJECT

    static CompanyPage* open(PageTestContext& t, bool admin, int width = 1000) {
        t.window->resize(width, 800);
        auto* page = new CompanyPage(*t.context, user(admin, admin ? 1 : 2));
        t.show(page);
        for (int i = 0; i < 300 && page->isLoading(); ++i)
            QTest::qWait(10);
        return page;
    }

    static Json seedWith(Json company) {
        Json s = baseSeed();
        s["CM01"] = Json::array({company});
        return s;
    }

private slots:
    void cleanup() { ImagePicker::setBackend({}); }

    // The picture is uploaded and the record read again, then deleted after the question.
    void photoChangeAndRemoval() {
        PageTestContext t(baseSeed());
        const QString picked = TestPictures::put(t.service, "picked", 99, Qt::red, "P");
        auto* page = open(t, true);
        QVERIFY(!page->deletePhotoButton()->isEnabled());
        ImagePicker::setBackend([picked](QWidget*) { return picked; });
        QTest::mouseClick(page->changePhotoButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->isSaving() && page->company()->imageExtension == QString("jpg"));
        QVERIFY(QFileInfo::exists(t.service.dataDir() + "/images/companies/1.jpg"));
        QVERIFY(page->imageUrl().contains("companies/1.jpg?v="));
        QVERIFY(page->deletePhotoButton()->isEnabled());

        QTest::mouseClick(page->deletePhotoButton(), Qt::LeftButton);
        auto* confirm = waitForDialog<NeumorphicConfirmAlert>();
        QVERIFY(confirm);
        QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!page->isSaving() && page->company()->imageExtension.value_or(QString()).isEmpty());
        QVERIFY(!QFileInfo::exists(t.service.dataDir() + "/images/companies/1.jpg"));
        QVERIFY(page->imageUrl().isEmpty());
    }

    void saveReplacesTheFieldsAndKeepsTheDrive() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        QVERIFY(!page->isLoading());
        const QStringList labels = {"Ragione Sociale", "Indirizzo",      "CAP",         "Città",    "Provincia",
                                    "Nazione",         "Codice Fiscale", "Partita IVA", "Telefono", "Cellulare",
                                    "Email",           "Email PEC",      "Codice SDI"};
        for (int i = 0; i < labels.size(); ++i)
            setText(page->field(labels[i])->lineEdit(), i == 2 ? QString() : QStringLiteral("v%1 ").arg(i));
        page->_saveCompany();
        QTRY_VERIFY(t.notices().historyTexts().contains("Dati azienda salvati con successo!"));
        QTRY_VERIFY(!page->isLoading());
        const Json row = t.service.rows("CM01_COMPANY")[0];
        const QStringList columns = {"CM01_COMPANY_NAME", "CM01_ADDRESS", "CM01_ZIPCODE", "CM01_CITY",
                                     "CM01_PROVINCE",     "CM01_COUNTRY", "CM01_TAXCODE", "CM01_VAT",
                                     "CM01_PHONE1",       "CM01_MOBILE1", "CM01_EMAIL1",  "CM01_EMAIL_PEC",
                                     "CM01_SDI"};
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(QString::fromStdString(row[columns[i].toStdString()].get<std::string>()),
                     i == 2 ? QString() : QStringLiteral("v%1 ").arg(i)); // untrimmed, emptied saved as empty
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
        page->_saveCompany();
        QCOMPARE(page->field("Ragione Sociale")->errorText(), std::optional<QString>("Questo campo è obbligatorio"));
        t.connectivity.service().setLogicalOffline(true);
        page->_saveCompany();
        QCOMPARE(t.notices().historyTexts(), QStringList{"     Sei offline. Impossibile salvare i dati."});
        QCOMPARE(t.service.requestCount(), before);
    }

    void driveControls_data() {
        QTest::addColumn<int>("storage");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("token");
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
        bool connectorCalled = false;
        CompanyPage::setDriveConnector([&](CompanyPage& p) {
            connectorCalled = true;
            p.setDriveConnecting(true);
        });
        if (shown == "Collega Drive") {
            QTest::mouseClick(page->connectDriveButton(), Qt::LeftButton);
            QVERIFY(connectorCalled);
            QVERIFY(page->driveBusy()->isVisibleTo(page));
            QVERIFY(!page->connectDriveButton()->isVisibleTo(page));
        }
        CompanyPage::setDriveConnector({});
    }

    void operatorReadsOnlyButLinksAct() {
        PageTestContext t(baseSeed());
        auto* page = open(t, false);
        QVERIFY(page->field("Ragione Sociale")->lineEdit()->isReadOnly());
        QVERIFY(!page->photoButtons());
        QVERIFY(!page->saveBar()->isVisibleTo(page));
        emit page->field("Telefono")->suffixPressed();
        emit page->field("Email")->suffixPressed();
        emit page->field("Indirizzo")->suffixPressed();
        QCOMPARE(t.urlOpener.opened.size(), 3);
        QCOMPARE(t.urlOpener.opened[0].toString(), QStringLiteral("tel:02 123456"));
        QCOMPARE(t.urlOpener.opened[1].toString(), QStringLiteral("mailto:info@rossi.it"));
        QVERIFY(
            t.urlOpener.opened[2].toString(QUrl::FullyEncoded).endsWith("query=Via%20Roma%201%2C%2020100%20Milano"));
        QCOMPARE(page->infoValue(0)->text(), QStringLiteral("1"));
    }

    void f5ReadsTheRecordAgain() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true);
        t.service.exec("UPDATE CM01_COMPANY SET CM01_CITY = 'Torino' WHERE CM01_ID = 1");
        QTest::keyClick(page, Qt::Key_F5);
        QTRY_COMPARE(page->field("Città")->text(), QStringLiteral("Torino"));
    }

    void twoColumnsFrom720() {
        PageTestContext t(baseSeed());
        auto* page = open(t, true, 720);
        QVERIFY(page->isWideLayout());
        t.window->resize(719, 800);
        QTRY_VERIFY(!page->isWideLayout());
    }
};

QTEST_MAIN(TestCompanyPage)
#include "tst_company_page.moc"
