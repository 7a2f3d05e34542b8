#pragma once

#include "presentation/pages/statistics/statistics_row.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What both exports are made of: the rows shown, filtered and sorted as on screen, the choice they were loaded
// for, the three column headers of the moment and the time of the export.
struct StatisticsExportData {
    EntityType entity = EntityType::employee;
    ViewType view = ViewType::total;
    std::optional<int> year;
    std::optional<int> month;
    QStringList headers;
    QList<StatisticsRow> rows;
    QDateTime generatedAt;

    // "operatori" or "veicoli".
    QString entityWord() const;
    // "Statistiche operatori Totali", "Statistiche veicoli - Anno 2025", "Stat. operatori - 03/2025".
    QString workbookTitle() const;
    // As the workbook's, except the month "Statistiche operatori - 03-2025".
    QString pdfTitle() const;
    // "Vista: Totale", "Vista: Annuale - Anno: 2025", "Vista: Mensile - Mese: 3/2025".
    QString viewLine() const;
    // "Generato il: dd/MM/yyyy HH:mm".
    QString generationLine() const;
    // "Statistiche Operatori" or "Statistiche Veicoli", the PDF's heading.
    QString pdfHeading() const;
    // The workbook title with \ / * ? : " < > | as "-", and ".xlsx".
    QString workbookFileName() const;
    // The workbook title with [ ] : * ? / \ as "-" in the 31 characters a sheet name may hold; a longer title
    // shortens "Statistiche" to "Stat." ("Stat. operatori - Anno 2025").
    QString sheetName() const;
};
