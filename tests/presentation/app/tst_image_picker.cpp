/*
 * Checks how a picked picture file becomes the JPEG that is uploaded, and how failures are put
 * into words. Building a PreparedPicture does all the work: it reads the file, scales it, writes
 * the result to the private folder and throws a UserFacingException when the file can't be used;
 * destroying it removes the result. The tests therefore look at the file behind path() while the
 * object lives and at the folder after it is gone. The last test needs no picture and checks only
 * the texts made from exceptions.
 */
#include "../pages/registers/picture_files.h"
#include "core/api/general_exception.h"
#include "core/api/service_answer_exception.h"
#include "presentation/app/prepared_picture.h"
#include "presentation/app/user_error_text.h"
#include "presentation/app/user_facing_exception.h"
#include "presentation/utils/private_temp_folder.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

// What a picked photo is made into before it is uploaded.
class TestImagePicker : public QObject {
    Q_OBJECT
private slots:
    // Scaled down to the width asked for, never up, with its proportions, as a JPEG in the private folder that goes
    // with the prepared picture.
    void scaledToTheWidthAsJpeg_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("maxWidth");
        QTest::addColumn<QSize>("result");
        // Height follows width: 1500 × 1024 / 3000 = 512.
        QTest::newRow("wide PNG, company") << "PNG" << QSize(3000, 1500) << 1024 << QSize(1024, 512);
        QTest::newRow("small PNG kept") << "PNG" << QSize(300, 200) << 1024 << QSize(300, 200);
        // Only the width is limited: 4000 × 500 / 2000 gives a height of 1000, which is twice the
        // limit and still accepted.
        QTest::newRow("tall JPEG, register") << "JPEG" << QSize(2000, 4000) << 500 << QSize(500, 1000);
        // 4000 × 1024 / 6000 is 682.67, so the expected 683 also fixes that the height is rounded
        // and not cut off.
        QTest::newRow("large JPEG, company") << "JPEG" << QSize(6000, 4000) << 1024 << QSize(1024, 683);
        QTest::newRow("BMP") << "BMP" << QSize(1200, 900) << 500 << QSize(500, 375);
    }
    void scaledToTheWidthAsJpeg() {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(int, maxWidth);
        QFETCH(QSize, result);
        QTemporaryDir dir;
        const QString file = dir.filePath("foto." + format.toLower());
        QVERIFY(PictureFiles::picture(file, size.width(), size.height(), qPrintable(format)));
        // Kept outside the block below, so the path can still be asked for once the picture is
        // destroyed.
        QString path;
        {
            const ImagePicker::PreparedPicture picture(file, {maxWidth, 80});
            path = picture.path();
            QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(PrivateTempFolder::path()).absoluteFilePath());
            // Masks the permissions down to the two read bits of group and others; neither may be
            // set.
            QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            // The reader takes the size from the header; the read() below is what shows that the
            // pixel data decodes too.
            QCOMPARE(reader.size(), result);
            const QImage read = reader.read();
            // A threshold and not an exact colour, because JPEG compression shifts values
            // slightly.
            QCOMPARE(QColor(read.pixel(read.width() / 2, read.height() / 2)).red() > 180, true);
        }
        // The block has ended and the PreparedPicture with it, so its file must be gone.
        QVERIFY(!QFileInfo::exists(path));
    }

    // A JPEG has no transparency: what was see-through comes out white, not black.
    void transparencyBecomesWhite() {
        QTemporaryDir dir;
        const QString file = dir.filePath("logo.png");
        QImage image(200, 100, QImage::Format_ARGB32);
        // Qt::transparent is black with zero alpha. Simply dropping the alpha would turn the whole
        // picture black, which is what the grey check below would catch.
        image.fill(Qt::transparent);
        QVERIFY(image.save(file, "PNG"));
        const ImagePicker::PreparedPicture picture(file, ImagePicker::companyPicture);
        const QImage read(picture.path());
        // White is 255; the margin down to 240 leaves room for JPEG loss.
        QVERIFY(qGray(read.pixel(100, 50)) > 240);
    }

    // Refusals are the app's own words and print as they read.
    void refusals_data() {
        // The first column is a key for the branches in refusals(), not a file name.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("words");
        // Matches no branch in refusals(), so nothing is written and the path leads nowhere.
        QTest::newRow("missing") << "missing"
                                 << "Il file scelto non esiste più.";
        QTest::newRow("empty file") << "empty"
                                    << "Il file scelto non è un'immagine.";
        QTest::newRow("text named .jpg") << "text"
                                         << "Il file scelto non è un'immagine.";
        QTest::newRow("JPEG cut to its first third") << "cut jpeg"
                                                     << "L'immagine scelta è danneggiata o non si può leggere.";
        QTest::newRow("JPEG cut to two thirds") << "cut jpeg 2/3"
                                                << "L'immagine scelta è danneggiata o non si può leggere.";
        QTest::newRow("PNG cut to two thirds") << "cut png"
                                               << "L'immagine scelta è danneggiata o non si può leggere.";
        // The expected text repeats both dimensions, so they must be known before the picture is
        // refused.
        QTest::newRow("header of 20000 x 20000")
            << "bomb"
            << "L'immagine ha troppi pixel (20000 × 20000): scegline una più piccola.";
        QTest::newRow("cut short") << "cut"
                                   << "L'immagine scelta è danneggiata o non si può leggere.";
    }
    void refusals() {
        QFETCH(QString, file);
        QFETCH(QString, words);
        QTemporaryDir dir;
        // Every row uses this name, the PNG ones too, so the suffix tells nothing about the
        // content.
        const QString path = dir.filePath("foto.jpg");
        if (file == "empty")
            QVERIFY(PictureFiles::write(path, {}));
        else if (file == "text")
            QVERIFY(PictureFiles::write(path, "solo testo\n"));
        else if (file == "cut jpeg")
            QVERIFY(PictureFiles::cutPicture(path, 1200, 900, "JPEG", 1.0 / 3));
        else if (file == "cut jpeg 2/3")
            QVERIFY(PictureFiles::cutPicture(path, 1200, 900, "JPEG", 2.0 / 3));
        else if (file == "cut png")
            QVERIFY(PictureFiles::cutPicture(path, 1200, 900, "PNG", 2.0 / 3));
        else if (file == "bomb")
            QVERIFY(PictureFiles::bombPng(path, 20000, 20000));
        else if (file == "cut") {
            QVERIFY(PictureFiles::picture(path, 400, 300, "PNG"));
            QFile f(path);
            // ReadWrite keeps the existing bytes, where WriteOnly alone would empty the file and
            // leave nothing to halve. The file closes at the end of this branch, before the
            // picture is opened.
            QVERIFY(f.open(QIODevice::ReadWrite));
            // The header stays; the picture's data is cut.
            QVERIFY(f.resize(f.size() / 2));
        }
        // Counted beforehand, and not assumed to be zero, because the folder may already hold
        // files. A refusal must leave the count as it was, so no half-made JPEG stays behind.
        const int before = int(QDir(PrivateTempFolder::path()).entryList(QDir::Files).size());
        try {
            const ImagePicker::PreparedPicture picture(path, ImagePicker::companyPicture);
            QFAIL("accepted");
        } catch (const UserFacingException& refused) {
            // Compared whole, so a prefix such as "Exception: " would fail the row. An exception
            // of another type isn't caught here and fails the test as well.
            QCOMPARE(refused.toString(), words);
        }
        QCOMPARE(int(QDir(PrivateTempFolder::path()).entryList(QDir::Files).size()), before);
    }

    // The cap is on what is sent and on what decoding costs, not on the picked file: a PNG of 10 megapixels and
    // about 29 MB goes out as a JPEG of the register's width and a fraction of its bytes; a small PNG padded to
    // 30 MB is taken too.
    void theCapIsOnWhatIsSentNotOnTheFile_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("3200 x 3200 PNG of noise") << "large";
        QTest::newRow("small PNG padded to 30 MB") << "padded";
    }
    void theCapIsOnWhatIsSentNotOnTheFile() {
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString path = dir.filePath("foto.png");
        if (file == "large") {
            QImage image(3200, 3200, QImage::Format_RGB32);
            // A fixed start value gives the same noise on every run. The multiplication wraps at
            // 32 bits, which is well defined for an unsigned type.
            quint32 seed = 12345;
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The upper 24 bits become red, green and blue, with alpha set to full. Noise
                    // hardly compresses: 3200 × 3200 pixels at 3 bytes are about 30.7 million
                    // bytes, and the PNG stays near that size.
                    line[x] = 0xFF000000u | (seed >> 8);
                }
            }
            QImageWriter writer(path, "png");
            writer.setCompression(1);
            QVERIFY(writer.write(image));
            // Makes sure the premise holds: the picked file alone is over the upload limit, and
            // yet it must be accepted.
            QVERIFY(QFileInfo(path).size() > ImagePicker::maxUploadBytes);
        } else {
            QVERIFY(PictureFiles::paddedPng(path, 30LL << 20));
        }
        const ImagePicker::PreparedPicture picture(path, ImagePicker::registerPicture);
        QImageReader reader(picture.path());
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        // The noise is scaled from 3200 down to 500, while the padded picture is narrower than the
        // limit and keeps its 64 pixels.
        QCOMPARE(reader.size().width(), file == "large" ? 500 : 64);
        // 1 << 20 is 1,048,576 bytes, so the 30 MB of padding can't have been carried into the
        // result.
        QVERIFY(QFileInfo(picture.path()).size() < 1 << 20);
    }

    // The service's refusals in words, never its raw answer.
    void serviceStatusInWords() {
        const auto failure = std::make_exception_ptr(
            ServiceAnswerException("Errore durante l'upload dell'immagine: 413 {\"error\":\"x\"}", 413));
        // The status 413 selects a fixed sentence, and the exception's own message, with its piece
        // of JSON, doesn't appear at all.
        QCOMPARE(UserErrorText::of(failure), QString("I dati inviati sono troppo grandi per il servizio dati."));
        const auto other = std::make_exception_ptr(GeneralException("Connessione lenta o assente. Riprova più tardi."));
        // An exception without a service status keeps its message, with "Exception: " in front.
        QCOMPARE(UserErrorText::of(other), QString("Exception: Connessione lenta o assente. Riprova più tardi."));
        QVERIFY(!UserErrorText::forServiceStatus(503).contains('{'));
    }
};

QTEST_MAIN(TestImagePicker)
#include "tst_image_picker.moc"
