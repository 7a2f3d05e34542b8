#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The colour texts of the preferences: written as "#RRGGBB", read back by one of two parses.
class ColorText {
public:
    // "#" and the upper-case red, green and blue digits; the alpha is not written.
    static QString toText(const QColor& color);

    // Every "#" removed, "FF" put in front of exactly six digits, read as ARGB (low 32 bits).
    // Nothing when the rest is not a hexadecimal number.
    static std::optional<QColor> parseStrict(const QString& text);

    // "ff" put in front when the whole text has 6 or 7 characters, the first "#" removed, read as ARGB.
    // Nothing when that is not a hexadecimal number.
    static std::optional<QColor> tryParseLenient(const QString& text);
    // As tryParseLenient, grey (0xFF9E9E9E) for an unreadable text.
    static QColor parseLenient(const QString& text);

private:
    static std::optional<QColor> parseArgb(const QString& digits);
};
