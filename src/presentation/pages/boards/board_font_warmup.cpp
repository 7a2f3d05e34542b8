#include "presentation/pages/boards/board_font_warmup.h"

#include "presentation/pages/boards/board_paging_button.h"
#include "presentation/pages/boards/text_layout_cache.h"
#include "presentation/widgets/painting/idle_work.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>

#include <functional>

namespace {

// What cards, headers and date labels show: names, plates, times, dates and the ellipsis of a cut text.
const QString kSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                                       ".,:;-/()'+#&%°… àèéìòùÀÈÉÌÒÙ");

// A text lands on a glyph at a fraction of a pixel across, and each fraction has an image of its own.
constexpr int kSubPixelSteps = 4;

int& left() {
    static int steps = 0;
    return steps;
}

bool& started() {
    static bool once = false;
    return once;
}

// Drawn as the boards draw: a prepared static text, on an image of the window's own format, once at each fraction.
void draw(const QFont& font, const QString& sample) {
    QStaticText text(sample);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font);
    // Big enough for every glyph at every shift: one drawn outside the image might be skipped.
    QImage image(text.size().toSize().expandedTo(QSize(1, 1)) + QSize(2, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font);
    for (int step = 0; step < kSubPixelSteps; ++step)
        painter.drawStaticText(QPointF(double(step) / kSubPixelSteps, 0), text);
}

void add(std::function<void()> step) {
    ++left();
    IdleWork::add(QCoreApplication::instance(), [step = std::move(step)] {
        step();
        --left();
    });
}

// The font is made when the step runs: a step still queued when the application goes holds no font past it.
void add(std::function<QFont()> font, const QString& sample) {
    add([font = std::move(font), sample] { draw(font(), sample); });
}

} // namespace

void BoardFontWarmup::startOnce() {
    if (started() || !QCoreApplication::instance())
        return;
    started() = true;
    for (int style = 0; style < int(TextLayoutCache::Style::count); ++style)
        add([style] { return TextLayoutCache::font(TextLayoutCache::Style(style)); }, kSample);
    const auto icons = [](std::initializer_list<IconData> list) {
        QString text;
        for (const IconData& icon : list)
            text += MaterialIcons::text(icon);
        return text;
    };
    add([] { return MaterialIcons::font(16); }, icons({Icons::lock, Icons::unfold_less, Icons::unfold_more}));
    add([] { return MaterialIcons::font(22); }, icons({Icons::tune, Icons::today}));
    add(BoardPagingButton::readyLooks);
}

int BoardFontWarmup::pending() {
    return left();
}
