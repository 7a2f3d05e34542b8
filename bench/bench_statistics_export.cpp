// Exports of 10,000 statistics rows. The workbook export (everything the page does but the share sheet: the
// libxlsxwriter file in the private folder, its bytes read back and saved under the workbook's name) against a bare
// libxlsxwriter loop writing the same cells, merges and formats to a file; target within 1.3x. The PDF export (the
// header block and the table with its grid, the header row on every page) against a bare QPdfWriter/QPainter loop
// drawing the same texts in the same fonts, one line per row with page breaks; target within 2x.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"
#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_workbook.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/private_temp_folder.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kRounds = 7;

StatisticsExportData exportData() {
    StatisticsExportData data;
    data.entity = EntityType::employee;
    data.view = ViewType::monthly;
    data.year = 2025;
    data.month = 3;
    data.headers = {"Operatore", "Tot. Interventi", "Tot. Ore"};
    data.generatedAt = QDateTime(QDate(2025, 3, 15), QTime(10, 30));
    for (int i = 0; i < kRows; ++i) {
        StatisticsRow row;
        row.id = i + 1;
        row.name = QStringLiteral("Nome%1").arg(i);
        row.surname = QStringLiteral("Cognome%1").arg(i % 97);
        row.totalEngagements = kRows - i;
        row.totalHours = (i % 400) * 0.25;
        data.rows.append(row);
    }
    return data;
}

// The same sheet written straight with libxlsxwriter.
void bareWorkbook(const StatisticsExportData& data, const QString& path) {
    lxw_workbook* workbook = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Stat. operatori - 03-2025");
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_font_size(title, 16);
    lxw_format* view = workbook_add_format(workbook);
    format_set_align(view, LXW_ALIGN_CENTER);
    lxw_format* generated = workbook_add_format(workbook);
    format_set_align(generated, LXW_ALIGN_CENTER);
    format_set_italic(generated);
    format_set_font_size(generated, 10);
    lxw_format* header = workbook_add_format(workbook);
    format_set_bold(header);
    format_set_border(header, LXW_BORDER_THIN);
    lxw_format* cell = workbook_add_format(workbook);
    format_set_border(cell, LXW_BORDER_THIN);
    worksheet_merge_range(sheet, 0, 0, 0, 2, "Stat. operatori - 03/2025", title);
    worksheet_merge_range(sheet, 1, 0, 1, 2, "Vista: Mensile - Mese: 3/2025", view);
    worksheet_merge_range(sheet, 2, 0, 2, 2, "Generato il: 15/03/2025 10:30", generated);
    worksheet_write_string(sheet, 3, 0, "  ", nullptr);
    worksheet_merge_range(sheet, 4, 0, 4, 2, "Operatore", header);
    worksheet_write_string(sheet, 4, 3, "Tot. Interventi", header);
    worksheet_write_string(sheet, 4, 4, "Tot. Ore", header);
    for (int i = 0; i < int(data.rows.size()); ++i) {
        const auto r = lxw_row_t(5 + i);
        const QByteArray name = data.rows[i].exportName(data.entity).toUtf8();
        worksheet_merge_range(sheet, r, 0, r, 2, name.constData(), cell);
        worksheet_write_number(sheet, r, 3, data.rows[i].totalEngagements, cell);
        worksheet_write_number(sheet, r, 4, std::round(data.rows[i].totalHours * 2) / 2, cell);
    }
    workbook_close(workbook);
}

// The same texts in the same fonts, one line per row, a new page when the page is full.
QByteArray barePdf(const StatisticsExportData& data) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(StatisticsPdf::pageLayout());
        QPainter painter(&writer);
        const double scale = writer.logicalDpiX() / 72.0;
        painter.scale(scale, scale);
        const double height = writer.pageLayout().paintRect(QPageLayout::Point).height();
        const PdfFontLoader& fonts = PdfFontLoader::instance();
        painter.setFont(fonts.font(24, true));
        painter.drawText(QPointF(0, 24), data.pdfHeading());
        painter.setFont(fonts.font(16));
        painter.drawText(QPointF(0, 50), data.viewLine());
        painter.setFont(fonts.font(12));
        painter.drawText(QPointF(0, 70), data.generationLine());
        painter.setFont(fonts.font(12, true));
        painter.drawText(QPointF(0, 100), data.headers.join(QStringLiteral("   ")));
        painter.setFont(fonts.font(12));
        const double line = QFontMetricsF(fonts.font(12)).height() + 10;
        double y = 100 + line;
        for (const auto& row : data.rows) {
            if (y > height) {
                writer.newPage();
                y = line;
            }
            painter.drawText(QPointF(0, y), row.exportName(data.entity) + QStringLiteral("   ") +
                                                QString::number(row.totalEngagements) + QStringLiteral("   ") +
                                                StatisticsState::roundToHalf(row.totalHours));
            y += line;
        }
    }
    return buffer.data();
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    PdfFontLoader::instance().loadFonts();
    const StatisticsExportData data = exportData();
    const QString folder = PrivateTempFolder::path();

    std::vector<double> measured, baseline;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const auto path = StatisticsWorkbook::writeFile(data, folder);
        measured.push_back(BenchCommon::elapsedMs(timer));
        if (!path) {
            std::fprintf(stderr, "workbook export failed\n");
            return 1;
        }
        timer.restart();
        bareWorkbook(data, QDir(folder).filePath(QStringLiteral("bare.xlsx")));
        baseline.push_back(BenchCommon::elapsedMs(timer));
    }
    const double xlsx = BenchCommon::median(measured), xlsxBase = BenchCommon::median(baseline);
    std::printf("XLSX, %d rows: export %.1f ms, bare libxlsxwriter %.1f ms, ratio %.2f (target <= 1.3)\n", kRows, xlsx,
                xlsxBase, xlsx / xlsxBase);

    measured.clear();
    baseline.clear();
    qsizetype sizes[2] = {0, 0};
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        sizes[0] = StatisticsPdf::encode(data, PdfFontLoader::instance()).size();
        measured.push_back(BenchCommon::elapsedMs(timer));
        timer.restart();
        sizes[1] = barePdf(data).size();
        baseline.push_back(BenchCommon::elapsedMs(timer));
    }
    const double pdf = BenchCommon::median(measured), pdfBase = BenchCommon::median(baseline);
    std::printf("PDF, %d rows: export %.1f ms (%lld bytes), bare QPdfWriter loop %.1f ms (%lld bytes), ratio %.2f "
                "(target <= 2)\n",
                kRows, pdf, static_cast<long long>(sizes[0]), pdfBase, static_cast<long long>(sizes[1]), pdf / pdfBase);
    return 0;
}
