/*
 * Checks the editor's form rules as plain function calls that turn texts into colours, times and
 * dates, and values back into texts, without building a page or a dialog. Most checks are tables:
 * Qt Test runs a slot ending in _data first, then calls the slot of the same name once per row,
 * which fetches its columns by name. A parser answers unreadable text with an empty optional,
 * which the checks turn into an invalid QTime or QDate, so that one column can hold both outcomes.
 * No state passes from one check to another.
 */
#include "presentation/pages/editor/engagement_form_rules.h"

#include <QTest>

class TestEngagementFormRules : public QObject {
    Q_OBJECT
private slots:
    void hexToColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("argb");
        // The leading 00 is not taken as alpha: the &h form comes back fully opaque.
        QTest::newRow("stored") << "&h00FF5733" << 0xFFFF5733u;
        QTest::newRow("hash") << "#ff5733" << 0xFFFF5733u;
        // With a hash and eight digits the first pair is the alpha, so 80 is kept.
        QTest::newRow("alpha") << "#80FF5733" << 0x80FF5733u;
        // From here on the text is no colour, and the answer is the opaque fallback 0xFF4CAF50
        // rather than an invalid QColor.
        QTest::newRow("empty") << "" << 0xFF4CAF50u;
        QTest::newRow("hash alone") << "#" << 0xFF4CAF50u;
        QTest::newRow("five digits") << "#12345" << 0xFF4CAF50u;
        QTest::newRow("not hex") << "#GGHHII" << 0xFF4CAF50u;
    }
    void hexToColor() {
        QFETCH(QString, text);
        QFETCH(quint32, argb);
        QCOMPARE(EngagementFormRules::hexToColor(text).rgba(), argb);
    }

    // 10, 11 and 12 become 0A, 0B and 0C: one-digit channels are padded, letters are upper case
    // and the alpha is left out.
    void colorToHex() { QCOMPARE(EngagementFormRules::colorToHex(QColor(10, 11, 12)), QString("#0A0B0C")); }

    void parseTime_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time");
        QTest::newRow("short") << "9:5" << QTime(9, 5);
        QTest::newRow("blanks") << " 9 : 5 " << QTime(9, 5);
        QTest::newRow("24h") << "23:59" << QTime(23, 59);
        QTest::newRow("pm") << "9:05 PM" << QTime(21, 5);
        // Twelve is the odd hour of a 12-hour clock: 12 PM stays 12 and 12 AM becomes 0, while 9
        // PM above gains 12 and gives 21.
        QTest::newRow("noon") << "12:00 PM" << QTime(12, 0);
        QTest::newRow("midnight") << "12:10 AM" << QTime(0, 10);
        QTest::newRow("hour out of range") << "24:00" << QTime();
        QTest::newRow("letters") << "abc" << QTime();
        QTest::newRow("empty") << "" << QTime();
    }
    void parseTime() {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        const auto parsed = EngagementFormRules::parseTime(text);
        // QTime() is invalid and differs from QTime(0, 0), so a refused text cannot pass for
        // midnight.
        QCOMPARE(parsed.value_or(QTime()), time);
    }

    // Every text the editor writes reads back, under a 24-hour and a 12-hour clock.
    void timeTextsReadBack_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("evening");
        QTest::newRow("24h, it_IT") << "it_IT"
                                    << "18:05";
        QTest::newRow("24h, en_GB") << "en_GB"
                                    << "18:05";
        QTest::newRow("24h, C") << "C"
                                << "18:05";
        QTest::newRow("12h, en_US") << "en_US"
                                    << "6:05 PM";
        QTest::newRow("12h, en_AU") << "en_AU"
                                    << "6:05 PM";
    }
    void timeTextsReadBack() {
        QFETCH(QString, locale);
        QFETCH(QString, evening);
        const QLocale system(locale);
        // Reading back alone would also succeed if writer and reader shared a wrong format, so one
        // evening time is first pinned to the locale's exact text.
        QCOMPARE(EngagementFormRules::timeText(QTime(18, 5), system), evening);
        // Five-minute steps are the grid roundToFive yields; 288 of them cover the whole day, with
        // midnight and noon, where AM and PM change.
        for (int minutes = 0; minutes < 24 * 60; minutes += 5) {
            const QTime time(minutes / 60, minutes % 60);
            const QString text = EngagementFormRules::timeText(time, system);
            QCOMPARE(EngagementFormRules::parseTime(text).value_or(QTime()), time);
        }
    }

    void rounding() {
        // 57 is two minutes from 55 and three from 60, so it goes down; 58 goes up and carries
        // into the hour.
        QCOMPARE(EngagementFormRules::roundToFive(QTime(10, 57)), QTime(10, 55));
        QCOMPARE(EngagementFormRules::roundToFive(QTime(10, 58)), QTime(11, 0));
        // 24:00 is no valid QTime, so the result wraps to midnight and says nothing of the day
        // change.
        QCOMPARE(EngagementFormRules::roundToFive(QTime(23, 58)), QTime(0, 0));
    }

    // A typed date: days and months beyond their range roll over; anything but three numbers is no date.
    void parseDateLeniently_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "16/03/2026" << QDate(2026, 3, 16);
        QTest::newRow("short") << "1/2/2025" << QDate(2025, 2, 1);
        // February 2025 has 28 days, so day 31 lies three days past its end: 3 March.
        QTest::newRow("day beyond the month") << "31/02/2025" << QDate(2025, 3, 3);
        // Month 13 of 2025 is January 2026, so the year carries too.
        QTest::newRow("month beyond the year") << "01/13/2025" << QDate(2026, 1, 1);
        // Day 0 of March is the day before 1 March: the roll-over also works backwards.
        QTest::newRow("day zero") << "0/3/2026" << QDate(2026, 2, 28);
        QTest::newRow("two parts") << "16/03" << QDate();
        QTest::newRow("letters") << "aa/03/2026" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void parseDateLeniently() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(EngagementFormRules::parseDateLeniently(text).value_or(QDate()), date);
    }

    // What each field says of its text; an empty expectation is a text that can be saved.
    void fieldErrors_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("title empty") << "title"
                                     << ""
                                     << "Il titolo è obbligatorio";
        // A single blank passes as a title, so the text is not trimmed before the check.
        QTest::newRow("title") << "title"
                               << " "
                               << "";
        QTest::newRow("date empty") << "date"
                                    << ""
                                    << "Data obbligatoria";
        // parseDateLeniently reads this same text as 1 February 2025; the field check is stricter
        // about the written form.
        QTest::newRow("date short") << "date"
                                    << "1/2/2025"
                                    << "Formato data non valido (gg/mm/aaaa)";
        // The form is right here, so the message is about the date itself, which is refused
        // instead of rolling over to 3 March.
        QTest::newRow("date beyond the month") << "date"
                                               << "31/02/2025"
                                               << "Data non valida";
        QTest::newRow("date") << "date"
                              << "28/02/2025"
                              << "";
        QTest::newRow("start empty") << "start"
                                     << ""
                                     << "Ora inizio obbligatoria";
        QTest::newRow("end empty") << "end"
                                   << ""
                                   << "Ora fine obbligatoria";
        QTest::newRow("start unreadable") << "start"
                                          << "25:00"
                                          << "Formato non valido";
        QTest::newRow("end 12h") << "end"
                                 << "9:05 PM"
                                 << "";
        QTest::newRow("colour empty") << "colour"
                                      << ""
                                      << "";
        QTest::newRow("colour without hash") << "colour"
                                             << "FF5733"
                                             << "Formato colore non valido (es. #FF5733)";
        // hexToColor accepts this text, the field does not: a colour to be saved carries no alpha.
        QTest::newRow("colour with alpha") << "colour"
                                           << "#80FF5733"
                                           << "Formato colore non valido (es. #FF5733)";
        QTest::newRow("colour") << "colour"
                                << "#ff5733"
                                << "";
    }
    void fieldErrors() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, error);
        std::optional<QString> said;
        // Start and end share timeError, whose flag picks the wording for an empty text. A name
        // not listed here ends at colorError, so a new field needs its own branch.
        if (field == "title")
            said = EngagementFormRules::titleError(text);
        else if (field == "date")
            said = EngagementFormRules::dateError(text);
        else if (field == "start" || field == "end")
            said = EngagementFormRules::timeError(text, field == "start");
        else
            said = EngagementFormRules::colorError(text);
        // An empty optional matches a row's "" because QString equality treats null and empty
        // texts alike.
        QCOMPARE(said.value_or(QString()), error);
    }

    // The texts are computed while the table is built, so the rules have already run when texts()
    // compares its first row.
    void texts_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no selection") << EngagementFormRules::selectionCount(0) << "Nessuno selezionato";
        QTest::newRow("one selected") << EngagementFormRules::selectionCount(1) << "1 selezionati";
        // The later day comes first in the list and in the text: the order given is kept, not
        // sorted.
        QTest::newRow("days") << EngagementFormRules::dayList({QDate(2026, 3, 16), QDate(2026, 3, 7)})
                              << "16/03/2026, 07/03/2026";
        QTest::newRow("no stamp") << EngagementFormRules::stamp(std::nullopt) << "N/D";
        QTest::newRow("invalid stamp") << EngagementFormRules::stamp(QDateTime()) << "N/D";
        QTest::newRow("stamp") << EngagementFormRules::stamp(QDateTime(QDate(2026, 3, 16), QTime(9, 5), Qt::LocalTime))
                               << "16/03/2026 09:05";
    }
    void texts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }
};

// QTEST_MAIN supplies main(). The class is declared in a .cpp, so its moc output has to be
// included after it for the slots to be found.
QTEST_MAIN(TestEngagementFormRules)
#include "tst_engagement_form_rules.moc"
