#pragma once

#include "presentation/pages/statistics/statistics_export_data.h"

#include <QByteArray>
#include <QPageLayout>

class PdfFontLoader;
class QPagedPaintDevice;

// The PDF form of the statistics: on A4 portrait with margins of 32 points, the heading, the view line and the
// generation line, a gap of 20 points and a table of the three columns (widths 3 : 1.5 : 1.5, bold header row
// repeated on every page, a thin grid) that flows over as many pages as it needs.
namespace StatisticsPdf {

QPageLayout pageLayout();
// Draws the document onto a paged device (a PDF writer or a printer) through the fonts loaded by the loader.
void paint(QPagedPaintDevice& device, const StatisticsExportData& data, const PdfFontLoader& fonts);
// The document as PDF bytes, its title the PDF title.
QByteArray encode(const StatisticsExportData& data, const PdfFontLoader& fonts);

} // namespace StatisticsPdf
