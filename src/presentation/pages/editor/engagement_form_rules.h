#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>

// The engagement editor's texts: colours, times and dates as the form shows and reads them, and what a field says
// when its text cannot be saved. Pure functions; the one seam is the system locale that picks the clock's form.
class EngagementFormRules {
public:
    static QColor defaultColor() { return QColor::fromRgba(0xFF4CAF50); }

    // The two colour readers of the editor: a text that cannot be read is green; the alpha is not written.
    static QColor hexToColor(const QString& text);
    static QString colorToHex(const QColor& color);
    // "#" and six hexadecimal digits: the only colour text the field takes while typing.
    static bool isColorText(const QString& text);

    // A time typed or written by the editor; none when it cannot be read.
    static std::optional<QTime> parseTime(const QString& text);
    // The editor's time text: "HH:mm" when the system's clock has 24 hours, else the 12-hour form with its marker.
    static QString timeText(const QTime& time, const QLocale& system = systemLocale());
    // The locale whose time format tells a 12-hour clock from a 24-hour one: the system's, since the app's own
    // locale is en_US whatever the system is set to. Tests stand in another system; none gives the real one back.
    static QLocale systemLocale();
    static void setSystemLocale(std::optional<QLocale> locale);
    // The minute brought to the nearest multiple of five (60 goes to the next hour).
    static QTime roundToFive(const QTime& time);

    // "dd/MM/yyyy", as the date field and the notices write a day.
    static QString dateText(const QDate& day);
    // "d/m/y" read leniently, values beyond their range rolling over; none for any other text.
    static std::optional<QDate> parseDateLeniently(const QString& text);
    // Days as a notice names them: "16/03/2026, 17/03/2026".
    static QString dayList(const QList<QDate>& days);
    // A creation or change moment of the information line; "N/D" when there is none.
    static QString stamp(const std::optional<QDateTime>& moment);
    // The count under a resource selector.
    static QString selectionCount(int count);

    // What a field says about its text; none when the text can be saved.
    static std::optional<QString> titleError(const QString& text);
    static std::optional<QString> dateError(const QString& text);
    static std::optional<QString> timeError(const QString& text, bool start);
    static std::optional<QString> colorError(const QString& text);
};
