#include "presentation/pages/editor/engagement_form_rules.h"

#include "core/theme/color_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {
// The setter and the reader share this one slot through the returned reference; it starts empty,
// which means the real system locale.
std::optional<QLocale>& standInSystem() {
    static std::optional<QLocale> locale;
    return locale;
}
} // namespace

// Strips the prefix and any "#", then goes by length: "&h004CAF50" and "#4CAF50" both become
// "ff4CAF50", while eight digits are taken as alpha, red, green, blue. Any other length, the empty
// text included, gives the default colour.
QColor EngagementFormRules::hexToColor(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QStringLiteral("&h00"));
    cleaned.remove(QLatin1Char('#'));
    cleaned.prepend(QLatin1Char('#'));
    QString digits;
    if (cleaned.size() == 7)
        digits = QStringLiteral("ff") + cleaned.mid(1);
    else if (cleaned.size() == 9)
        digits = cleaned.mid(1);
    else
        return defaultColor();
    // Eight hexadecimal digits always fit a 32-bit value, and the pattern keeps out signs or
    // prefixes that a number conversion might take.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{8}$"));
    if (!hex.match(digits).hasMatch())
        return defaultColor();
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(value) : defaultColor();
}

QString EngagementFormRules::colorToHex(const QColor& color) {
    return ColorText::toText(color);
}

bool EngagementFormRules::isColorText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9a-fA-F]{6})$"));
    return pattern.match(text).hasMatch();
}

// As timeText's default argument this runs at each call, so a locale set later affects the next
// text written, not those already in the fields.
QLocale EngagementFormRules::systemLocale() {
    return standInSystem().value_or(QLocale::system());
}

void EngagementFormRules::setSystemLocale(std::optional<QLocale> locale) {
    standInSystem() = std::move(locale);
}

QString EngagementFormRules::timeText(const QTime& time, const QLocale& system) {
    // The AM/PM marker of the format, outside its quoted literal texts, is what makes a clock 12-hour.
    static const QRegularExpression quoted(QStringLiteral("'[^']*'"));
    const QString format = system.timeFormat(QLocale::ShortFormat).remove(quoted);
    const bool twelveHour = format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
    if (!twelveHour)
        return time.toString(QStringLiteral("HH:mm"));
    // Hours 0 and 12 both leave 0 here and are written as 12: 00:05 gives "12:05 AM", 12:05 gives
    // "12:05 PM".
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    // The markers are fixed, not taken from the locale, so parseTime can read back what is written
    // here.
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// Tries the 24-hour form first, then the 12-hour form with its marker, then Qt's strict reading;
// the first that succeeds wins.
std::optional<QTime> EngagementFormRules::parseTime(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    const QString lower = text.toLower();
    if (!lower.contains(QLatin1Char('a')) && !lower.contains(QLatin1Char('p')) && !lower.contains(QLatin1Char('m'))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        if (parts.size() == 2) {
            bool hourOk = false;
            bool minuteOk = false;
            // Each part is trimmed and needs no leading zero, so "9:5" reads as 09:05.
            const int hour = parts[0].trimmed().toInt(&hourOk);
            const int minute = parts[1].trimmed().toInt(&minuteOk);
            if (hourOk && minuteOk && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59)
                return QTime(hour, minute);
        }
    }
    // A 12-hour text with its marker ("9:05 PM", "9:05pm", "9:05 p.m.").
    static const QRegularExpression twelve(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[:.]\\s*(\\d{1,2})\\s*([ap])\\.?\\s*(m\\.?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = twelve.match(text);
    if (match.hasMatch()) {
        const int hour = match.captured(1).toInt();
        const int minute = match.captured(2).toInt();
        if (hour >= 1 && hour <= 12 && minute >= 0 && minute <= 59) {
            const bool pm = match.captured(3).compare(QStringLiteral("p"), Qt::CaseInsensitive) == 0;
            // The modulo turns 12 into 0 before the afternoon's 12 is added: "12:30 AM" is 00:30,
            // "12:30 PM" is 12:30, "9:05 PM" is 21:05.
            return QTime((hour % 12) + (pm ? 12 : 0), minute);
        }
    }
    const QTime strict = QTime::fromString(text.trimmed(), QStringLiteral("HH:mm"));
    if (strict.isValid())
        return strict;
    return std::nullopt;
}

QTime EngagementFormRules::roundToFive(const QTime& time) {
    const int m = int(std::lround(time.minute() / 5.0)) * 5;
    // Minute 57 rounds to 55 but 58 to 60, which QTime does not accept. The hour wraps at
    // midnight, so 23:58 becomes 00:00 and the caller's date is untouched.
    if (m == 60)
        return QTime((time.hour() + 1) % 24, 0);
    return QTime(time.hour(), m);
}

QString EngagementFormRules::dateText(const QDate& day) {
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

// Counts from 1 January, months before days, so the month step never meets a short month's end:
// "31/02/2026" goes to 1 February, then 30 days on to 3 March.
std::optional<QDate> EngagementFormRules::parseDateLeniently(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    bool dayOk = false;
    bool monthOk = false;
    bool yearOk = false;
    const int day = parts[0].toInt(&dayOk);
    const int month = parts[1].toInt(&monthOk);
    const int year = parts[2].toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk)
        return std::nullopt;
    // Out-of-range months and days roll over, as a calendar's own date arithmetic does.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    // QDate has no year 0, so a text with that year ends here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString EngagementFormRules::dayList(const QList<QDate>& days) {
    QStringList texts;
    for (const auto& d : days)
        texts << dateText(d);
    return texts.join(QStringLiteral(", "));
}

QString EngagementFormRules::stamp(const std::optional<QDateTime>& moment) {
    if (!moment || !moment->isValid())
        return QStringLiteral("N/D");
    return moment->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString EngagementFormRules::selectionCount(int count) {
    return count < 1 ? QStringLiteral("Nessuno selezionato") : QString::number(count) + QStringLiteral(" selezionati");
}

std::optional<QString> EngagementFormRules::titleError(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Il titolo è obbligatorio");
    return std::nullopt;
}

// Stricter than parseDateLeniently: "1/2/2026" fails the pattern, and "31/02/2026" passes it but
// fails the calendar check.
std::optional<QString> EngagementFormRules::dateError(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    if (text.isEmpty())
        return QStringLiteral("Data obbligatoria");
    if (!pattern.match(text).hasMatch())
        return QStringLiteral("Formato data non valido (gg/mm/aaaa)");
    if (!QDate::fromString(text, QStringLiteral("dd/MM/yyyy")).isValid())
        return QStringLiteral("Data non valida");
    return std::nullopt;
}

// Accepts exactly what parseTime reads; the start flag only picks the wording for an empty field.
std::optional<QString> EngagementFormRules::timeError(const QString& text, bool start) {
    if (text.isEmpty())
        return start ? QStringLiteral("Ora inizio obbligatoria") : QStringLiteral("Ora fine obbligatoria");
    if (!parseTime(text))
        return QStringLiteral("Formato non valido");
    return std::nullopt;
}

// The colour is optional, so an empty text is no error.
std::optional<QString> EngagementFormRules::colorError(const QString& text) {
    if (!text.isEmpty() && !isColorText(text))
        return QStringLiteral("Formato colore non valido (es. #FF5733)");
    return std::nullopt;
}
