/*
 * Checks which form of the Italian preposition ItalianText::toName() puts before a name, judged by
 * the name's first character.
 */
#include "core/utils/italian_text.h"

#include <QtTest>

class TestItalianText : public QObject {
    Q_OBJECT

private slots:
    // "a" before a name, "ad" before one that starts with a vowel, whatever its case or accent.
    void toName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("consonant") << "Furgone 1"
                                   << "a Furgone 1";
        QTest::newRow("vowel") << "Autocarro"
                               << "ad Autocarro";
        QTest::newRow("lower-case vowel") << "iveco Daily"
                                          << "ad iveco Daily";
        QTest::newRow("accented vowel") << "Èlite"
                                        << "ad Èlite";
        // A digit takes "a", with no regard to how the number is spoken.
        QTest::newRow("digit") << "3 assi"
                               << "a 3 assi";
        // An e-mail address is treated like any other name.
        QTest::newRow("address") << "anna@verdi.it"
                                 << "ad anna@verdi.it";
    }
    void toName() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        // The whole text is compared, so the name must come back with its case and accents
        // untouched.
        QCOMPARE(ItalianText::toName(name), text);
    }
};

QTEST_MAIN(TestItalianText)
#include "tst_italian_text.moc"
