#include "core/utils/italian_text.h"

QString ItalianText::toName(const QString& name) {
    // The first letter without its accent: "È" and "à" are vowels too.
    const QString first = name.trimmed().left(1).normalized(QString::NormalizationForm_D).left(1).toLower();
    const bool vowel = !first.isEmpty() && QStringLiteral("aeiou").contains(first);
    return (vowel ? QStringLiteral("ad ") : QStringLiteral("a ")) + name;
}
