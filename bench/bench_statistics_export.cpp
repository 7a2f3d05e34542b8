// Exports of 10,000 statistics rows. The workbook export (everything the page does but the share sheet: the
// libxlsxwriter file in the private folder, its bytes read back and saved under the workbook's name) against a bare
// libxlsxwriter loop writing the same cells, merges and formats to a file; target within 1.3x. The PDF export (the
// header block and the table with its grid, the header row on every page) against a bare QPdfWriter/QPainter loop
// drawing the same document (the same pages, texts, places, fonts embedded and grid, checked byte for byte but for
// the moment of writing); target within 1.3x.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"
#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/pages/statistics/statistics_workbook.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/pdf_page_buffers.h"
#include "presentation/utils/private_temp_folder.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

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

// The same document drawn by a bare QPdfWriter/QPainter loop: the same title and creator, the header block, and the
// table at the same places in the same fonts and pen (each row's line above it and its three texts, a name wider
// than its column wrapped, the header row again at the top of every page, each page's bottom and column lines when
// it is full), so that both write the same pages, texts and embedded fonts. The writer's page buffers are kept from
// page to page as the export keeps them.
QByteArray barePdf(const StatisticsExportData& data) {
    PdfPageBuffers::keepBetweenPages();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(StatisticsPdf::pageLayout());
        writer.setTitle(data.pdfTitle());
        writer.setCreator(QStringLiteral("Flottaxis"));
        QPainter painter(&writer);
        const double scale = writer.logicalDpiX() / 72.0;
        painter.scale(scale, scale);
        const QSizeF area = writer.pageLayout().paintRect(QPageLayout::Point).size();
        const PdfFontLoader& fonts = PdfFontLoader::instance();
        double y = 0;
        const auto line = [&](const QFont& font, const QString& text, double gap) {
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.drawText(QPointF(0, y + metrics.ascent()), text);
            y += metrics.height() + gap;
        };
        line(fonts.font(24, true), data.pdfHeading(), 5);
        line(fonts.font(16), data.viewLine(), 5);
        line(fonts.font(12), data.generationLine(), 20);

        const QFont bold = fonts.font(12, true);
        const QFont regular = fonts.font(12);
        const QFontMetricsF boldMetrics(bold);
        const QFontMetricsF metrics(regular);
        const double unit = area.width() / 6;
        const double x[4] = {0, unit * 3, unit * 4.5, area.width()};
        const double room = x[1] - 10;
        const double headerHeight = boldMetrics.height() + 10;
        painter.setPen(QPen(Qt::black, 0.5));
        double top = y;
        const auto header = [&] {
            top = y;
            painter.setFont(bold);
            painter.drawLine(QPointF(0, y), QPointF(x[3], y));
            for (int i = 0; i < 3; ++i)
                painter.drawText(QPointF(x[i] + 5, y + 5 + boldMetrics.ascent()), data.headers.value(i));
            y += headerHeight;
            painter.setFont(regular);
        };
        const auto close = [&] {
            painter.drawLine(QPointF(0, y), QPointF(x[3], y));
            for (double at : x)
                painter.drawLine(QPointF(at, top), QPointF(at, y));
        };
        header();
        for (const auto& row : data.rows) {
            const QString name = row.exportName(data.entity);
            double height = metrics.height();
            const bool wraps = metrics.horizontalAdvance(name) > room;
            if (wraps)
                height = std::max(
                    height,
                    metrics.boundingRect(QRectF(0, 0, room, 1e6), Qt::TextWordWrap | Qt::AlignLeft, name).height());
            if (y + height + 10 > area.height() && y > top + headerHeight + 0.01) {
                close();
                writer.newPage();
                y = 0;
                header();
            }
            painter.drawLine(QPointF(0, y), QPointF(x[3], y));
            const double baseline = y + 5 + metrics.ascent();
            if (wraps)
                painter.drawText(QRectF(5, y + 5, room, height), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, name);
            else
                painter.drawText(QPointF(5, baseline), name);
            painter.drawText(QPointF(x[1] + 5, baseline), QString::number(row.totalEngagements));
            painter.drawText(QPointF(x[2] + 5, baseline), StatisticsState::roundToHalf(row.totalHours));
            y += height + 10;
        }
        close();
    }
    return buffer.data();
}

// Whether two PDFs are the same bytes once the moment of writing (/CreationDate, and the document ID the writer
// derives from it) is left out.
bool sameButDates(const QByteArray& a, const QByteArray& b) {
    static const QRegularExpression moments(
        QStringLiteral(R"(/CreationDate \(D:[^)]*\)|/ID \[<[0-9a-fA-F]*> <[0-9a-fA-F]*>\])"));
    const auto masked = [](const QByteArray& bytes) { return QString::fromLatin1(bytes).replace(moments, QString()); };
    return masked(a) == masked(b);
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    PdfFontLoader::instance().loadFonts();
    const StatisticsExportData data = exportData();
    const QString folder = PrivateTempFolder::path();
    // --keep DIR: both PDFs are left there (export.pdf, bare.pdf) to be compared by eye or with poppler's tools.
    const QStringList arguments = app.arguments();
    const qsizetype keepAt = arguments.indexOf(QStringLiteral("--keep"));
    const QString keep = keepAt > 0 && keepAt + 1 < arguments.size() ? arguments[keepAt + 1] : QString();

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
    QByteArray documents[2];
    // Rounds alternate which of the two goes first, so that neither always finds what the other left behind.
    const auto exportOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        documents[0] = StatisticsPdf::encode(data, PdfFontLoader::instance());
        measured.push_back(BenchCommon::elapsedMs(timer));
    };
    const auto bareOnce = [&] {
        QElapsedTimer timer;
        timer.start();
        documents[1] = barePdf(data);
        baseline.push_back(BenchCommon::elapsedMs(timer));
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            exportOnce();
            bareOnce();
        } else {
            bareOnce();
            exportOnce();
        }
    }
    // Both are the same document: the same bytes but for the moment each was written.
    if (sameButDates(documents[0], documents[1]) == false) {
        std::fprintf(stderr, "the PDF export and the bare loop wrote different documents (%lld and %lld bytes)\n",
                     static_cast<long long>(documents[0].size()), static_cast<long long>(documents[1].size()));
        return 1;
    }
    if (!keep.isEmpty()) {
        for (int i = 0; i < 2; ++i) {
            QFile file(QDir(keep).filePath(i == 0 ? QStringLiteral("export.pdf") : QStringLiteral("bare.pdf")));
            if (!file.open(QIODevice::WriteOnly) || file.write(documents[i]) != documents[i].size())
                return 1;
        }
    }
    const double pdf = BenchCommon::median(measured), pdfBase = BenchCommon::median(baseline);
    std::printf("PDF, %d rows: export %.1f ms (%lld bytes), bare QPdfWriter loop %.1f ms (%lld bytes, the same "
                "document), ratio %.2f (target <= 1.3)\n",
                kRows, pdf, static_cast<long long>(documents[0].size()), pdfBase,
                static_cast<long long>(documents[1].size()), pdf / pdfBase);
    return 0;
}
