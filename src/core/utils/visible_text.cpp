/*
 * Writes bidirectional controls out as visible escapes and turns them back, with isBidiControl()
 * deciding in both directions, so that both agree on which characters are escaped.
 */
#include "core/utils/visible_text.h"

#include <QRegularExpression>

namespace VisibleText {

bool isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

QString of(const QString& text) {
    // The controls are all in the basic plane: one code unit each.
    qsizetype i = 0;
    while (i < text.size() && !isBidiControl(text[i].unicode()))
        ++i;
    if (i == text.size())
        return text;
    // The part before the first control needs no escaping, so it is taken whole and the loop goes
    // on from i.
    QString shown = text.left(i);
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // U+061C gives "61c", then "61C", padded to "061C", since restored() matches exactly four
        // digits.
        if (isBidiControl(c))
            shown += QStringLiteral("<U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0') + u'>';
        else
            shown += QChar(c);
    }
    return shown;
}

QString quoted(const QString& name) {
    return u'"' + of(name.trimmed()) + u'"';
}

QString restored(const QString& shown) {
    if (!shown.contains(QStringLiteral("<U+"), Qt::CaseInsensitive))
        return shown;
    static const QRegularExpression escape(QStringLiteral("<U\\+([0-9A-Fa-f]{4})>"));
    QString text;
    qsizetype from = 0;
    for (auto it = escape.globalMatch(shown); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const char32_t c = match.captured(1).toUInt(nullptr, 16);
        // In "a<U+202E>b" this copies "a", the match becomes the control, from moves to 9, and the
        // tail "b" is added after the loop.
        text += shown.mid(from, match.capturedStart() - from);
        // Only what of() writes out turns back; any other "<U+....>" is the user's own text.
        text += isBidiControl(c) ? QString(QChar(char16_t(c))) : match.captured();
        from = match.capturedEnd();
    }
    text += shown.mid(from);
    return text;
}

} // namespace VisibleText
