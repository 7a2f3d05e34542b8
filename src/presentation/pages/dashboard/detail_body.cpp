/*
 * Measures and paints a list of two-column rows inside one widget. setRows stores the rows, fixes
 * the fonts and fills _tops, the running table of row tops that sizeHint, rowAt and shown read.
 * Widths are not stored: shown works out the cut texts and rectangles of one row from the present
 * width each time it is asked. paintEvent uses rowAt to find the rows touched by the exposed area
 * and draws what shown returns for each, so what is painted and what shown reports stay the same.
 * dueState and totalsText only prepare cell texts and keep no state.
 */
#include "presentation/pages/dashboard/detail_body.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {
const QColor grey(0x9E, 0x9E, 0x9E);
const QColor grey600(0x75, 0x75, 0x75);
const QColor red(0xF4, 0x43, 0x36);
const QColor orange(0xFF, 0x98, 0x00);

constexpr int rowPadding = 4;

QFont sized(QFont f, int pixelSize, bool bold) {
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
} // namespace

DetailBody::DetailBody(QWidget* parent) : QWidget(parent) {}

// Works on elapsed time, not on calendar dates. A date 90000 seconds past gives -1 and reads
// "Scaduto" with the date below; one 82800 seconds past or ahead gives 0 and reads "Oggi"; 90000
// seconds ahead gives 1 and shows the date itself.
DetailBody::Cell DetailBody::dueState(const std::optional<QDateTime>& due, const QDateTime& now) {
    if (!due || !due->isValid())
        return {QStringLiteral("N/D"), grey, true, {}, {}};
    // Whole 24-hour days, the remainder dropped toward zero.
    const qint64 days = now.secsTo(*due) / 86400;
    const QString date = due->toString(QStringLiteral("dd/MM/yy"));
    if (days < 0)
        return {QStringLiteral("Scaduto"), red, true, date, red};
    if (days == 0)
        return {QStringLiteral("Oggi"), orange, true, {}, {}};
    return {date, grey, true, {}, {}};
}

// QString::number formats in the C locale, so the decimal sign is a point whatever the system
// language.
QString DetailBody::totalsText(int engagements, double hours) {
    return QString::number(engagements) + QStringLiteral(" int. / ") + QString::number(hours, 'f', 1) +
           QStringLiteral("h");
}

void DetailBody::setRows(QList<Row> rows, const QString& emptyText, bool greyEmpty, bool leftWhole, bool leftBold) {
    _rows = std::move(rows);
    // Names and titles come from outside: their bidirectional controls are shown, never obeyed.
    for (Row& row : _rows) {
        row.left = VisibleText::of(row.left);
        row.leftBelow = VisibleText::of(row.leftBelow);
        row.right.text = VisibleText::of(row.right.text);
    }
    _empty = emptyText;
    _greyEmpty = greyEmpty;
    _leftWhole = leftWhole;
    // The fonts are derived from the widget's font at this moment and the row heights below are
    // measured with them, so fonts and _tops have to be renewed together.
    _leftFont = sized(font(), 13, leftBold);
    _belowFont = sized(font(), 12, false);
    _rightFont = sized(font(), 13, false);
    _rightBoldFont = sized(font(), 13, true);
    const int line = QFontMetrics(_leftFont).height();
    const int below = QFontMetrics(_belowFont).height();
    // With a 16 px line and a 14 px second line, a two-line row takes 4 + 30 + 4 = 38 px and a
    // one-line row 24, so the two in turn give the tops 0, 38, 62.
    _tops.clear();
    _tops.reserve(size_t(_rows.size()) + 1);
    int y = 0;
    for (const Row& row : std::as_const(_rows)) {
        _tops.push_back(y);
        // The taller side sets the row's height; a second line on both sides counts once.
        const int left = line + (row.leftBelow.isEmpty() ? 0 : below);
        const int right = line + (row.right.below.isEmpty() ? 0 : below);
        y += rowPadding + std::max(left, right) + rowPadding;
    }
    // The closing entry is the total height. It gives the last row its bottom in shown and lets
    // rowAt reject points below the list.
    _tops.push_back(y);
    // The layout has to ask for the new sizeHint, and the repaint is asked for separately because
    // new rows may leave the size unchanged.
    updateGeometry();
    update();
}

QSize DetailBody::sizeHint() const {
    // The empty text may wrap, so room for two lines is kept.
    if (_rows.isEmpty())
        return QSize(0, 2 * QFontMetrics(_leftFont).height() + 2 * rowPadding);
    return QSize(0, _tops.back());
}

QSize DetailBody::minimumSizeHint() const {
    return sizeHint();
}

int DetailBody::rowAt(int y) const {
    if (_rows.isEmpty() || y < 0 || y >= _tops.back())
        return -1;
    // Finds the first top beyond y; the row before it holds the point. With tops 0, 38, 62, y = 38
    // stops at 62 and gives row 1, so a row owns its top edge but not its bottom one.
    const auto it = std::upper_bound(_tops.begin(), _tops.end(), y);
    return int(it - _tops.begin()) - 1;
}

DetailBody::Shown DetailBody::shown(int index) const {
    Shown s;
    // An index out of range gives empty texts and null rectangles.
    if (index < 0 || index >= _rows.size())
        return s;
    const Row& row = _rows[index];
    const QFontMetrics leftMetrics(_leftFont);
    const QFontMetrics belowMetrics(_belowFont);
    const QFontMetrics rightMetrics(row.right.bold ? _rightBoldFont : _rightFont);
    s.row = QRect(0, _tops[size_t(index)], width(), _tops[size_t(index) + 1] - _tops[size_t(index)]);
    const QRect inner = s.row.adjusted(sidePadding, rowPadding, -sidePadding, -rowPadding);
    const int line = leftMetrics.height();
    const int below = belowMetrics.height();
    // Each side's lines sit together in the middle of the row.
    const auto top = [&](bool twoLines) { return inner.top() + (inner.height() - line - (twoLines ? below : 0)) / 2; };
    // Each side is centred by itself: in a 30 px inner height a lone 16 px line starts 7 px down,
    // beside a two-line side that starts at 0.
    const int leftTop = top(!row.leftBelow.isEmpty());
    const int rightTop = top(!row.right.below.isEmpty());
    // This branch leaves both second lines empty, and paintEvent then skips them.
    if (_leftWhole) {
        const int leftWidth = std::min(inner.width(), leftMetrics.horizontalAdvance(row.left));
        s.left = row.left;
        s.leftRect = QRect(inner.left(), leftTop, leftWidth, line);
        // QRect::right() is the last pixel inside, hence the + 1. In a 200 px body with a 60 px
        // left text, the right one starts at 8 + 60 + 8 = 76 and gets 192 - 76 = 116 px.
        const int rightLeft = std::min(inner.right() + 1, inner.left() + leftWidth + gap);
        const int rightWidth = std::max(0, inner.right() + 1 - rightLeft);
        s.right = rightMetrics.elidedText(row.right.text, Qt::ElideRight, rightWidth);
        s.rightRect = QRect(rightLeft, rightTop, rightWidth, line);
    } else {
        // The right column is as wide as the longer of its two lines, up to the whole inner width.
        const int rightWidth = std::min(inner.width(), std::max(rightMetrics.horizontalAdvance(row.right.text),
                                                                belowMetrics.horizontalAdvance(row.right.below)));
        const int rightLeft = inner.right() + 1 - rightWidth;
        s.right = row.right.text;
        s.rightRect = QRect(rightLeft, rightTop, rightWidth, line);
        if (!row.right.below.isEmpty()) {
            s.rightBelow = row.right.below;
            s.rightBelowRect = QRect(rightLeft, rightTop + line, rightWidth, below);
        }
        // Falls to 0 when the right text leaves no room, so the width never goes negative.
        const int leftWidth = std::max(0, rightLeft - gap - inner.left());
        s.left = leftMetrics.elidedText(row.left, Qt::ElideRight, leftWidth);
        s.leftRect = QRect(inner.left(), leftTop, leftWidth, line);
        if (!row.leftBelow.isEmpty()) {
            s.leftBelow = belowMetrics.elidedText(row.leftBelow, Qt::ElideRight, leftWidth);
            s.leftBelowRect = QRect(inner.left(), leftTop + line, leftWidth, below);
        }
    }
    return s;
}

void DetailBody::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const QColor text = NeumorphicConstants::getTextColor();
    if (_rows.isEmpty()) {
        p.setFont(_rightFont);
        p.setPen(_greyEmpty ? grey : text);
        p.drawText(rect().adjusted(sidePadding, 0, -sidePadding, 0), Qt::AlignCenter | Qt::TextWordWrap, _empty);
        return;
    }
    const QRect area = event->rect();
    // rowAt gives -1 for an area outside the rows; the loop then starts from row 0.
    const int first = std::max(0, rowAt(area.top()));
    int last = rowAt(area.bottom());
    // The body can be taller than its rows, and an area reaching below them ends at the last row.
    if (last < 0)
        last = int(_rows.size()) - 1;
    // When the left text is whole, the right one follows directly after it instead of hugging the
    // far edge.
    const Qt::Alignment rightAlign = (_leftWhole ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
    for (int i = first; i <= last; ++i) {
        const Row& row = _rows[i];
        const Shown s = shown(i);
        p.setFont(_leftFont);
        p.setPen(text);
        p.drawText(s.leftRect, Qt::AlignLeft | Qt::AlignVCenter, s.left);
        if (!s.leftBelow.isEmpty()) {
            p.setFont(_belowFont);
            p.setPen(grey600);
            p.drawText(s.leftBelowRect, Qt::AlignLeft | Qt::AlignVCenter, s.leftBelow);
        }
        p.setFont(row.right.bold ? _rightBoldFont : _rightFont);
        // An invalid colour, as statRows leaves it, stands for the theme's text colour.
        p.setPen(row.right.color.isValid() ? row.right.color : text);
        p.drawText(s.rightRect, rightAlign, s.right);
        if (!s.rightBelow.isEmpty()) {
            p.setFont(_belowFont);
            p.setPen(row.right.belowColor.isValid() ? row.right.belowColor : text);
            p.drawText(s.rightBelowRect, Qt::AlignRight | Qt::AlignVCenter, s.rightBelow);
        }
    }
}
