/*
 * Converts colours to text and back. Both parses strip "#" and may add an opaque alpha, then leave
 * the digits to parseArgb; they differ in how many "#" they remove and in what they count before
 * adding the alpha.
 */
#include "core/theme/color_text.h"

QString ColorText::toText(const QColor& color) {
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

std::optional<QColor> ColorText::parseArgb(const QString& digits) {
    // Only plain hexadecimal digits; more than 16 would not fit the 64 bits the number is read into.
    if (digits.isEmpty() || digits.size() > 16)
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        int digit;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        else
            return std::nullopt;
        // Sixteen digits of four bits fill the 64 bits exactly. The mask below then keeps the last
        // eight digits, so "12FF0000FF" reads as 0xFF0000FF.
        value = (value << 4) | quint64(digit);
    }
    return QColor::fromRgba(static_cast<QRgb>(value & 0xFFFFFFFFu));
}

std::optional<QColor> ColorText::parseStrict(const QString& text) {
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    if (digits.size() == 6)
        digits.prepend(QStringLiteral("FF"));
    return parseArgb(digits);
}

std::optional<QColor> ColorText::tryParseLenient(const QString& text) {
    // The length is taken with "#" still in: "#FF0000" has 7 characters and becomes "ffFF0000".
    // Seven bare digits get the prefix too, so "1234567" gives 0xF1234567, where parseStrict gives
    // 0x01234567.
    QString digits = (text.size() == 6 || text.size() == 7) ? QStringLiteral("ff") : QString();
    QString rest = text;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.remove(hash, 1);
    digits += rest;
    return parseArgb(digits);
}

QColor ColorText::parseLenient(const QString& text) {
    return tryParseLenient(text).value_or(QColor::fromRgba(0xFF9E9E9E));
}
