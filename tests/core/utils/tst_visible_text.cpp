// Outside texts as the app shows them: every bidirectional control is written out, wherever it stands, and a text
// shown and handed back unchanged is the stored one again.
#include "core/utils/visible_text.h"

#include <QTest>

class TestVisibleText : public QObject {
    Q_OBJECT

private slots:
    void controlsAreWrittenOut_data();
    void controlsAreWrittenOut();
    void otherTextIsKept_data();
    void otherTextIsKept();
    void onlyWrittenOutControlsTurnBack();
    void quotedNamesAreTrimmed();
};

void TestVisibleText::controlsAreWrittenOut_data() {
    QTest::addColumn<uint>("control");
    const struct {
        const char* name;
        uint code;
    } controls[] = {
        {"left-to-right embedding", 0x202A},    {"right-to-left embedding", 0x202B},
        {"pop directional formatting", 0x202C}, {"left-to-right override", 0x202D},
        {"right-to-left override", 0x202E},     {"left-to-right isolate", 0x2066},
        {"right-to-left isolate", 0x2067},      {"first strong isolate", 0x2068},
        {"pop directional isolate", 0x2069},    {"left-to-right mark", 0x200E},
        {"right-to-left mark", 0x200F},         {"arabic letter mark", 0x061C},
    };
    for (const auto& c : controls)
        QTest::newRow(c.name) << c.code;
}

void TestVisibleText::controlsAreWrittenOut() {
    QFETCH(uint, control);
    // Each code in the table is below U+10000, so a single UTF-16 unit holds it.
    const QChar c{char16_t(control)};
    // Upper-case hex digits, filled with zeros up to four: 0x061C gives "61C" and then "<U+061C>".
    const QString mark = "<U+" + QString::number(control, 16).toUpper().rightJustified(4, '0') + ">";
    QVERIFY(VisibleText::isBidiControl(control));
    // Inside a name, at its start, at its end, twice and next to another control.
    const QList<QPair<QString, QString>> cases = {
        {QStringLiteral("invoice") + c + QStringLiteral("fdp.exe"), QStringLiteral("invoice") + mark + "fdp.exe"},
        {c + QStringLiteral("Rossi"), mark + "Rossi"},
        {QStringLiteral("Rossi") + c, "Rossi" + mark},
        {QString(c) + c, mark + mark},
        {QStringLiteral("a") + c + QChar(0x202C) + QStringLiteral("b"), "a" + mark + "<U+202C>b"},
    };
    for (const auto& [stored, shown] : cases) {
        const QString visible = VisibleText::of(stored);
        QCOMPARE(visible, shown);
        // Comparing with the expected text is not enough if that text were itself built wrongly,
        // so the result is also searched for any control left in it.
        for (const QChar each : visible)
            QVERIFY2(!VisibleText::isBidiControl(each.unicode()), qPrintable(visible));
        // The way back must give the stored text exactly, also where two marks stand side by side.
        QCOMPARE(VisibleText::restored(visible), stored);
    }
}

void TestVisibleText::otherTextIsKept_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Fattura 12.pdf");
    // A null QString equals an empty one for QCOMPARE, so this row does not tell which of the two
    // comes back.
    QTest::newRow("empty") << QString();
    QTest::newRow("accents") << QStringLiteral("Società Trasporti Nicolò");
    // Letters of a script written from right to left carry a direction but are not controls, so
    // they must pass untouched both ways.
    QTest::newRow("hebrew letters") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    QTest::newRow("arabic letters") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627");
    QTest::newRow("emoji (a surrogate pair)") << QStringLiteral("Camion \U0001F69A");
    // U+200D comes right before the left-to-right mark U+200E, so a range of controls that began
    // one code too early would fail here.
    QTest::newRow("zero-width joiner") << QStringLiteral("a\u200Db");
}

void TestVisibleText::otherTextIsKept() {
    QFETCH(QString, text);
    QCOMPARE(VisibleText::of(text), text);
    QCOMPARE(VisibleText::restored(text), text);
}

void TestVisibleText::onlyWrittenOutControlsTurnBack() {
    // A user's own "<U+0041>" is text; a written-out control is the control, in either case of its digits.
    QCOMPARE(VisibleText::restored(QStringLiteral("<U+0041> e <u+202e>")), QStringLiteral("<U+0041> e <u+202e>"));
    // The hex digits may be lower case but the U may not: "<u+202e>" above stays text, while here
    // eight characters turn into one.
    QCOMPARE(VisibleText::restored(QStringLiteral("x<U+202e>y")), QStringLiteral("x\u202Ey"));
    // Without its closing bracket a mark is plain text, also when the input ends in the middle of
    // it.
    QCOMPARE(VisibleText::restored(QStringLiteral("<U+202")), QStringLiteral("<U+202"));
}

// quoted() drops the blanks at both ends, writes controls out as of() does and puts the result
// between double quotes.
void TestVisibleText::quotedNamesAreTrimmed() {
    QCOMPARE(VisibleText::quoted(QStringLiteral("   Guasto  ")), QStringLiteral("\"Guasto\""));
    QCOMPARE(VisibleText::quoted(QStringLiteral(" a\u202Eb ")), QStringLiteral("\"a<U+202E>b\""));
    // A name of blanks alone still shows as a pair of quotes, not as nothing.
    QCOMPARE(VisibleText::quoted(QStringLiteral("   ")), QStringLiteral("\"\""));
}

QTEST_GUILESS_MAIN(TestVisibleText)
#include "tst_visible_text.moc"
