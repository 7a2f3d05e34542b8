/*
 * Builds the buttons, labels and scroll areas that pickers have in common, and closes the dialog
 * around a widget by walking up its parents. The builders keep no record of what they make: the
 * caller places the result and connects it. A label goes on looking after itself, because it
 * listens to ThemeProvider and works out its colour again from its role.
 */
#include "presentation/widgets/pickers/picker_elements.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/dialogs/dialog_elements.h"
#include "presentation/widgets/dialogs/neumorphic_dialog_base.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

NeumorphicButton* PickerElements::adjustedButton(std::optional<IconData> icon, const QString& text, QWidget* parent) {
    auto* b = DialogElements::button(icon, text, parent);
    b->setLightShadow(ShadowColor::Adjusted);
    return b;
}

// The row has no parent yet; it gets one when the caller adds it to a layout.
QHBoxLayout* PickerElements::buttonRow(NeumorphicButton* cancel, NeumorphicButton* confirm) {
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    return buttons;
}

namespace {
// Asks the theme at each call, so a label that remembers its role, not a colour, can follow a
// theme change. Grey is fixed and stays the same in every theme.
QColor roleColor(PickerElements::TextRole role) {
    switch (role) {
    case PickerElements::TextRole::Text:
        return NeumorphicConstants::getTextColor();
    case PickerElements::TextRole::Subtitle:
        return NeumorphicConstants::getSubtitleColor();
    case PickerElements::TextRole::Icon:
        return NeumorphicConstants::getIconColor();
    case PickerElements::TextRole::Grey:
        return QColor::fromRgba(0xFF9E9E9E);
    }
    return NeumorphicConstants::getTextColor();
}
} // namespace

QLabel* PickerElements::label(const QString& text, QWidget* parent, int pixelSize, bool bold, TextRole role,
                              double opacity) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    // Captures by value because it runs again at theme changes, long after this call has returned.
    auto apply = [l, role, opacity] {
        QColor c = roleColor(role);
        // Scales the alpha the theme colour already has: 0.8 at opacity 0.5 ends as 0.4.
        c.setAlphaF(c.alphaF() * opacity);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, c);
        l->setPalette(p);
    };
    apply();
    // The label is the context object, so the connection ends with it and apply does not run on a
    // deleted label.
    QObject::connect(&ThemeProvider::instance(), &ThemeProvider::changed, l, apply);
    return l;
}

QLabel* PickerElements::largeTitle(const QString& text, QWidget* parent) {
    return label(text, parent, 22, true);
}

// The search starts at the parent, so a dialog passed in is not closed itself, but one around it
// is. It stops at the first dialog found; with none, or with a null widget, nothing happens.
void PickerElements::dismissEnclosingDialog(QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* neumorphic = qobject_cast<NeumorphicDialogBase*>(w)) {
            neumorphic->dismiss();
            return;
        }
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->reject();
            return;
        }
    }
}

QScrollArea* PickerElements::scrollArea(QWidget* parent, QWidget** content) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // Not a stop of Tab of its own: its rows take the focus, and the list follows the one that has it.
    area->setFocusPolicy(Qt::NoFocus);
    // A thin neutral bar that sits well on every theme.
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 110); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // The scroll area takes ownership of this widget, so a later setWidget by the caller deletes
    // it and leaves a pointer received through content dangling.
    auto* inner = new BaseColorWidget();
    area->setWidget(inner);
    if (content)
        *content = inner;
    return area;
}
