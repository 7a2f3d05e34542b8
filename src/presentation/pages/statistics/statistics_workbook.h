#pragma once

#include "presentation/pages/statistics/statistics_export_data.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The XLSX form of the statistics: the title, view and generation rows merged over A to C, a blank row, the header
// in row 5 and one row per statistics row, the name merged over A to C, engagements in D, hours in E.
namespace StatisticsWorkbook {

// Writes the workbook to scratchPath (a file in a folder of ours; libxlsxwriter writes only to files) and gives its
// bytes; empty when the writer failed or wrote nothing. The scratch file is removed.
QByteArray encode(const StatisticsExportData& data, const QString& scratchPath);

// Encodes the workbook and saves it as folder/<file name>, replacing a file of that name. Gives the saved path,
// or nothing when no bytes came out or the file could not be written (the cause goes to the console).
std::optional<QString> writeFile(const StatisticsExportData& data, const QString& folder);

} // namespace StatisticsWorkbook
