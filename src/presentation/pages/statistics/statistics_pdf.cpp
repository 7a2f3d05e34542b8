#include "presentation/pages/statistics/statistics_pdf.h"

#include "core/api/general_exception.h"
#include "presentation/pages/statistics/statistics_state.h"
#include "presentation/utils/pdf_font_loader.h"
#include "presentation/utils/pdf_page_buffers.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <array>

namespace {

constexpr double kMargin = 32;
constexpr double kBaseSize = 12;
constexpr double kCellPadding = 5;
constexpr double kGridWidth = 0.5;

// One run of text styles, measured once.
struct Style {
    QFont font;
    double ascent;
    double lineHeight;
};

Style style(const PdfFontLoader& fonts, int size, bool bold) {
    const QFont font = fonts.font(size, bold);
    const QFontMetricsF metrics(font);
    return {font, metrics.ascent(), metrics.height()};
}

// Draws the table row by row: a line above each row, the column lines of a page drawn once when the page is
// closed, the header row again at the top of every page.
class TablePainter {
public:
    TablePainter(QPagedPaintDevice& device, QPainter& painter, const QSizeF& area, const PdfFontLoader& fonts)
        : _device(device), _painter(painter), _area(area), _header(style(fonts, kBaseSize, true)),
          _cell(style(fonts, kBaseSize, false)), _cellMetrics(_cell.font) {
        const double unit = area.width() / 6; // 3 : 1.5 : 1.5
        _x = {0, unit * 3, unit * 4.5, area.width()};
        _nameRoom = _x[1] - _x[0] - 2 * kCellPadding;
        // One black pen of grid width serves the lines and the texts.
        _painter.setPen(QPen(Qt::black, kGridWidth));
    }

    void start(double top, const QStringList& headers) {
        _headers = headers;
        _y = top;
        drawHeader();
    }

    void row(const QString& name, const QString& engagements, const QString& hours) {
        double height = _cell.lineHeight;
        // A name wider than its column wraps onto more lines rather than losing its end.
        const bool wraps = _cellMetrics.horizontalAdvance(name) > _nameRoom;
        if (wraps)
            height = std::max(
                height, _cellMetrics.boundingRect(QRectF(0, 0, _nameRoom, 1e6), Qt::TextWordWrap | Qt::AlignLeft, name)
                            .height());
        const double rowHeight = height + 2 * kCellPadding;
        if (_y + rowHeight > _area.height() && _y > _pageTop + _headerHeight + 0.01) {
            closePage();
            _device.newPage();
            _y = 0;
            drawHeader();
        }
        _painter.drawLine(QPointF(_x[0], _y), QPointF(_x[3], _y));
        const double baseline = _y + kCellPadding + _cell.ascent;
        if (wraps)
            _painter.drawText(QRectF(_x[0] + kCellPadding, _y + kCellPadding, _nameRoom, height),
                              Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, name);
        else
            _painter.drawText(QPointF(_x[0] + kCellPadding, baseline), name);
        _painter.drawText(QPointF(_x[1] + kCellPadding, baseline), engagements);
        _painter.drawText(QPointF(_x[2] + kCellPadding, baseline), hours);
        _y += rowHeight;
    }

    // The line under the last row and the column lines of the page.
    void closePage() {
        _painter.drawLine(QPointF(_x[0], _y), QPointF(_x[3], _y));
        for (double x : _x)
            _painter.drawLine(QPointF(x, _pageTop), QPointF(x, _y));
    }

private:
    void drawHeader() {
        _pageTop = _y;
        _headerHeight = _header.lineHeight + 2 * kCellPadding;
        _painter.setFont(_header.font);
        _painter.drawLine(QPointF(_x[0], _y), QPointF(_x[3], _y));
        const double baseline = _y + kCellPadding + _header.ascent;
        for (int i = 0; i < 3; ++i)
            _painter.drawText(QPointF(_x[i] + kCellPadding, baseline), _headers.value(i));
        _y += _headerHeight;
        _painter.setFont(_cell.font);
    }

    QPagedPaintDevice& _device;
    QPainter& _painter;
    QSizeF _area;
    Style _header;
    Style _cell;
    QFontMetricsF _cellMetrics;
    std::array<double, 4> _x{};
    double _nameRoom = 0;
    QStringList _headers;
    double _y = 0;
    double _pageTop = 0;
    double _headerHeight = 0;
};

// Draws one line of the header block and gives the height it took.
double headerLine(QPainter& painter, const Style& s, double y, const QString& text) {
    painter.setFont(s.font);
    painter.drawText(QPointF(0, y + s.ascent), text);
    return s.lineHeight;
}

} // namespace

QPageLayout StatisticsPdf::pageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(kMargin, kMargin, kMargin, kMargin),
                       QPageLayout::Point);
}

void StatisticsPdf::paint(QPagedPaintDevice& device, const StatisticsExportData& data, const PdfFontLoader& fonts) {
    if (!fonts.hasFonts())
        throw GeneralException(QStringLiteral("Impossibile caricare i font per il PDF. Controllare i log."));
    PdfPageBuffers::keepBetweenPages();
    QPainter painter;
    if (!painter.begin(&device))
        throw GeneralException(QStringLiteral("Impossibile iniziare il documento PDF."));
    // Everything below is measured in points from the top-left corner inside the margins.
    const double scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, scale);
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Point).size();

    double y = 0;
    y += headerLine(painter, style(fonts, 24, true), y, data.pdfHeading());
    y += 5;
    y += headerLine(painter, style(fonts, 16, false), y, data.viewLine());
    y += 5;
    y += headerLine(painter, style(fonts, kBaseSize, false), y, data.generationLine());
    y += 20;

    TablePainter table(device, painter, area, fonts);
    table.start(y, data.headers);
    for (const StatisticsRow& row : data.rows)
        table.row(row.exportName(data.entity), QString::number(row.totalEngagements),
                  StatisticsState::roundToHalf(row.totalHours));
    table.closePage();
    painter.end();
}

QByteArray StatisticsPdf::encode(const StatisticsExportData& data, const PdfFontLoader& fonts) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayout());
        writer.setTitle(data.pdfTitle());
        writer.setCreator(QStringLiteral("Flottaxis"));
        paint(writer, data, fonts);
    }
    return buffer.data();
}
