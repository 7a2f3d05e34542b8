/*
 * Builds sample widgets for a gallery, one entry for each control or state to be shown. An entry
 * creates a plain box, fills it with the control in several variants and returns it without
 * showing it. The box has no parent, so it passes to the caller, and deleting it deletes the
 * controls inside it. Colours are read from the theme while an entry is being built.
 */
#include "gallery.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
// Colours the label through a modified copy of its palette, so the other palette roles stay as
// they were. The parent owns the returned label.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, NeumorphicConstants::getSubtitleColor());
    label->setPalette(p);
    return label;
}
} // namespace

GALLERY_ENTRY(NeumorphicInputField) {
    auto* box = new QWidget;
    // A fixed width gives all fields in the column the same length, whatever their text would ask
    // for.
    box->setFixedWidth(420);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(12);
    column->addWidget(new NeumorphicInputField("Nome", Icons::person, box));
    auto* filled = new NeumorphicInputField("Email", Icons::email, box);
    filled->setText("mario.rossi@example.com");
    column->addWidget(filled);
    auto* password = new NeumorphicInputField("Password", Icons::lock, box);
    password->setObscureText(true);
    password->setText("segreto");
    password->setSuffixIconData(Icons::visibility, NeumorphicInputField::revealToolTip(true));
    password->setSuffixActive(true);
    column->addWidget(password);
    auto* date = new NeumorphicInputField("Data", Icons::calendar_today, box);
    date->setReadOnly(true);
    date->setText("12/03/2025");
    date->setSuffixIconData(Icons::calendar_today, "Scegli la data");
    column->addWidget(date);
    auto* notes = new NeumorphicInputField("Note", Icons::edit, box);
    notes->setMaxLines(3);
    // A returned text is the error message, nullopt means that the value is valid.
    notes->setValidator([](const QString& t) -> std::optional<QString> {
        if (t.isEmpty())
            return QStringLiteral("Campo obbligatorio");
        return std::nullopt;
    });
    // Nobody types here, so validation is started by hand. The field is still empty, so the
    // validator answers with its message and the entry includes the error state.
    notes->validate();
    column->addWidget(notes);
    return box;
}

GALLERY_ENTRY(AppNeumorphicSwitch) {
    auto* box = new QWidget;
    auto* grid = new QVBoxLayout(box);
    // Captures the box and the layout by reference, which is fine because it is called only while
    // this function runs.
    auto addRow = [&](const QString& text, bool value, bool enabled, double height) {
        auto* row = new QHBoxLayout();
        auto* sw = new AppNeumorphicSwitch(value, box);
        sw->setSwitchHeight(height);
        sw->setEnabled(enabled);
        row->addWidget(sw);
        QLabel* label = caption(text, box);
        // Links the caption to its switch, so assistive technology can use the text as the name of
        // a control that has none of its own.
        label->setBuddy(sw);
        row->addWidget(label);
        // Takes up the spare width, which keeps switch and caption together at the left.
        row->addStretch(1);
        grid->addLayout(row);
    };
    // These four rows cover each pairing of off or on with enabled or disabled at height 28; the
    // last one varies the height alone.
    addRow("spento", false, true, 28);
    addRow("acceso", true, true, 28);
    addRow("spento, disattivato", false, false, 28);
    addRow("acceso, disattivato", true, false, 28);
    addRow("acceso, altezza 24", true, true, 24);
    return box;
}

GALLERY_ENTRY(NeumorphicCircularLoader) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    for (double size : {20.0, 24.0, 30.0, 40.0})
        row->addWidget(new NeumorphicCircularLoader(size, box));
    return box;
}

// The same button at rest and held down (it sinks flat while held).
GALLERY_ENTRY(NeumorphicImageButton_pressed) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(16);
    for (const bool held : {false, true}) {
        auto* label = new QLabel;
        label->setPixmap(
            MaterialIcons::icon(Icons::photo_camera, NeumorphicConstants::getIconColor(), 28).pixmap(28, 28));
        // The callback is empty, since an entry only shows how the button looks.
        auto* button = new NeumorphicImageButton([] {}, label, "Modifica foto", box);
        row->addWidget(button);
        if (held) {
            // No layout has run yet, so the button takes its preferred size now; otherwise the
            // centre would be computed from a provisional rectangle.
            button->adjustSize();
            const QPointF centre = QRectF(button->rect()).center();
            // A press with no release after it leaves the button held down. sendEvent delivers it
            // at once, so the state is set before the entry returns.
            QMouseEvent press(QEvent::MouseButtonPress, centre, button->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
        }
    }
    row->addStretch(1);
    return box;
}

GALLERY_ENTRY(NeumorphicImageButton) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setSpacing(16);
    // Makes a new label on each call, because a widget can sit in only one parent.
    auto iconOnly = [&](IconData icon) {
        auto* label = new QLabel;
        label->setPixmap(MaterialIcons::icon(icon, NeumorphicConstants::getIconColor(), 28).pixmap(28, 28));
        return label;
    };
    row->addWidget(new NeumorphicImageButton([] {}, iconOnly(Icons::photo_camera), "Modifica foto", box));
    row->addWidget(new NeumorphicImageButton([] {}, iconOnly(Icons::delete_), "Elimina foto", box));
    auto* labelled = new QWidget;
    auto* inner = new QHBoxLayout(labelled);
    // Without margins of its own, the icon and text pair adds no extra space inside the button.
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(iconOnly(Icons::folder));
    auto* text = new QLabel("Documenti Operatore");
    QPalette p = text->palette();
    p.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    text->setPalette(p);
    inner->addWidget(text);
    row->addWidget(new NeumorphicImageButton([] {}, labelled, "Documenti Operatore", box));
    return box;
}
