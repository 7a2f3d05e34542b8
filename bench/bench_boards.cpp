// The planning boards with 1,000 resources over 60 days and 10,000 engagements: (a) building the board from the
// records (cell map, row extents, layout) and (b) painting one 1920 x 1080 viewport after a scroll step, against a
// bare QPainter loop that draws what the frame shows at the same places: the row and cell backgrounds, the grid
// lines, the header row and the pinned column with their fills and labels, the cards, badges and their texts,
// already elided.
#include "bench_common.h"
#include "core/utils/local_time_zone.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/utils/clock.h"
#include "data/models/engagement.h"
#include "presentation/application_theme_binder.h"
#include "presentation/pages/boards/board_grid.h"
#include "presentation/pages/boards/board_state.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "support/page_test_context.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <cstdio>
#include <vector>

namespace {

constexpr int kResources = 1000;
constexpr int kDays = 60;
constexpr int kEngagements = 10000;
constexpr int kSteps = 50;
const QDate kToday(2025, 3, 5);

struct Records {
    QList<Engagement> engagements;
    QList<BoardLink> links;
    QSet<int> unfolded;
};

// The benchmark rows, moved into the window: every day gets its share, every tenth lasts into the next day or two,
// every fiftieth has its note unfolded.
Records records() {
    Records r;
    const QDate first = kToday.addDays(-2);
    for (int id = 1; id <= kEngagements; ++id) {
        Engagement e = Engagement::fromJson(BenchCommon::engagementRow(id, 1));
        const QDateTime start(first.addDays(int((quint32(id) * 2654435761u >> 7) % kDays)),
                              QTime(6 + id % 12, (id % 4) * 15));
        e.dateIni = start;
        e.dateEnd = id % 10 == 0 ? start.addSecs(qint64(24 + id % 30) * 3600) : start.addSecs(7200);
        if (id % 50 == 0)
            r.unfolded.insert(id);
        r.engagements << e;
        r.links << BoardLink{id, 1 + (id * 7919) % kResources};
        if (id % 25 == 0)
            r.links << BoardLink{id, 1 + (id * 104729) % kResources};
    }
    return r;
}

struct RectOp {
    QRectF rect;
    double radius;
    QColor color;
};
// A straight fill: backgrounds and grid lines, whole pixels, no antialiasing.
struct FillOp {
    QRect rect;
    QColor color;
};
struct TextOp {
    QPointF at;
    int font;
    QString text;
    QColor color;
};

// What the grid draws in one frame as plain operations: the cards and badges, and the card, header and date texts,
// elided beforehand.
void collect(BoardGrid& grid, BoardState& state, std::vector<FillOp>& fills, std::vector<RectOp>& rects,
             std::vector<TextOp>& texts, std::vector<QFont>& fonts) {
    fills.clear();
    rects.clear();
    texts.clear();
    const BoardLayout& layout = grid.layout();
    const QPointF scroll = grid.scrollOffset();
    const QSizeF view = grid.viewportSize();
    const bool vehicle = state.kind() == BoardKind::vehicle;
    fonts = {TextLayoutCache::font(vehicle ? TextLayoutCache::Style::cardTitle : TextLayoutCache::Style::employeeTitle),
             TextLayoutCache::font(vehicle ? TextLayoutCache::Style::cardLine : TextLayoutCache::Style::employeeLine),
             TextLayoutCache::font(vehicle ? TextLayoutCache::Style::cardNote : TextLayoutCache::Style::employeeNote),
             TextLayoutCache::font(TextLayoutCache::Style::badge),
             TextLayoutCache::font(TextLayoutCache::Style::headerName),
             TextLayoutCache::font(vehicle ? TextLayoutCache::Style::dateLabel : TextLayoutCache::Style::defaultText)};
    std::vector<QFontMetricsF> metrics;
    for (const QFont& f : fonts)
        metrics.emplace_back(f);
    const int firstRow = std::max(1, layout.rowAt(scroll.y() + layout.headerHeight()));
    int lastRow = layout.rowAt(scroll.y() + view.height());
    lastRow = lastRow < 0 ? layout.rowCount() - 1 : lastRow;
    const int firstColumn = std::max(1, layout.columnAt(scroll.x() + layout.headerWidth()));
    int lastColumn = layout.columnAt(scroll.x() + view.width());
    lastColumn = lastColumn < 0 ? layout.columnCount() - 1 : lastColumn;
    const BoardColors& colors = state.colors();
    QColor halfLine = colors.gridLine;
    halfLine.setAlphaF(0.5f);
    const QRect all(QPoint(0, 0), view.toSize());
    // Backgrounds: a band per row, then the cells of inactive resources over it.
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRectF cell = layout.toViewport(row, firstColumn, layout.cellRect(row, firstColumn), scroll);
        const QColor band = vehicle ? state.rowBackgrounds().value(row - 1, colors.normalRow)
                                    : (row % 2 ? colors.normalRow : colors.alternateRow);
        fills.push_back({QRect(int(layout.headerWidth()), int(cell.top()), all.width(), int(cell.height())), band});
        fills.push_back({QRect(int(layout.headerWidth()), int(cell.bottom()) - 1, all.width(), 1),
                         vehicle ? halfLine : colors.gridLine});
    }
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const QRectF cell = layout.toViewport(firstRow, column, layout.cellRect(firstRow, column), scroll);
        // The vertical line in pieces of 64 rows, as the grid draws it: a taller fill goes to Qt's thread pool.
        for (int y = int(layout.headerHeight()); y < all.height(); y += 64)
            fills.push_back({QRect(int(cell.left()), y, 1, std::min(64, all.height() - y)), halfLine});
        const int resource = layout.resourceIndex(firstRow, column);
        if (vehicle && state.resources()[resource].inactive)
            fills.push_back({QRect(int(cell.left()), int(layout.headerHeight()), int(cell.width()), all.height()),
                             colors.inactive});
    }
    // The pinned column: its fill, line and label per row.
    for (int row = firstRow; row <= lastRow; ++row) {
        const QRectF cell = layout.toViewport(row, 0, layout.cellRect(row, 0), scroll);
        fills.push_back({cell.toRect(), colors.alternateRow});
        fills.push_back({QRect(int(cell.left()), int(cell.bottom()) - 1, int(cell.width()), 1), colors.gridLine});
        const QString label = vehicle ? state.calendarEntries()[row - 1].day.toString("ddd d/M")
                                      : state.resources()[row - 1].label.section(u'\n', 0, 0);
        texts.push_back({cell.topLeft() + QPointF(4, cell.height() / 2 - 8), 5, label, Qt::black});
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const QList<Engagement>* list = layout.engagementsAt(row, column);
            if (!list)
                continue;
            const QList<QRectF> boxes = layout.cardRects(row, column);
            for (int i = 0; i < list->size(); ++i) {
                const Engagement& e = (*list)[i];
                const QRectF box = layout.toViewport(row, column, boxes[i], scroll);
                rects.push_back({box, 4, QColor(0x1e, 0x88, 0xe5)});
                const QRectF c = box.adjusted(4, 2, -4, -2);
                texts.push_back(
                    {c.topLeft(), 0, metrics[0].elidedText(*e.title, Qt::ElideRight, c.width()), Qt::white});
                texts.push_back({QPointF(c.left(), c.top() + 18), 1,
                                 metrics[1].elidedText(*e.destinationName, Qt::ElideRight, c.width()), Qt::white});
                texts.push_back({QPointF(c.left(), c.bottom() - 16), 2,
                                 metrics[2].elidedText(*e.note, Qt::ElideRight, c.width() - 20), Qt::white});
                const QString time = e.dateIni->toString("HH:mm") + " - " + e.dateEnd->toString("HH:mm");
                const double w = metrics[3].horizontalAdvance(time);
                rects.push_back({QRectF(box.right() - 5 - w, box.top() - 3, w + 8, 14), 2, QColor(0, 0, 0, 150)});
                texts.push_back({QPointF(box.right() - 1 - w, box.top() - 2), 3, time, Qt::white});
            }
        }
    }
    // The header row: its fill, resize handle and label per column, and the corner.
    for (int column = firstColumn; column <= lastColumn; ++column) {
        const QRectF cell = layout.toViewport(0, column, layout.cellRect(0, column), scroll);
        fills.push_back({cell.toRect(), colors.header});
        fills.push_back(
            {QRect(int(cell.right()) - 5, int(cell.top()), 1, int(cell.height())), QColor(255, 255, 255, 26)});
        const QString label =
            vehicle ? state.resources()[column - 1].label : state.calendarEntries()[column - 1].day.toString("ddd d/M");
        texts.push_back({cell.topLeft() + QPointF(8, 18), 4, label, Qt::black});
    }
    fills.push_back({layout.cellRect(0, 0).toRect(), colors.header});
}

double baselineFrame(QImage& image, const std::vector<FillOp>& fills, const std::vector<RectOp>& rects,
                     const std::vector<TextOp>& texts, const std::vector<QFont>& fonts) {
    QElapsedTimer timer;
    timer.start();
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    for (const FillOp& op : fills)
        p.fillRect(op.rect, op.color);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (const RectOp& op : rects) {
        p.setBrush(op.color);
        p.drawRoundedRect(op.rect, op.radius, op.radius);
    }
    for (const TextOp& op : texts) {
        p.setFont(fonts[op.font]);
        p.setPen(op.color);
        p.drawText(op.at + QPointF(0, 12), op.text);
    }
    p.end();
    return BenchCommon::elapsedMs(timer);
}

void run(AppContext& context, BoardKind kind, const Records& data) {
    const bool vehicle = kind == BoardKind::vehicle;
    QList<Vehicle> vehicles;
    QList<Employee> employees;
    for (int i = 1; i <= kResources; ++i) {
        if (vehicle) {
            Vehicle v;
            v.id = i;
            v.name = QStringLiteral("Veicolo %1").arg(i);
            v.isActive = i % 40 != 0;
            vehicles << v;
        } else {
            Employee e;
            e.id = i;
            e.name = QStringLiteral("Nome%1").arg(i);
            e.surname = QStringLiteral("Cognome");
            e.isActive = i % 40 != 0;
            employees << e;
        }
    }
    Employee user;
    user.id = 7;
    user.companyId = 1;
    BoardState state(kind, context, user);
    BoardGrid grid(&state);
    grid.setAttribute(Qt::WA_DontShowOnScreen);
    grid.resize(1920, 1080);
    grid.show();
    for (int id : data.unfolded)
        state.toggleExpanded(id);

    // (a) The build: the cell map, the widths, the day window and the measured layout.
    std::vector<double> builds;
    for (int round = 0; round < 15; ++round) {
        grid.texts().clear();
        QElapsedTimer timer;
        timer.start();
        if (vehicle)
            state.applyLoad(vehicles, data.engagements, data.links, {});
        else
            state.applyLoad(employees, data.engagements, data.links, {});
        builds.push_back(BenchCommon::elapsedMs(timer));
    }
    std::printf("%s board, build from %d engagements (%d cells): median %.2f ms (target < 200 ms)\n",
                vehicle ? "vehicle" : "operator", kEngagements, state.engagementsByCell().size(),
                BenchCommon::median(builds));

    // (b) One frame after each scroll step, against the baseline drawing the same at the same places.
    QImage image(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QImage baseImage(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* bar = grid.verticalScrollBar();
    {
        QPainter warm(&image);
        grid.paintViewport(warm, image.rect());
    }
    std::vector<double> frames, baseline;
    std::vector<FillOp> fills;
    std::vector<RectOp> rects;
    std::vector<TextOp> texts;
    std::vector<QFont> fonts;
    for (int step = 1; step <= kSteps; ++step) {
        bar->setValue(step * 120);
        QElapsedTimer timer;
        timer.start();
        QPainter p(&image);
        grid.paintViewport(p, image.rect());
        p.end();
        frames.push_back(BenchCommon::elapsedMs(timer));
        collect(grid, state, fills, rects, texts, fonts);
        baseline.push_back(baselineFrame(baseImage, fills, rects, texts, fonts));
    }
    const double frame = BenchCommon::median(frames);
    const double base = BenchCommon::median(baseline);
    std::printf("%s board, frame after a scroll step: median %.2f ms, baseline %.2f ms, ratio %.2f "
                "(targets: ratio <= 1.5, frame < 16 ms)\n",
                vehicle ? "vehicle" : "operator", frame, base, frame / base);
}

} // namespace

int main(int argc, char* argv[]) {
    // As the app starts: its local-time conversions cost what they cost there.
    LocalTimeZone::loadOnce();
    QApplication app(argc, argv);
    ApplicationThemeBinder::installStyle(); // the app's own look, at the app's cost
    // The boards' services; the state reads nothing from the service here.
    PageTestContext world;
    world.clock->set(QDateTime(kToday, QTime(10, 0)));
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);

    const Records data = records();
    run(*world.context, BoardKind::vehicle, data);
    run(*world.context, BoardKind::employee, data);
    return 0;
}
