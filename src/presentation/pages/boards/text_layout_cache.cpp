/*
 * Keeps texts already measured and laid out, so that asking again for the same text, style and
 * width costs a hash lookup. Each kind of request builds a key from these and a mode number, and
 * fills the entry only when _lookup has just made it. The references handed out point into the
 * hash, where a later call may insert or clear, so they are to be used before the next call.
 * Nothing here locks, so one cache belongs to one thread.
 */
#include "presentation/pages/boards/text_layout_cache.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <array>
#include <cmath>

namespace {
// The last part of a key. wrapped adds its line limit and centring to wrappedMode in steps of 8
// and 4: two centred lines give 1 + 16 + 4 = 21, a number no other mode here has.
enum Mode { elidedMode = 0, wrappedMode = 1, heightMode = 2, fitsMode = 3, widthMode = 4 };

QFont makeFont(double pixelSize, QFont::Weight weight, bool italic) {
    QFont f;
    f.setPixelSize(int(pixelSize));
    f.setWeight(weight);
    f.setItalic(italic);
    return f;
}

// A line break cuts even a text that would fit: "Roma", a break and "Via" show as "Roma…". Without
// a break only a text too wide is cut.
QString firstLineElided(const QString& text, const QFontMetricsF& metrics, double width) {
    const qsizetype lineBreak = text.indexOf(u'\n');
    if (lineBreak < 0)
        return metrics.elidedText(text, Qt::ElideRight, width);
    // Only the first line shows, so the cut always shows.
    const QString first = text.left(lineBreak) + QChar(0x2026);
    if (metrics.horizontalAdvance(first) <= width)
        return first;
    return metrics.elidedText(first, Qt::ElideRight, width);
}

// The lines a text takes within the width, trimmed, and where the last one shown ends in the text.
struct Lines {
    QStringList shown;
    // One past the last character taken, counted from the text's start; below the text's length it
    // means that something was left out.
    qsizetype end = 0;
};

// Up to maxLines lines (0: no limit); with cutWideLines a line wider than the width (a long word) is cut with an
// ellipsis.
Lines breakLines(const QString& text, const QFont& font, double width, int maxLines, QTextOption::WrapMode wrap,
                 bool cutWideLines) {
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    layout.beginLayout();
    Lines lines;
    while (maxLines <= 0 || lines.shown.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Trimmed for show only: the end below counts the untrimmed line, so that the rest can be
        // taken from the text.
        QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        if (cutWideLines && metrics.horizontalAdvance(shown) > width)
            shown = metrics.elidedText(shown, Qt::ElideRight, width);
        lines.shown << shown;
        lines.end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines;
}

// The text goes on past the lines shown: the last one ends in an ellipsis.
void cutLastLine(QStringList& lines, const QFontMetricsF& metrics, double width) {
    // The ellipsis is added first, so it shows even when the line itself fits; elidedText then
    // shortens a line it made too wide.
    if (!lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + QChar(0x2026), Qt::ElideRight, width);
}

// A static text of the given lines, laid out for the width and font.
QStaticText block(const QString& shown, const QFont& font, double width, bool centred, QTextOption::WrapMode wrap) {
    QStaticText text(shown);
    text.setTextFormat(Qt::PlainText);
    // A zero or negative width becomes one pixel, because QStaticText takes a negative text width
    // as no limit at all.
    text.setTextWidth(std::max(1.0, width));
    QTextOption option(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(wrap);
    text.setTextOption(option);
    // Lays the text out now, so that the first draw with this font finds it ready.
    text.prepare(QTransform(), font);
    return text;
}
} // namespace

QFont TextLayoutCache::font(Style style) {
    // Made once, at the first call, and handed out as cheap shared copies. A style added to the
    // enum without a line here would get a default QFont.
    static const std::array<QFont, size_t(Style::count)> fonts = [] {
        std::array<QFont, size_t(Style::count)> f;
        f[size_t(Style::cardTitle)] = makeFont(12, QFont::Bold, false);
        f[size_t(Style::cardLine)] = makeFont(12, QFont::Normal, false);
        f[size_t(Style::cardNote)] = makeFont(12, QFont::Normal, true);
        f[size_t(Style::employeeTitle)] = makeFont(12, QFont::Bold, false);
        f[size_t(Style::employeeLine)] = makeFont(11, QFont::Normal, false);
        f[size_t(Style::employeeNote)] = makeFont(11, QFont::Normal, true);
        f[size_t(Style::badge)] = makeFont(10, QFont::Medium, false);
        f[size_t(Style::headerName)] = makeFont(16, QFont::Medium, false);
        f[size_t(Style::dateLabel)] = makeFont(12, QFont::Normal, false);
        f[size_t(Style::dateLabelBold)] = makeFont(12, QFont::Bold, false);
        f[size_t(Style::dateLabelItalic)] = makeFont(12, QFont::Normal, true);
        f[size_t(Style::dateLabelBoldItalic)] = makeFont(12, QFont::Bold, true);
        f[size_t(Style::defaultText)] = makeFont(14, QFont::Normal, false);
        f[size_t(Style::defaultBold)] = makeFont(14, QFont::Bold, false);
        f[size_t(Style::defaultItalic)] = makeFont(14, QFont::Normal, true);
        f[size_t(Style::defaultBoldItalic)] = makeFont(14, QFont::Bold, true);
        f[size_t(Style::separatorLabel)] = makeFont(12, QFont::Bold, false);
        return f;
    }();
    return fonts[size_t(style)];
}

TextLayoutCache& TextLayoutCache::shared() {
    static TextLayoutCache cache;
    return cache;
}

TextLayoutCache::Entry& TextLayoutCache::_lookup(const Key& key, bool& created) {
    auto it = _entries.find(key);
    created = it == _entries.end();
    if (created) {
        // A full cache is emptied whole instead of dropping single entries; texts still in use are
        // laid out again when next asked for.
        if (_entries.size() >= maxEntries)
            _entries.clear();
        // Counts each entry made, also those that hold only a height or a width.
        ++_layoutsMade;
        it = _entries.insert(key, Entry{});
    }
    return *it;
}

const QStaticText& TextLayoutCache::elided(const QString& text, Style style, double width) {
    bool created = false;
    // Widths are rounded to a quarter pixel: 100 and 100.1 both give 400 and share the entry made
    // by whichever came first.
    Entry& entry = _lookup(Key{text, int(style), int(std::lround(width * 4)), elidedMode}, created);
    if (created) {
        const QFont f = font(style);
        const QString shown = firstLineElided(text, QFontMetricsF(f), std::max(0.0, width));
        entry.text = QStaticText(shown);
        entry.text.setTextFormat(Qt::PlainText);
        entry.text.prepare(QTransform(), f);
    }
    return entry.text;
}

const QStaticText& TextLayoutCache::wrapped(const QString& text, Style style, double width, int maxLines,
                                            bool centred) {
    bool created = false;
    Entry& entry = _lookup(
        Key{text, int(style), int(std::lround(width * 4)), wrappedMode + 8 * maxLines + (centred ? 4 : 0)}, created);
    if (created) {
        const QFont f = font(style);
        QString shown = text;
        // With no limit the static text does the wrapping by itself, and nothing has to be cut.
        if (maxLines > 0) {
            // Lay out the lines allowed and cut the last one.
            Lines lines = breakLines(text, f, width, maxLines, QTextOption::WrapAtWordBoundaryOrAnywhere, false);
            if (lines.end < text.size())
                cutLastLine(lines.shown, QFontMetricsF(f), width);
            shown = lines.shown.join(u'\n');
        }
        // A static text breaks lines only at the Unicode line separator.
        shown.replace(u'\n', QChar::LineSeparator);
        entry.text = block(shown, f, width, centred, QTextOption::WrapAtWordBoundaryOrAnywhere);
    }
    return entry.text;
}

const QStaticText& TextLayoutCache::wrappedWords(const QString& text, Style style, double width, int maxLines,
                                                 bool centred) {
    // Line limit and centring both go into the mode: two centred lines give -(1 + 4 + 1) = -6, two
    // lines at the left -5. A limit below zero counts as zero, which means no limit.
    bool created = false;
    // Negative modes: the other kinds are all zero or above.
    Entry& entry = _lookup(
        Key{text, int(style), int(std::lround(width * 4)), -(1 + 2 * std::max(0, maxLines) + (centred ? 1 : 0))},
        created);
    if (created) {
        const QFont f = font(style);
        QString source = text;
        source.replace(u'\n', QChar::LineSeparator);
        Lines lines = breakLines(source, f, width, maxLines, QTextOption::WordWrap, true);
        // Blank text left over is no reason for an ellipsis, so the rest is trimmed before the
        // test.
        if (!source.mid(lines.end).trimmed().isEmpty())
            cutLastLine(lines.shown, QFontMetricsF(f), width);
        // The lines are made here; the static text only stacks them.
        entry.text = block(lines.shown.join(QChar::LineSeparator), f, width, centred, QTextOption::ManualWrap);
    }
    return entry.text;
}

double TextLayoutCache::wrappedHeight(const QString& text, Style style, double width) {
    bool created = false;
    Entry& entry = _lookup(Key{text, int(style), int(std::lround(width * 4)), heightMode}, created);
    if (created) {
        const QFontMetricsF metrics(font(style));
        // The box is a million pixels high, so that it does not limit the lines and the result is
        // the height of the whole wrapped text.
        const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6),
                                                Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        entry.value = box.height();
    }
    return entry.value;
}

bool TextLayoutCache::fitsOnOneLine(const QString& text, Style style, double width) {
    // The text is measured once per style: a test against another width reads the same stored
    // number.
    return naturalWidth(text, style) <= width;
}

double TextLayoutCache::naturalWidth(const QString& text, Style style) {
    bool created = false;
    // The width part is 0, since the natural width depends on text and style alone.
    Entry& entry = _lookup(Key{text, int(style), 0, widthMode}, created);
    if (created)
        entry.value = QFontMetricsF(font(style)).horizontalAdvance(text);
    return entry.value;
}
