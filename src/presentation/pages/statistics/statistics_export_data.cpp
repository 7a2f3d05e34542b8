/*
 * Composes the Italian titles, info lines and names for exporting the statistics as a workbook or
 * PDF. workbookTitle() is the base: the file name, the sheet name and most PDF titles derive from
 * it, so a change there shows in them too.
 */
#include "presentation/pages/statistics/statistics_export_data.h"

namespace {

// A missing value becomes empty text, so the title is still built, just without the number.
QString number(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}

// Pads with a zero: 3 becomes "03", while 12 stays as it is.
QString twoDigits(const std::optional<int>& value) {
    return value ? QStringLiteral("%1").arg(*value, 2, 10, QLatin1Char('0')) : QString();
}

QString replaced(QString text, const QString& characters) {
    for (QChar& c : text)
        if (characters.contains(c))
            c = u'-';
    return text;
}

} // namespace

QString StatisticsExportData::entityWord() const {
    return entity == EntityType::employee ? QStringLiteral("operatori") : QStringLiteral("veicoli");
}

QString StatisticsExportData::workbookTitle() const {
    switch (view) {
    case ViewType::total:
        return QStringLiteral("Statistiche ") + entityWord() + QStringLiteral(" Totali");
    case ViewType::yearly:
        return QStringLiteral("Statistiche ") + entityWord() + QStringLiteral(" - Anno ") + number(year);
    case ViewType::monthly:
        return QStringLiteral("Stat. ") + entityWord() + QStringLiteral(" - ") + twoDigits(month) + u'/' + number(year);
    }
    // Reached only if view holds none of the listed values.
    return {};
}

QString StatisticsExportData::pdfTitle() const {
    // Only the monthly title differs, with the full word and a dash: March 2024 gives "Statistiche
    // veicoli - 03-2024" here and "Stat. veicoli - 03/2024" in the workbook.
    if (view == ViewType::monthly)
        return QStringLiteral("Statistiche ") + entityWord() + QStringLiteral(" - ") + twoDigits(month) + u'-' +
               number(year);
    return workbookTitle();
}

QString StatisticsExportData::viewLine() const {
    switch (view) {
    case ViewType::total:
        return QStringLiteral("Vista: Totale");
    case ViewType::yearly:
        return QStringLiteral("Vista: Annuale - Anno: ") + number(year);
    case ViewType::monthly:
        // The month is not padded here: March 2024 reads "3/2024".
        return QStringLiteral("Vista: Mensile - Mese: ") + number(month) + u'/' + number(year);
    }
    return {};
}

QString StatisticsExportData::generationLine() const {
    return QStringLiteral("Generato il: ") + generatedAt.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString StatisticsExportData::pdfHeading() const {
    return entity == EntityType::employee ? QStringLiteral("Statistiche Operatori")
                                          : QStringLiteral("Statistiche Veicoli");
}

QString StatisticsExportData::workbookFileName() const {
    // The monthly title's slash becomes a dash, as it would otherwise split the name into a folder
    // and a file.
    return replaced(workbookTitle(), QStringLiteral("\\/*?:\"<>|")) + QStringLiteral(".xlsx");
}

QString StatisticsExportData::sheetName() const {
    constexpr int longest = 31;
    QString name = replaced(workbookTitle(), QStringLiteral("[]:*?/\\"));
    // Cut at the end, a long title would lose its year: the word is shortened as the monthly titles have it.
    const QString word = QStringLiteral("Statistiche");
    // "Statistiche operatori - Anno 2024" has 33 characters and drops to 27 with "Stat."; the same
    // title for "veicoli" has exactly 31 and stays whole.
    if (name.size() > longest && name.startsWith(word))
        name.replace(0, word.size(), QStringLiteral("Stat."));
    return name.left(longest);
}
