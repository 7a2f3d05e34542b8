/*
 * Builds a document's row once, in the constructor, from a copy of the entry; afterwards only the
 * texts that depend on the width change. The whole name and description are kept beside their
 * labels, and each resize cuts them anew from these, so a row made wider shows more of them again.
 * The card does nothing to the document itself: it reports clicks on its buttons and on the row as
 * signals. A mouse click on the row and accessibleActivate() both end in tapped().
 */
#include "presentation/pages/documents/document_card.h"

#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/pages/documents/document_sheet_rules.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The opacity, from 0 to 1, becomes the alpha of the text colour in the label's own palette. Font
// and palette are copied, changed and set back, since the label hands them out read-only.
QLabel* textLabel(const QString& text, int pixelSize, bool bold, double opacity) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QColor color = NeumorphicConstants::getTextColor();
    color.setAlphaF(opacity);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QToolButton* iconButton(IconData icon, const QColor& color, const QString& tooltip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(MaterialIcons::icon(icon, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    SoftShadowPainter::ringWhenFocused(button, 8);
    return button;
}

// At most two lines of the width, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFont& font, int width) {
    // A label that has no width yet cannot be cut to it, so the text is returned whole.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int consumed = 0;
    // The first pass takes the line as the layout breaks it. The second elides all the remaining
    // text, not just the second line of the layout, or no ellipsis would show that a third line
    // was lost. If "Polizza furgone rinnovata" breaks after "furgone ", consumed is 16 and the
    // rest is "rinnovata".
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        // The layout gives an invalid line once the text is used up, so a text that fits in one
        // line stays one line.
        if (!line.isValid())
            break;
        // The width decides where the line ends, so it must be set before the line's start and
        // length are read.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            const QString rest = text.mid(consumed);
            // simplified() turns line breaks in the rest into spaces; otherwise the second line
            // could itself spread over several.
            lines << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    return lines.join(u'\n');
}
} // namespace

DocumentCard::DocumentCard(const DocumentEntry& entry, bool isAdmin, QWidget* parent)
    : NeumorphicContainer(parent), _entry(entry) {
    // As the soft buttons: reached by Tab, while a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFocusRingOwner(this);
    setDepth(2);
    setShape(SoftShadowStyle::Shape::RoundRect, 12);
    setPadding(4);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(16);

    const auto type = DocumentSheetRules::documentIcon(entry.fileExtension);
    _icon = new QLabel;
    _icon->setPixmap(MaterialIcons::icon(type.icon, type.color, 32).pixmap(32, 32));
    _icon->setFixedSize(32, 32);
    // The colour and the code point cannot be read back from a pixmap, so they are also kept as
    // properties of the label.
    _icon->setProperty("iconColor", type.color);
    _icon->setProperty("iconCodePoint", uint(type.icon.codePoint));
    row->addWidget(_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(0);
    // The name and description come from outside: their bidirectional controls are shown, never obeyed.
    _shownName = VisibleText::of(entry.name);
    _name = textLabel(_shownName, 16, true, 1.0);
    // A long name is cut to the card's width, whole in the tooltip: it never pushes the buttons out of the card.
    _name->setMinimumWidth(1);
    // With the Ignored policy the text's own width does not count in the layout: the label takes
    // what the row leaves, and _elideDescription() cuts the text to that.
    _name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _name->setToolTip(_shownName);
    texts->addWidget(_name);
    texts->addSpacing(4);
    // Without a description the label is never made and _description stays null, which
    // _elideDescription() has to check.
    if (const auto description = DocumentSheetRules::descriptionLine(entry.description)) {
        _fullDescription = VisibleText::of(*description);
        setAccessibleDescription(_fullDescription);
        _description = textLabel(_fullDescription, 13, false, 0.8);
        // twoLines() puts the line break into the text itself; a label that wraps could break it
        // again elsewhere.
        _description->setWordWrap(false);
        _description->setMinimumWidth(1);
        _description->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(_description);
        texts->addSpacing(6);
    }
    const auto release = DocumentSheetRules::releaseText(entry.releaseDate);
    const auto expiry = DocumentSheetRules::expiryText(entry.expirationDate);
    // One date stands alone, two are joined by four spaces, and with neither no label is made and
    // _dates stays null.
    if (release || expiry) {
        QString line = release.value_or(QString());
        if (release && expiry)
            line += QStringLiteral("    ");
        line += expiry.value_or(QString());
        _dates = textLabel(line, 12, false, 0.6);
        texts->addWidget(_dates);
    }
    // An id made only of blanks counts as no file.
    const bool hasFile = !entry.gDriveFileId.trimmed().isEmpty();
    if (!hasFile) {
        _missingFile =
            textLabel(QStringLiteral("File non caricato: elimina il documento e caricalo di nuovo."), 12, true, 1.0);
        _missingFile->setWordWrap(true);
        QPalette palette = _missingFile->palette();
        palette.setColor(QPalette::WindowText, QColor(0xFF, 0x52, 0x52));
        _missingFile->setPalette(palette);
        texts->addWidget(_missingFile);
    }
    row->addLayout(texts, 1);

    _open = iconButton(Icons::file_download, QColor(0x4C, 0xAF, 0x50),
                       hasFile ? QStringLiteral("Apri Documento") : QStringLiteral("File non disponibile"));
    // The button is disabled rather than left out: it still shows its tooltip, which then says
    // that the file is not available.
    _open->setEnabled(hasFile);
    connect(_open, &QToolButton::clicked, this, &DocumentCard::openRequested);
    row->addWidget(_open, 0, Qt::AlignVCenter);
    // For other users no delete button is made, and deleteButton() returns null.
    if (isAdmin) {
        _delete = iconButton(Icons::delete_outline, QColor(0xFF, 0x52, 0x52), QStringLiteral("Elimina"));
        connect(_delete, &QToolButton::clicked, this, &DocumentCard::deleteRequested);
        row->addWidget(_delete, 0, Qt::AlignVCenter);
    }
}

// Each handler is tried only when the one before returns false: activation first, then the focus
// move within the list, then the base class.
void DocumentCard::keyPressEvent(QKeyEvent* event) {
    // Up and Down go through the list's documents.
    if (!activateByKey(event) && !Accessibility::moveFocusInList(this, event, Qt::Vertical))
        NeumorphicContainer::keyPressEvent(event);
}

void DocumentCard::mousePressEvent(QMouseEvent* event) {
    // Remembers that the left button went down on this card, which the release alone cannot tell.
    // Accepting the press also makes Qt send the release here, even when the pointer has left the
    // card by then.
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void DocumentCard::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs the left button both pressed and released within the card, so dragging off the
    // card before letting go cancels it.
    const bool tap = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    // The signal comes last, with _pressed already cleared: a slot may open a dialog or destroy
    // the card, and no member is touched after it.
    if (tap)
        emit tapped();
}

void DocumentCard::resizeEvent(QResizeEvent* event) {
    NeumorphicContainer::resizeEvent(event);
    // Qt lets the layout handle a resize before the widget's own handler, so the labels already
    // have their new widths here.
    _elideDescription();
}

void DocumentCard::_elideDescription() {
    _name->setText(QFontMetrics(_name->font()).elidedText(_shownName, Qt::ElideRight, _name->width()));
    if (!_description)
        return;
    _description->setText(twoLines(_fullDescription, _description->font(), _description->width()));
}
