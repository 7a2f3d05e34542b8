// The UTF-8 check of answers against Qt's strict decoder, with each sequence at every place of an eight-byte word
// and across the end of one, and inside and across the end of a 64-byte block.
#include "core/utils/utf8.h"

#include <QStringDecoder>
#include <QTest>

class TestUtf8 : public QObject {
    Q_OBJECT

private slots:
    void sameAsStrictDecoder_data();
    void sameAsStrictDecoder();
};

void TestUtf8::sameAsStrictDecoder_data() {
    QTest::addColumn<QByteArray>("sequence");
    QTest::newRow("ASCII") << QByteArray("plain text");
    QTest::newRow("two bytes") << QByteArray("\xC3\xA8");
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC");
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80");
    QTest::newRow("a control character") << QByteArray("\x01\x1F");
    // C0 80 spreads U+0000, which fits one byte, over two; UTF-8 allows only the shortest form.
    QTest::newRow("overlong two") << QByteArray("\xC0\x80");
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\x80");
    QTest::newRow("overlong four") << QByteArray("\xF0\x80\x80\x80");
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80");
    // F4 90 80 80 would be U+110000, one past the last code point.
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80");
    QTest::newRow("a lone continuation") << QByteArray("\x80");
    QTest::newRow("FF") << QByteArray("\xFF");
    // E2 announces three bytes. With nothing after it the text simply ends too soon; otherwise a
    // 'z' stands where the last continuation is due.
    QTest::newRow("cut short") << QByteArray("\xE2\x82");
    QTest::newRow("ASCII inside a sequence") << QByteArray("\xE2\x41\xAC");
}

void TestUtf8::sameAsStrictDecoder() {
    QFETCH(QByteArray, sequence);
    // Up to 7 bytes before try each place in a word; 63 splits a two-byte sequence evenly across
    // the end of the first 64 bytes.
    for (const int before : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 60, 63, 64, 65, 130}) {
        for (const int after : {0, 1, 7, 8, 12, 64, 70}) {
            const QByteArray text = QByteArray(before, 'a') + sequence + QByteArray(after, 'z');
            // Stateless makes a sequence cut off at the end an error at once, not a remainder held
            // for a next call.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The conversion to QString is what runs the decoder, so hasError() means nothing
            // before this line.
            [[maybe_unused]] const QString decoded = decoder.decode(text);
            QVERIFY2(Utf8::isWellFormed(text.constData(), std::size_t(text.size())) == !decoder.hasError(),
                     qPrintable(QStringLiteral("%1 before, %2 after").arg(before).arg(after)));
        }
    }
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
