#include "gallery.h"

#include "presentation/pages/statistics/statistics_pdf.h"
#include "presentation/utils/pdf_font_loader.h"
#include "support/temp_store.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProcess>

namespace {

StatisticsExportData pdfData() {
    StatisticsExportData data;
    data.entity = EntityType::employee;
    data.view = ViewType::monthly;
    data.year = 2025;
    data.month = 3;
    data.headers = {"Operatore", "Tot. Interventi", "Tot. Ore"};
    data.generatedAt = QDateTime(QDate(2025, 3, 15), QTime(10, 30));
    const char* names[][2] = {{"Mario", "Rossi"},  {"Luigi", "Bianchi"}, {"Anna", "Verdi"},    {"Paolo", "Neri"},
                              {"Giulia", "Russo"}, {"Marco", "Ferrari"}, {"Sara", "Esposito"}, {"Luca", "Romano"}};
    for (int i = 0; i < 60; ++i) {
        StatisticsRow row;
        row.name = QString::fromUtf8(names[i % 8][0]);
        row.surname = QString::fromUtf8(names[i % 8][1]) + (i >= 8 ? QString::number(i / 8) : QString());
        row.totalEngagements = 60 - i;
        row.totalHours = (60 - i) * 1.8;
        data.rows.append(row);
    }
    return data;
}

} // namespace

// The first page of the PDF export as poppler draws it.
GALLERY_ENTRY(StatisticsPdf_firstPage) {
    PdfFontLoader::instance().loadFonts();
    TempStore dir;
    QFile pdf(dir.filePath("statistiche.pdf"));
    pdf.open(QIODevice::WriteOnly);
    pdf.write(StatisticsPdf::encode(pdfData(), PdfFontLoader::instance()));
    pdf.close();
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                       pdf.fileName(), dir.filePath("page")});
    auto* label = new QLabel();
    label->setPixmap(QPixmap(dir.filePath("page.png")));
    return label;
}
