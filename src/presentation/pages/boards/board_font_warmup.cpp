#include "presentation/pages/boards/board_font_warmup.h"

#include "presentation/pages/boards/text_layout_cache.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTimer>

#include <vector>

namespace {

// What cards, headers and date labels show: names, plates, times, dates and the ellipsis of a cut text.
const QString kSample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz 0123456789 "
                                       ".,:;-/()'+#&%°… àèéìòùÀÈÉÌÒÙ");

struct Step {
    QFont font;
    QString text;
};

std::vector<Step>& steps() {
    static std::vector<Step> left;
    return left;
}

bool& started() {
    static bool once = false;
    return once;
}

// Drawn as the boards draw: a prepared static text, on an image of the window's own format.
void draw(const Step& step) {
    QStaticText text(step.text);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), step.font);
    // Big enough for every glyph: one drawn outside the image might be skipped.
    QImage image(text.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(step.font);
    painter.drawStaticText(QPointF(0, 0), text);
}

void next() {
    auto& left = steps();
    if (left.empty())
        return;
    draw(left.back());
    left.pop_back();
    if (!left.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), next);
}

} // namespace

void BoardFontWarmup::startOnce() {
    if (started() || !QCoreApplication::instance())
        return;
    started() = true;
    auto& left = steps();
    for (int style = 0; style < int(TextLayoutCache::Style::count); ++style)
        left.push_back({TextLayoutCache::font(TextLayoutCache::Style(style)), kSample});
    const QString icons = MaterialIcons::text(Icons::lock) + MaterialIcons::text(Icons::unfold_less) +
                          MaterialIcons::text(Icons::unfold_more);
    left.push_back({MaterialIcons::font(16), icons});
    left.push_back({MaterialIcons::font(22), MaterialIcons::text(Icons::tune) + MaterialIcons::text(Icons::today)});
    QTimer::singleShot(0, QCoreApplication::instance(), next);
}

int BoardFontWarmup::pending() {
    return int(steps().size());
}
