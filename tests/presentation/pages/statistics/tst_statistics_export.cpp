/*
 * Checks the two exports of the statistics table, the workbook and the PDF, by writing them and
 * reading the results back. Most tests start from the same two-operator data for March 2025,
 * change what they need in their own copy, write into a temporary folder and inspect titles,
 * cells, styles or extracted text through the reader helpers. The last two tests cover the font
 * loader, a single instance shared by the whole process: what one test loads or resets is still so
 * for the next, so each sets the state it relies on.
 */
#include "core/api/app_exception.h"
#include "export_readers.h"
#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/pages/statistics/statistics_workbook.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/private_temp_folder.h"
#include "support/temp_store.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace ExportReaders;

namespace {

// A null name or surname becomes an absent value, not an empty string, so that tests can reach the
// fallback texts for missing names.
StatisticsRow row(const char* name, const char* surname, int engagements, double hours) {
    StatisticsRow r;
    r.name = name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt;
    r.surname = surname ? std::optional<QString>(QString::fromUtf8(surname)) : std::nullopt;
    r.totalEngagements = engagements;
    r.totalHours = hours;
    return r;
}

// The values are picked for their edge cases: 7.25 hours lies halfway between two half hours, 8 is
// whole, and Luigi has no surname. Year and month are both set, so a test of another view has to
// clear or overwrite them itself.
StatisticsExportData twoOperators() {
    StatisticsExportData data;
    data.entity = EntityType::employee;
    data.view = ViewType::monthly;
    data.year = 2025;
    data.month = 3;
    data.headers = {"Operatore", "Tot. Interventi", "Tot. Ore"};
    data.rows = {row("Mario", "Rossi", 4, 7.25), row("Luigi", nullptr, 2, 8)};
    data.generatedAt = QDateTime(QDate(2025, 3, 15), QTime(10, 30));
    return data;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and a slot ending in _data supplies the
// rows for the test of the same name.
class TestStatisticsExport : public QObject {
    Q_OBJECT
private slots:
    void titlesAndFileNames_data();
    void titlesAndFileNames();
    void sheetNamesKeepTheirYear_data();
    void sheetNamesKeepTheirYear();
    void workbookLayout();
    void workbookOfVehiclesWithNarrowHeaders();
    void workbookReplacesTheFileOfTheSameName();
    void workbookFailuresGiveNothing();
    void pdfContent();
    void pdfFlowsOverPagesWithTheHeaderRepeated();
    void fontsAreReadOnce();
    void missingFontFails();
};

// One row for each pair of entity and view. The month is written three ways: 03/2025 in the
// workbook title, 03-2025 in file and sheet names, where a slash is not allowed, and 3/2025
// without padding in the view line.
void TestStatisticsExport::titlesAndFileNames_data() {
    QTest::addColumn<EntityType>("entity");
    QTest::addColumn<ViewType>("view");
    QTest::addColumn<QString>("workbookTitle");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("sheetName");
    QTest::addColumn<QString>("pdfTitle");
    QTest::addColumn<QString>("viewLine");
    const auto e = EntityType::employee;
    const auto v = EntityType::vehicle;
    QTest::newRow("operators, total") << e << ViewType::total << "Statistiche operatori Totali"
                                      << "Statistiche operatori Totali.xlsx"
                                      << "Statistiche operatori Totali"
                                      << "Statistiche operatori Totali"
                                      << "Vista: Totale";
    // 33 characters: too long for a sheet, whose name is shortened.
    QTest::newRow("operators, yearly") << e << ViewType::yearly << "Statistiche operatori - Anno 2025"
                                       << "Statistiche operatori - Anno 2025.xlsx"
                                       << "Stat. operatori - Anno 2025"
                                       << "Statistiche operatori - Anno 2025"
                                       << "Vista: Annuale - Anno: 2025";
    // The monthly workbook title is already short, "Stat." instead of "Statistiche", so its sheet
    // name only swaps the slash. The PDF title keeps the long word.
    QTest::newRow("operators, monthly") << e << ViewType::monthly << "Stat. operatori - 03/2025"
                                        << "Stat. operatori - 03-2025.xlsx"
                                        << "Stat. operatori - 03-2025"
                                        << "Statistiche operatori - 03-2025"
                                        << "Vista: Mensile - Mese: 3/2025";
    QTest::newRow("vehicles, total") << v << ViewType::total << "Statistiche veicoli Totali"
                                     << "Statistiche veicoli Totali.xlsx"
                                     << "Statistiche veicoli Totali"
                                     << "Statistiche veicoli Totali"
                                     << "Vista: Totale";
    // Exactly 31 characters, the longest name a sheet can have, so it is kept whole where the
    // operators' title is shortened.
    QTest::newRow("vehicles, yearly") << v << ViewType::yearly << "Statistiche veicoli - Anno 2025"
                                      << "Statistiche veicoli - Anno 2025.xlsx"
                                      << "Statistiche veicoli - Anno 2025"
                                      << "Statistiche veicoli - Anno 2025"
                                      << "Vista: Annuale - Anno: 2025";
    QTest::newRow("vehicles, monthly") << v << ViewType::monthly << "Stat. veicoli - 03/2025"
                                       << "Stat. veicoli - 03-2025.xlsx"
                                       << "Stat. veicoli - 03-2025"
                                       << "Statistiche veicoli - 03-2025"
                                       << "Vista: Mensile - Mese: 3/2025";
}

// Each title lands in the workbook's first row and its file name; the sheet carries the cleaned title.
void TestStatisticsExport::titlesAndFileNames() {
    QFETCH(EntityType, entity);
    QFETCH(ViewType, view);
    QFETCH(QString, workbookTitle);
    QFETCH(QString, fileName);
    QFETCH(QString, sheetName);
    QFETCH(QString, pdfTitle);
    QFETCH(QString, viewLine);
    StatisticsExportData data = twoOperators();
    data.entity = entity;
    data.view = view;
    // The base data carries a year and a month, so the parts the view does not use are removed:
    // both for the total, the month alone for a year.
    if (view == ViewType::total) {
        data.year.reset();
        data.month.reset();
    } else if (view == ViewType::yearly) {
        data.month.reset();
    }
    QCOMPARE(data.pdfTitle(), pdfTitle);
    TempStore dir;
    const auto path = StatisticsWorkbook::writeFile(data, dir.path());
    QVERIFY(path);
    QCOMPARE(QFileInfo(*path).fileName(), fileName);
    // The file lands directly in the folder given, not in a subfolder.
    QCOMPARE(QFileInfo(*path).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    const Workbook book(*path);
    QCOMPARE(book.sheetNames, QStringList{sheetName});
    QCOMPARE(book.text("A1"), workbookTitle);
    QCOMPARE(book.text("A2"), viewLine);
}

// A sheet name holds 31 characters at most and never loses the year or the month it was made for.
void TestStatisticsExport::sheetNamesKeepTheirYear_data() {
    QTest::addColumn<EntityType>("entity");
    QTest::addColumn<ViewType>("view");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("sheetName");
    const auto e = EntityType::employee;
    const auto v = EntityType::vehicle;
    QTest::newRow("operators, 33 characters") << e << ViewType::yearly << 2025 << "Stat. operatori - Anno 2025";
    QTest::newRow("vehicles, exactly 31") << v << ViewType::yearly << 2025 << "Statistiche veicoli - Anno 2025";
    // The fifth digit makes the full title 32 characters, one too many. Shortening the first word
    // brings it to 26 and leaves the year intact.
    QTest::newRow("vehicles, five-digit year") << v << ViewType::yearly << 10000 << "Stat. veicoli - Anno 10000";
    QTest::newRow("operators, monthly") << e << ViewType::monthly << 2031 << "Stat. operatori - 03-2031";
    // The total has no year in its name, so the 0 must not show up in the result.
    QTest::newRow("operators, total") << e << ViewType::total << 0 << "Statistiche operatori Totali";
}

void TestStatisticsExport::sheetNamesKeepTheirYear() {
    QFETCH(EntityType, entity);
    QFETCH(ViewType, view);
    QFETCH(int, year);
    QFETCH(QString, sheetName);
    StatisticsExportData data = twoOperators();
    data.entity = entity;
    data.view = view;
    // The month stays at 3 for every row, so the yearly and total rows also show that a leftover
    // month does not reach the name.
    data.year = year;
    QCOMPARE(data.sheetName(), sheetName);
    QVERIFY(data.sheetName().size() <= 31);
    // The workbook's own title stays whole.
    if (view == ViewType::yearly)
        QVERIFY(data.workbookTitle().endsWith(QStringLiteral("Anno ") + QString::number(year)));
}

void TestStatisticsExport::workbookLayout() {
    TempStore dir;
    const auto path = StatisticsWorkbook::writeFile(twoOperators(), dir.path());
    QVERIFY(path);
    // Only the workbook is left in the folder: the writer's scratch file is gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Stat. operatori - 03-2025.xlsx"});
    // Owner-only, also when it replaces a file others could read.
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(*path) & others, QFile::Permissions());
    QVERIFY(QFile::setPermissions(*path, QFile::Permissions(0x6644)));
    // Writing again into the same folder gives the same path, not a numbered variant.
    QCOMPARE(StatisticsWorkbook::writeFile(twoOperators(), dir.path()), path);
    QCOMPARE(QFile::permissions(*path) & others, QFile::Permissions());
    const Workbook book(*path);
    QCOMPARE(book.sheetNames.size(), 1);
    // The three heading lines span A to C, and so does the first column of the table, in its
    // header and in both data rows. That is why the figures stand in D and E and B5 is empty. Row
    // 4 is a spacer and is not merged.
    QCOMPARE(book.merges, (QStringList{"A1:C1", "A2:C2", "A3:C3", "A5:C5", "A6:C6", "A7:C7"}));
    // Three heading lines, the spacer, the table header and two data rows.
    QCOMPARE(book.rowCount(), 7);

    QCOMPARE(book.text("A3"), QStringLiteral("Generato il: 15/03/2025 10:30"));
    QCOMPARE(book.text("A4"), QStringLiteral("  "));
    QCOMPARE(book.text("A5"), QStringLiteral("Operatore"));
    QCOMPARE(book.text("B5"), QString());
    QCOMPARE(book.text("D5"), QStringLiteral("Tot. Interventi"));
    QCOMPARE(book.text("E5"), QStringLiteral("Tot. Ore"));
    QCOMPARE(book.text("A6"), QStringLiteral("Mario Rossi"));
    QCOMPARE(book.number("D6"), QStringLiteral("4"));
    // Hours appear in half-hour steps with the midpoint going up: 7.25 doubled is 14.5, which
    // rounds to 15, and half of that is 7.5.
    QCOMPARE(book.number("E6"), QStringLiteral("7.5"));
    // An operator's missing surname leaves the separating space behind the name.
    QCOMPARE(book.text("A7"), QStringLiteral("Luigi "));
    QCOMPARE(book.number("D7"), QStringLiteral("2"));
    QCOMPARE(book.number("E7"), QStringLiteral("8"));
    // Names are stored as text and figures as numbers, so the name cell has no numeric value to
    // give.
    QVERIFY(!book.number("A6"));

    const CellStyle title{true, false, 16, true, false};
    const CellStyle view{false, false, 11, true, false};
    const CellStyle generated{false, true, 10, true, false};
    const CellStyle header{true, false, 11, false, true};
    // The last flag is set for the table's header and data cells alone; the heading lines and the
    // spacer go without it.
    const CellStyle cell{false, false, 11, false, true};
    QCOMPARE(book.style("A1"), title);
    QCOMPARE(book.style("A2"), view);
    QCOMPARE(book.style("A3"), generated);
    QCOMPARE(book.style("A4"), (CellStyle{false, false, 11, false, false}));
    for (const char* ref : {"A5", "D5", "E5"})
        QCOMPARE(book.style(ref), header);
    // B7 and C7 lie under the merged name cell but still carry the cell style, so the whole merged
    // range is formatted and not just its first cell.
    for (const char* ref : {"A6", "D6", "E6", "A7", "B7", "C7", "D7", "E7"})
        QCOMPARE(book.style(ref), cell);
    // The table ends at column E.
    QVERIFY(!book.has("F6"));
}

void TestStatisticsExport::workbookOfVehiclesWithNarrowHeaders() {
    StatisticsExportData data = twoOperators();
    data.entity = EntityType::vehicle;
    data.headers = {"Veicolo", "Int.", "Ore"};
    // The first row has neither a name nor any hours, the second has a name and hours at the upper
    // midpoint.
    data.rows = {row(nullptr, nullptr, 1, 0), row("Gru", nullptr, 3, 7.75)};
    TempStore dir;
    const auto path = StatisticsWorkbook::writeFile(data, dir.path());
    QVERIFY(path);
    const Workbook book(*path);
    QCOMPARE(book.text("A5"), QStringLiteral("Veicolo"));
    QCOMPARE(book.text("D5"), QStringLiteral("Int."));
    QCOMPARE(book.text("E5"), QStringLiteral("Ore"));
    // A vehicle without a name gets a placeholder text instead of a blank cell.
    QCOMPARE(book.text("A6"), QStringLiteral("Sconosciuto"));
    // Zero hours are written as the number 0, not left empty.
    QCOMPARE(book.number("E6"), QStringLiteral("0"));
    // Unlike an operator without surname, a vehicle has no trailing space after its name.
    QCOMPARE(book.text("A7"), QStringLiteral("Gru"));
    // 7.75 doubled is 15.5, which rounds to 16 and so gives 8.
    QCOMPARE(book.number("E7"), QStringLiteral("8"));
}

void TestStatisticsExport::workbookReplacesTheFileOfTheSameName() {
    TempStore dir;
    QFile stale(dir.filePath("Stat. operatori - 03-2025.xlsx"));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    const auto path = StatisticsWorkbook::writeFile(twoOperators(), dir.path());
    QVERIFY(path);
    // Reading the cell needs a valid workbook, so this fails if any of the old content is left in
    // place of the new.
    QCOMPARE(Workbook(*path).text("A6"), QStringLiteral("Mario Rossi"));
}

// A writer that cannot write its scratch file gives no bytes, and a target that cannot be replaced gives no
// file; neither leaves anything half-written under the workbook's name.
void TestStatisticsExport::workbookFailuresGiveNothing() {
    TempStore dir;
    // A folder stands where the scratch file should go. It holds a subfolder, so it can neither be
    // opened for writing nor removed as an empty folder. The name has to match the one writeFile
    // uses, or the second check would not reach this failure.
    QVERIFY(QDir().mkpath(dir.filePath(".workbook.xlsx.part/x")));
    QCOMPARE(StatisticsWorkbook::encode(twoOperators(), dir.filePath(".workbook.xlsx.part")), QByteArray());
    QVERIFY(!StatisticsWorkbook::writeFile(twoOperators(), dir.path()));
    TempStore other;
    // The same obstacle under the final name: here the scratch file can be written, but the
    // finished workbook cannot take its place.
    QVERIFY(QDir().mkpath(other.filePath("Stat. operatori - 03-2025.xlsx/x")));
    QVERIFY(!StatisticsWorkbook::writeFile(twoOperators(), other.path()));
    // An empty folder path is refused too.
    QVERIFY(!StatisticsWorkbook::writeFile(twoOperators(), QString()));
}

void TestStatisticsExport::pdfContent() {
    PdfFontLoader::instance().loadFonts();
    StatisticsExportData data = twoOperators();
    // 0.1 hours is below the quarter-hour midpoint, so it goes down to 0.0.
    data.rows.append(row("Anna", "Verdi", 1, 0.1));
    const QByteArray pdf = StatisticsPdf::encode(data, PdfFontLoader::instance());
    TempStore dir;
    const QString file = dir.filePath("out.pdf");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pdf);
    out.close();

    const QString text = pdfText(file);
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    // Column gaps come out of the text extraction as runs of spaces of varying width. Collapsing
    // them leaves the order of the words to compare, and also drops the space after "Luigi".
    const auto simplified = [](const QString& line) { return line.simplified(); };
    QCOMPARE(simplified(lines.value(0)), QStringLiteral("Statistiche Operatori"));
    QCOMPARE(simplified(lines.value(1)), QStringLiteral("Vista: Mensile - Mese: 3/2025"));
    QCOMPARE(simplified(lines.value(2)), QStringLiteral("Generato il: 15/03/2025 10:30"));
    QCOMPARE(simplified(lines.value(3)), QStringLiteral("Operatore Tot. Interventi Tot. Ore"));
    // The same half-hour rounding as in the workbook, but with one fixed decimal: 8 hours reads
    // 8.0 here and 8 there.
    QCOMPARE(simplified(lines.value(4)), QStringLiteral("Mario Rossi 4 7.5"));
    QCOMPARE(simplified(lines.value(5)), QStringLiteral("Luigi 2 8.0"));
    QCOMPARE(simplified(lines.value(6)), QStringLiteral("Anna Verdi 1 0.0"));

    const QString fonts = pdfFonts(file);
    // The pattern allows a subset tag such as ABCDEF+ before the font name and an optional CID
    // before the type. After the encoding column it wants a yes, which in a pdffonts listing means
    // that the font is embedded.
    QVERIFY2(
        QRegularExpression(QStringLiteral("(^|\\n)(\\w+\\+)?Roboto-Regular\\s+(CID )?TrueType\\S*\\s+\\S+\\s+yes\\s"))
            .match(fonts)
            .hasMatch(),
        qPrintable(fonts));
    QVERIFY2(QRegularExpression(QStringLiteral("(^|\\n)(\\w+\\+)?Roboto-Bold\\s+(CID )?TrueType\\S*\\s+\\S+\\s+yes\\s"))
                 .match(fonts)
                 .hasMatch(),
             qPrintable(fonts));
    const QString info = pdfInfo(file);
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    QVERIFY2(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")).match(info).hasMatch(), qPrintable(info));
    // The title with the period is in the document's properties, while the page itself is headed
    // by the entity alone.
    QVERIFY2(info.contains(QStringLiteral("Statistiche operatori - 03-2025")), qPrintable(info));
}

void TestStatisticsExport::pdfFlowsOverPagesWithTheHeaderRepeated() {
    PdfFontLoader::instance().loadFonts();
    StatisticsExportData data = twoOperators();
    data.rows.clear();
    // Numbers are padded to three digits, Nome000 to Nome199, so that no name is the beginning of
    // another and each search finds its own row.
    for (int i = 0; i < 200; ++i)
        data.rows.append(
            row(qPrintable(QStringLiteral("Nome%1").arg(i, 3, 10, QLatin1Char('0'))), "Cognome", 200 - i, i / 4.0));
    // A name longer than its column wraps instead of running into the next one.
    data.rows[5].name = QStringLiteral("Nome con un nome molto lungo che non entra nella sua colonna");
    TempStore dir;
    const QString file = dir.filePath("long.pdf");
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(StatisticsPdf::encode(data, PdfFontLoader::instance()));
    out.close();
    const QString info = pdfInfo(file);
    const auto pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
    // A range and not an exact count, since the number of rows on a page depends on line heights.
    QVERIFY2(pages >= 5 && pages <= 12, qPrintable(info));
    const QString text = pdfText(file);
    // The table header comes once per page, the main heading once in the whole document.
    QCOMPARE(int(text.count(QStringLiteral("Tot. Interventi"))), pages);
    QCOMPARE(int(text.count(QStringLiteral("Statistiche Operatori"))), 1);
    // Every row once, in order.
    int at = 0;
    for (int i = 0; i < 200; ++i) {
        // The long name of this row is broken over several lines, so it cannot be found as one
        // piece; its last part is looked for after the loop.
        if (i == 5)
            continue;
        // The search starts from the previous match, so a row out of order is not found and gives
        // -1. The first row must also lie beyond position 0, which holds because the headings come
        // before it.
        const int next = text.indexOf(QStringLiteral("Nome%1 Cognome").arg(i, 3, 10, QLatin1Char('0')), at);
        QVERIFY2(next > at, qPrintable(QString::number(i)));
        at = next;
    }
    QVERIFY(text.contains(QStringLiteral("nella sua")));
}

void TestStatisticsExport::fontsAreReadOnce() {
    PdfFontLoader& loader = PdfFontLoader::instance();
    // Drops the fonts earlier tests have loaded; otherwise loadFonts would have nothing to read.
    // The counter is compared with its value after the reset, so the test does not rely on it
    // starting from zero.
    loader.reset();
    const int before = loader.assetReads();
    loader.loadFonts();
    // One read for the regular font and one for the bold.
    QCOMPARE(loader.assetReads(), before + 2);
    QVERIFY(loader.hasFonts());
    // The first four bytes of a TrueType file. The length is passed explicitly because the
    // sequence contains zero bytes, which would end a plain C string.
    QCOMPARE(loader.regularFont()->left(4), QByteArray("\x00\x01\x00\x00", 4));
    loader.loadFonts();
    QCOMPARE(loader.assetReads(), before + 2);
}

void TestStatisticsExport::missingFontFails() {
    PdfFontLoader& loader = PdfFontLoader::instance();
    loader.reset();
    // Only the bold path leads nowhere, so the regular font loads and the failure comes from the
    // second one. The reset before it matters: with both fonts in memory the bad path would not be
    // read.
    loader.setAssetPaths(QString::fromLatin1(PdfFontLoader::regularAsset), QStringLiteral(":/assets/fonts/none.ttf"));
    try {
        loader.loadFonts();
        QFAIL("loadFonts did not fail");
    } catch (const AppException& error) {
        QCOMPARE(error.toString(),
                 QStringLiteral("Exception: Impossibile caricare i font per il PDF. Controllare i log."));
    }
    // The regular font stays; the next call reads both again.
    QVERIFY(loader.regularFont());
    QVERIFY(!loader.boldFont());
    const int reads = loader.assetReads();
    // Puts the real paths back, both for the retry below and because the loader outlives this
    // test.
    loader.setAssetPaths(QString::fromLatin1(PdfFontLoader::regularAsset),
                         QString::fromLatin1(PdfFontLoader::boldAsset));
    loader.loadFonts();
    QCOMPARE(loader.assetReads(), reads + 2);
}

QTEST_MAIN(TestStatisticsExport)
#include "tst_statistics_export.moc"
