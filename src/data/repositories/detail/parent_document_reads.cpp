/*
 * Turns answer text into JSON or an int id, giving nullopt for malformed text and out-of-range
 * numbers.
 */
#include "data/repositories/detail/parent_document_reads.h"

#include <QRegularExpression>

#include <limits>

std::optional<ParentDocumentReads::Row> ParentDocumentReads::parse(const QString& body) {
    // The false turns parse exceptions off, so malformed text comes back as a discarded value.
    Row value = Row::parse(body.toStdString(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<int> ParentDocumentReads::intInRange(const Row& value) {
    // Large unsigned values are compared unsigned, since read as int64 they could wrap into the
    // accepted range. The caller must have checked that value is an integer.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= std::uint64_t(std::numeric_limits<int>::max()))
            return int(v);
        return std::nullopt;
    }
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v);
}

std::optional<int> ParentDocumentReads::wholeNumber(const QString& text) {
    static const QRegularExpression form(QStringLiteral(R"(^[+-]?[0-9]+$)"));
    const QString trimmed = text.trimmed();
    if (!form.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    // The pattern sets no length, so 3000000000 matches it and is turned down here.
    const int id = trimmed.toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}
