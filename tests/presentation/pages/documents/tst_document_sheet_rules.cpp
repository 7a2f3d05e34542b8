// The names a document's file is written and offered under: the record's extension is added once, never to a name
// that already ends with it.
#include "presentation/pages/documents/document_sheet_rules.h"

#include <QTest>

// The two functions are checked side by side on the same input because they part ways in three
// cases: a record without an extension, a name that is nothing but the extension, and an empty
// extension. The other rows expect one result from both.
class TestDocumentSheetRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this slot with the test by the _data suffix and runs the test once for each
    // row, so the two names must change together.
    void extensionIsAddedOnce_data();
    void extensionIsAddedOnce();
};

void TestDocumentSheetRules::extensionIsAddedOnce_data() {
    QTest::addColumn<QString>("name");
    // A QString column cannot hold an absent value, so the word NULL stands for it. The empty
    // string stays free to mean an extension that is present but empty, which gives other results.
    QTest::addColumn<QString>("extension"); // "NULL": none
    QTest::addColumn<QString>("local");     // localFileName
    QTest::addColumn<QString>("saveAs");    // saveAsName
    QTest::newRow("without the extension") << "Fattura 12"
                                           << "pdf"
                                           << "Fattura 12.pdf"
                                           << "Fattura 12.pdf";
    QTest::newRow("with the extension") << "x.sh"
                                        << "sh"
                                        << "x.sh"
                                        << "x.sh";
    QTest::newRow("with the extension, other case") << "Verbale.PDF"
                                                    << "pdf"
                                                    << "Verbale.PDF"
                                                    << "Verbale.PDF";
    QTest::newRow("record's extension in capitals") << "verbale.pdf"
                                                    << "PDF"
                                                    << "verbale.pdf"
                                                    << "verbale.pdf";
    QTest::newRow("double extension ending with it") << "a.exe.pdf"
                                                     << "pdf"
                                                     << "a.exe.pdf"
                                                     << "a.exe.pdf";
    // Only the end of the name counts: the "pdf" in the middle does not stop a second one, and
    // "a.pdf.exe" becomes "a.pdf.exe.pdf".
    QTest::newRow("double extension not ending with it") << "a.pdf.exe"
                                                         << "pdf"
                                                         << "a.pdf.exe.pdf"
                                                         << "a.pdf.exe.pdf";
    QTest::newRow("the extension twice already") << "x.sh.sh"
                                                 << "sh"
                                                 << "x.sh.sh"
                                                 << "x.sh.sh";
    // The dot belongs to the comparison: "flash" ends in "sh" but not in ".sh", so it becomes
    // "flash.sh".
    QTest::newRow("a name ending in the letters only") << "flash"
                                                       << "sh"
                                                       << "flash.sh"
                                                       << "flash.sh";
    // Nothing would stand before the dot, so the local copy takes the stem "document", while the
    // save-as name stays as the record has it.
    QTest::newRow("the extension alone") << ".pdf"
                                         << "pdf"
                                         << "document.pdf"
                                         << ".pdf";
    QTest::newRow("no extension: bin offered") << "dati.bin"
                                               << "NULL"
                                               << "dati.bin"
                                               << "dati.bin";
    // Without an extension only the save-as name gains ".bin"; the local copy keeps the bare name.
    // The row above shows that ".bin" is not doubled either.
    QTest::newRow("no extension") << "dati"
                                  << "NULL"
                                  << "dati"
                                  << "dati.bin";
    // An empty extension is not the same as none: the save-as name gets the dot with nothing after
    // it, and the local name drops that dot.
    QTest::newRow("empty extension") << "Verbale"
                                     << ""
                                     << "Verbale"
                                     << "Verbale.";
}

void TestDocumentSheetRules::extensionIsAddedOnce() {
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, local);
    QFETCH(QString, saveAs);
    // Turns the marker back into a real absence; any other text, the empty one included, reaches
    // the functions as a present extension.
    const std::optional<QString> ext = extension == "NULL" ? std::nullopt : std::optional(extension);
    QCOMPARE(DocumentSheetRules::localFileName(name, ext), local);
    QCOMPARE(DocumentSheetRules::saveAsName(name, ext), saveAs);
}

// The functions take and return plain strings, so the test needs no GUI application and runs
// without a display.
QTEST_GUILESS_MAIN(TestDocumentSheetRules)
#include "tst_document_sheet_rules.moc"
