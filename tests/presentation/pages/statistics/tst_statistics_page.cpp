#include "core/theme/neumorphic_constants.h"
#include "export_readers.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/pages/statistics/statistics_page.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_table_view.h"
#include "presentation/pages/statistics/statistics_view.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/private_temp_folder.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "statistics_world.h"
#include "support/page_test_context.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cmath>

using namespace StatisticsWorld;
using namespace ExportReaders;

namespace {

// Holds what one test needs around the page. A test that wants a second, unrelated page makes a
// second PageWorld, so that requests, recorded calls and notices do not mix.
struct PageWorld {
    // The clock is set before a page exists, because the preset month, the file names and the
    // "Generato il" line all follow from it: 15 March 2025, 10:30.
    PageWorld() : t(seed()) { t.clock->set(now()); }

    // Builds the page through the factory, shows it and returns once its first load is over, so
    // callers can read rows and visibility at once. The height is fixed at 800; a test that needs
    // another one resizes afterwards.
    StatisticsPage* open(const Employee& employee, std::optional<EntityType> entity = std::nullopt,
                         std::optional<ViewType> view = std::nullopt, int width = 1200) {
        t.context->setEmployee(employee);
        t.window->resize(width, 800);
        // The cast is unchecked, so it relies on the factory returning a StatisticsPage here.
        auto* page = static_cast<StatisticsPage*>(PageFactory::statisticsPage(*t.context, employee, entity, view));
        page->setShareSheet(share);
        page->setDocumentPrinter(printer);
        t.show(page);
        waitUntil([page] { return !page->state().isLoading(); });
        // Lets events still queued after the load, such as layout and repaint, run before a test
        // measures geometry.
        QCoreApplication::processEvents();
        return page;
    }

    // Must keep returning void, because QVERIFY leaves the function with a plain return. That
    // return ends only this helper and not the calling test, which is why callers check the
    // recorded calls themselves.
    static void exportWith(StatisticsPage* page, bool pdf) {
        StatisticsSpeedDial* dial = page->exportDial();
        // The export buttons are hidden while the dial is closed, so it has to be opened before
        // one of them can be clicked.
        QTest::mouseClick(dial->mainButton(), Qt::LeftButton);
        QVERIFY(dial->isOpen());
        QTest::mouseClick(pdf ? dial->pdfButton() : dial->excelButton(), Qt::LeftButton);
        // The export runs as a task of the page. Until the count is back to zero the recorders may
        // still be empty.
        QVERIFY(waitUntil([page] { return page->runningTasks() == 0; }));
        QCoreApplication::processEvents();
    }

    PageTestContext t;
    // The recorders are held here as well as handed to the page, so a test can still read the
    // calls after the export.
    std::shared_ptr<RecordingShareSheet> share = std::make_shared<RecordingShareSheet>();
    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
};

// Puts the PDF bytes on disk, since the text reader takes a path. The file is closed and flushed
// when the local QFile goes out of scope, so the returned path names a finished file. The caller
// keeps the store alive while reading.
QString writeTemp(const TempStore& dir, const QByteArray& bytes) {
    QFile file(dir.filePath("export.pdf"));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the rows for the test of
// the same name, which then runs once for each row.
class TestStatisticsPage : public QObject {
    Q_OBJECT
private slots:
    void frameAndRefresh();
    void exportControlOnlyWithShownRows();
    void dialOpensUpwards();
    void dialLabelsStandOnTheirOwn_data();
    void dialLabelsStandOnTheirOwn();
    void lastRowClearOfTheExportButton_data();
    void lastRowClearOfTheExportButton();
    void workbookThroughTheShareSheet();
    void workbookOnANarrowWindow();
    void failedWorkbookWriteGivesTheNotice();
    void pdfThroughThePrintDialog();
    void missingFontGivesTheNoticeAndTheTableBack();
    void secondPdfReadsNoAsset();
};

void TestStatisticsPage::frameAndRefresh() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true));
    QCOMPARE(page->routeName(), QStringLiteral("StatisticsPage"));
    QCOMPARE(page->scaffold()->title(), QStringLiteral("Statistiche"));
    QCOMPARE(page->view()->content(), StatisticsView::Content::table);
    // The wide frame shows no actions; the narrow one the refresh button.
    QVERIFY(!page->refreshButton()->isVisible());
    // 650 is narrow enough for the page to switch frames, so the button hidden at 1200 has to
    // appear without the page being opened again.
    world.t.window->resize(650, 800);
    QCoreApplication::processEvents();
    QVERIFY(page->refreshButton()->isVisible());
    QCOMPARE(page->refreshButton()->toolTip(), QStringLiteral("Ricarica statistiche"));
    // Opening the page has already asked for this view, so the check is on the difference: one
    // click, one more request.
    const int before = world.t.service.requestCount(QStringLiteral("VSTAT_EMPL_ENG_TOTALI"));
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return !page->state().isLoading() && page->runningTasks() == 0; }));
    QCOMPARE(world.t.service.requestCount(QStringLiteral("VSTAT_EMPL_ENG_TOTALI")), before + 1);
}

void TestStatisticsPage::exportControlOnlyWithShownRows() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true));
    QVERIFY(page->exportDial()->isVisible());
    QCOMPARE(page->exportDial()->mainButton()->width(), 64); // 56 and room for its shadow
    // Typed as real key events. The filter works on rows already loaded, so the dial's visibility
    // can be checked straight away, without waiting.
    QTest::keyClicks(page->view()->filterField()->lineEdit(), QStringLiteral("nessuno"));
    QVERIFY(!page->exportDial()->isVisible());
    page->view()->filterField()->setText(QString());
    QVERIFY(page->exportDial()->isVisible());

    // The second case has no rows because of the period and not because of a filter: the user's
    // data does not reach back to 2023.
    PageWorld other;
    StatisticsPage* own = other.open(user(2, false), EntityType::vehicle, ViewType::monthly);
    QCOMPARE(own->view()->content(), StatisticsView::Content::table);
    // Choosing the yearly view starts a load for the current year and choosing 2023 starts
    // another, so only the settled state is compared.
    own->state().setSelectedViewType(ViewType::yearly);
    own->state().setSelectedYear(2023);
    QVERIFY(waitUntil([&] { return !own->state().isLoading(); }));
    QCOMPARE(own->view()->content(), StatisticsView::Content::empty);
    QVERIFY(!own->exportDial()->isVisible());
}

void TestStatisticsPage::dialOpensUpwards() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true));
    StatisticsSpeedDial* dial = page->exportDial();
    // Taken while the dial is closed. The widget grows when it opens, and an unchanged bottom
    // right corner proves that it grows up and to the left, leaving the main button in place.
    const QPoint corner = dial->geometry().bottomRight();
    QTest::mouseClick(dial->mainButton(), Qt::LeftButton);
    QVERIFY(dial->isOpen());
    QVERIFY(dial->pdfButton()->isVisible());
    QVERIFY(dial->excelButton()->isVisible());
    QCOMPARE(dial->geometry().bottomRight(), corner);
    // Both positions are mapped into the dial, as the buttons may sit in different parents. The
    // smaller y is the higher one, so the PDF button stands above the Excel button.
    QVERIFY(dial->pdfButton()->mapTo(dial, QPoint()).y() < dial->excelButton()->mapTo(dial, QPoint()).y());
    QTest::mouseClick(dial->mainButton(), Qt::LeftButton);
    QVERIFY(!dial->isOpen());
    QVERIFY(!dial->pdfButton()->isVisible());
}

// The dial's labels lie over the page, over the table and across its edge: each is a chip of its own, in the fields'
// colour (never the page's), whose text reads against it, in a light and a dark theme.
void TestStatisticsPage::dialLabelsStandOnTheirOwn_data() {
    QTest::addColumn<AppCustomTheme>("theme");
    QTest::newRow("white") << AppCustomTheme::white;
    QTest::newRow("black") << AppCustomTheme::black;
}

void TestStatisticsPage::dialLabelsStandOnTheirOwn() {
    QFETCH(AppCustomTheme, theme);
    PageWorld world;
    // Set before the page is built and before the colours are read below, since those come from
    // static getters that follow the current theme.
    world.t.theme.setTheme(theme);
    StatisticsPage* page = world.open(user(1, true));
    StatisticsSpeedDial* dial = page->exportDial();
    QTest::mouseClick(dial->mainButton(), Qt::LeftButton);
    QVERIFY(dial->isOpen());
    // Relative luminance as WCAG defines it: each channel is made linear first, then weighted.
    // Black gives 0 and white gives 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QColor chip = NeumorphicConstants::getInputColor();
    // If chip and page had the same colour, the pixel check below could not tell a filled label
    // from a transparent one.
    QVERIFY(chip.rgb() != NeumorphicConstants::getBaseColor().rgb());
    QCOMPARE(dial->labels().size(), 2);
    for (QLabel* label : dial->labels()) {
        QVERIFY(label->isVisible());
        const QImage image = label->grab().toImage();
        // Inside the chip, beside the text.
        const QColor inside = image.pixelColor(QPoint(4, image.height() / 2 - 2) * image.devicePixelRatio());
        // The three channel differences are added up, which leaves room for rounding while
        // painting: 2 off in each channel makes 6 and passes, 7 off in a single channel fails.
        QVERIFY2(qAbs(inside.red() - chip.red()) + qAbs(inside.green() - chip.green()) +
                         qAbs(inside.blue() - chip.blue()) <=
                     6,
                 qPrintable(label->text() + ": " + inside.name() + " for " + chip.name()));
        // The WCAG contrast ratio adds 0.05 to both luminances, so black on white gives 1.05 /
        // 0.05 = 21. Taking the larger over the smaller lets the same check serve light text on
        // dark; 4.5 is the minimum for normal text.
        const double a = luminance(NeumorphicConstants::getTextColor()) + 0.05;
        const double b = luminance(chip) + 0.05;
        QVERIFY2(std::max(a, b) / std::min(a, b) >= 4.5, qPrintable(label->text()));
    }
}

void TestStatisticsPage::lastRowClearOfTheExportButton_data() {
    QTest::addColumn<QSize>("window");
    // Low enough for the three rows to scroll.
    QTest::newRow("wide") << QSize(1200, 460);
    QTest::newRow("narrow") << QSize(600, 500);
}

// Scrolled to its end, the table's last row shows its hours whole, not under the floating export button.
void TestStatisticsPage::lastRowClearOfTheExportButton() {
    QFETCH(QSize, window);
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true), std::nullopt, std::nullopt, window.width());
    // open() always uses a height of 800, at which the rows need not scroll, so the low height is
    // applied here.
    world.t.window->resize(window);
    StatisticsTableView* table = page->view()->table();
    QAbstractItemModel* model = table->model();
    QVERIFY(model->rowCount() > 0);
    // The resize reaches the layout later. Scrolling before the scaffold has shrunk would measure
    // the old, taller table.
    QTRY_VERIFY_WITH_TIMEOUT(page->scaffold()->height() <= window.height() && page->exportDial()->isVisible(), 30000);
    QCoreApplication::processEvents();
    table->scrollToBottom();
    // Column 2 holds the hours, the rightmost of the sortable columns and so the one nearest to
    // the button in the corner.
    const QModelIndex hours = model->index(model->rowCount() - 1, 2);
    QTRY_VERIFY_WITH_TIMEOUT(table->viewport()->rect().contains(table->visualRect(hours)), 30000);
    const QRect cell = table->visualRect(hours);
    // The cell's rectangle is in viewport coordinates, while the dial's geometry is relative to
    // its parent. Mapping the cell to the scaffold makes the two comparable, as long as the dial
    // is placed in scaffold coordinates.
    const QRect shown(table->viewport()->mapTo(page->scaffold(), cell.topLeft()), cell.size());
    StatisticsSpeedDial* dial = page->exportDial();
    QVERIFY2(!shown.intersects(dial->geometry()), qPrintable(QStringLiteral("hours at y %1-%2, button from y %3")
                                                                 .arg(shown.top())
                                                                 .arg(shown.bottom())
                                                                 .arg(dial->geometry().top())));
}

// The workbook goes into an owner-only folder of ours under the system's temporary folder, under the export's
// file name, and to the share sheet with the text and the file name as subject.
void TestStatisticsPage::workbookThroughTheShareSheet() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true), EntityType::vehicle, ViewType::monthly);
    PageWorld::exportWith(page, false);
    QCOMPARE(world.share->calls.size(), 1);
    const RecordingShareSheet::Call call = world.share->calls.first();
    QCOMPARE(call.files.size(), 1);
    const QFileInfo file(call.files.first());
    QCOMPARE(file.fileName(), QStringLiteral("Stat. veicoli - 03-2025.xlsx"));
    QCOMPARE(file.absolutePath(), QFileInfo(PrivateTempFolder::path()).absoluteFilePath());
    QVERIFY(file.absolutePath().startsWith(QFileInfo(QDir::tempPath()).absoluteFilePath()));
    // Only the group and other bits are masked out and compared with no permissions at all; the
    // owner's bits do not matter here.
    QCOMPARE(QFileInfo(file.absolutePath()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                             QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(call.text, QStringLiteral("Statistiche Flottaxis"));
    QCOMPARE(call.subject, QStringLiteral("Stat. veicoli - 03-2025.xlsx"));
    StatisticsSpeedDial* dial = page->exportDial();
    // The share sheet is anchored to the dial's rectangle in window coordinates, so the expected
    // value is mapped the same way.
    QCOMPARE(call.anchor, QRect(dial->mapTo(page->window(), QPoint()), dial->size()));
    QVERIFY(!call.content.isEmpty());

    const Workbook book(file.absoluteFilePath());
    // The title inside the sheet writes the month with a slash, the file name with a dash, since a
    // slash would split the path.
    QCOMPARE(book.text("A1"), QStringLiteral("Stat. veicoli - 03/2025"));
    QCOMPARE(book.text("A2"), QStringLiteral("Vista: Mensile - Mese: 3/2025"));
    QCOMPARE(book.text("A3"), QStringLiteral("Generato il: 15/03/2025 10:30"));
    QCOMPARE(book.text("A5"), QStringLiteral("Veicolo"));
    QCOMPARE(book.text("D5"), QStringLiteral("Tot. Interventi"));
    QCOMPARE(book.text("A6"), QStringLiteral("Furgone"));
    // Read as a number and not as text: the 7.25 loaded hours are rounded to the half hour, 7.5,
    // before they are written.
    QCOMPARE(book.number("E6"), QStringLiteral("7.5"));
    QCOMPARE(book.text("A7"), QStringLiteral("gru"));
    QCOMPARE(book.number("E7"), QStringLiteral("1"));
    // The workbook export leaves the table as it was.
    QCOMPARE(page->view()->content(), StatisticsView::Content::table);
    QVERIFY(world.t.notices().historyTexts().isEmpty());
}

void TestStatisticsPage::workbookOnANarrowWindow() {
    PageWorld world;
    // At 599 the view is narrow, and the workbook takes over the short column titles shown there.
    StatisticsPage* page = world.open(user(1, true), std::nullopt, std::nullopt, 599);
    QVERIFY(page->view()->isNarrow());
    PageWorld::exportWith(page, false);
    QCOMPARE(world.share->calls.size(), 1);
    const Workbook book(world.share->calls.first().files.first());
    QCOMPARE(book.text("A5"), QStringLiteral("Operatore"));
    QCOMPARE(book.text("D5"), QStringLiteral("Int."));
    QCOMPARE(book.text("E5"), QStringLiteral("Ore"));
    // The table starts sorted by engagements, descending, so the operator with three of them comes
    // first.
    QCOMPARE(book.text("A6"), QStringLiteral("Luigi Bianchi"));
}

void TestStatisticsPage::failedWorkbookWriteGivesTheNotice() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true));
    // Something that cannot be replaced stands under the workbook's name.
    const QString blocker =
        QDir(PrivateTempFolder::path()).filePath(QStringLiteral("Statistiche operatori Totali.xlsx"));
    // A workbook left by an earlier run would be a plain file under this name, and mkpath could
    // not create a folder there.
    QFile::remove(blocker);
    // The inner folder keeps the blocker from being empty, so it cannot simply be removed or
    // replaced by a file.
    QVERIFY(QDir().mkpath(blocker + QStringLiteral("/x")));
    PageWorld::exportWith(page, false);
    // Cleared away before the checks, because a failing check leaves the test at once and the
    // folder would then block later exports of the same name.
    QDir(blocker).removeRecursively();
    QVERIFY(world.share->calls.isEmpty());
    QCOMPARE(world.t.notices().historyTexts(), QStringList{"Errore durante la creazione del file Excel."});
    QCOMPARE(world.t.notices().history().first().background, Notices::red());
    QCOMPARE(world.t.notices().history().first().duration, std::chrono::milliseconds(4000));
}

// The PDF goes to the print dialog under its title; the busy ring stands in for the table meanwhile.
void TestStatisticsPage::pdfThroughThePrintDialog() {
    PageWorld world;
    StatisticsPage* page = world.open(user(1, true), EntityType::employee, ViewType::monthly);
    // Starts empty, so that a printer that was never called fails the comparison below instead of
    // passing with a default value.
    std::optional<StatisticsView::Content> during;
    bool dialVisible = false;
    // Called by the recording printer while the export is still under way, the only moment at
    // which the busy content can be seen.
    world.printer->during = [&] {
        during = page->view()->content();
        dialVisible = page->exportDial()->isVisible();
    };
    PageWorld::exportWith(page, true);
    QCOMPARE(world.printer->documents.size(), 1);
    const DocumentPrinter::Document document = world.printer->documents.first();
    QCOMPARE(document.name, QStringLiteral("Statistiche operatori - 03-2025.pdf"));
    QCOMPARE(during, StatisticsView::Content::loading);
    QVERIFY(dialVisible);
    QCOMPARE(page->view()->content(), StatisticsView::Content::table);
    QVERIFY(world.t.notices().historyTexts().isEmpty());

    TempStore dir;
    const QString file = writeTemp(dir, document.pdf);
    const QStringList lines = pdfText(file).split(u'\n', Qt::SkipEmptyParts);
    QStringList simplified;
    // Column gaps come out of the PDF as runs of blanks. Collapsing them makes the comparison
    // depend on words and their order, not on spacing.
    for (const QString& line : lines)
        if (!line.simplified().isEmpty()) // the page's closing form feed
            simplified << line.simplified();
    // Mario's two engagements put him before Luigi's one. His 8.25 hours read 8.5 and Luigi's
    // single hour reads 1.0, as in the table.
    QCOMPARE(simplified,
             (QStringList{"Statistiche Operatori", "Vista: Mensile - Mese: 3/2025", "Generato il: 15/03/2025 10:30",
                          "Operatore Tot. Interventi Tot. Ore", "Mario Rossi 2 8.5", "Luigi Bianchi 1 1.0"}));
    QVERIFY(document.paint);
}

void TestStatisticsPage::missingFontGivesTheNoticeAndTheTableBack() {
    PageWorld world;
    PdfFontLoader& fonts = world.t.context->pdfFonts();
    // Fonts loaded earlier would hide the missing file, so the loader is reset before the path is
    // changed.
    fonts.reset();
    fonts.setAssetPaths(QStringLiteral(":/assets/fonts/missing.ttf"), QString::fromLatin1(PdfFontLoader::boldAsset));
    StatisticsPage* page = world.open(user(1, true));
    PageWorld::exportWith(page, true);
    // The real paths are restored before the first check, as a failing check would return and
    // leave the loader pointing at the missing file.
    fonts.setAssetPaths(QString::fromLatin1(PdfFontLoader::regularAsset),
                        QString::fromLatin1(PdfFontLoader::boldAsset));
    QVERIFY(world.printer->documents.isEmpty());
    QCOMPARE(world.t.notices().historyTexts(),
             QStringList{"Errore durante la generazione del PDF: Exception: Impossibile caricare i font per il PDF. "
                         "Controllare i log."});
    QCOMPARE(world.t.notices().history().first().background, Notices::red());
    QCOMPARE(page->view()->content(), StatisticsView::Content::table);
    QVERIFY(!page->state().isLoading());
}

void TestStatisticsPage::secondPdfReadsNoAsset() {
    PageWorld world;
    PdfFontLoader& fonts = world.t.context->pdfFonts();
    fonts.reset();
    StatisticsPage* page = world.open(user(1, true));
    // Counted after the reset and after the page is open, so that only reads caused by the exports
    // are compared.
    const int before = fonts.assetReads();
    PageWorld::exportWith(page, true);
    // The first export reads two assets, the regular and the bold face. The second has to do with
    // what is already loaded, so the count stays.
    QCOMPARE(fonts.assetReads(), before + 2);
    PageWorld::exportWith(page, true);
    QCOMPARE(fonts.assetReads(), before + 2);
    QCOMPARE(world.printer->documents.size(), 2);
}

// Supplies main() with an application object. The moc file has to be included below because the
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestStatisticsPage)
#include "tst_statistics_page.moc"
