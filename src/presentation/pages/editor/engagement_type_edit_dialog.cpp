/*
 * A small form whose description and colour are handed to a save function given by the caller. The
 * colour lives both in _color and in the swatch, and setColor keeps the two equal. Picking a
 * colour and saving are coroutines during whose wait the dialog can be destroyed, so both test a
 * QPointer before they touch a member again. A save that gives true closes the dialog.
 */
#include "presentation/pages/editor/engagement_type_edit_dialog.h"

#include "presentation/main_window.h"
#include "presentation/pages/editor/swatch_button.h"
#include "presentation/pages/page_labels.h"
#include "presentation/widgets/controls/non_blank_check.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

// The colour comes from startColor even for an existing type, so the caller must already have
// turned the type's colour text into a QColor.
EngagementTypeEditDialog::EngagementTypeEditDialog(const std::optional<EngagementType>& type, QColor startColor,
                                                   Save save, std::optional<QColor> confirmColor,
                                                   std::optional<QColor> cancelColor, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _onSave(std::move(save)), _color(startColor) {
    setPanelWidth(380);
    panelLayout()->addWidget(
        PageLabels::heading(type ? QStringLiteral("Modifica Tipologia") : QStringLiteral("Nuova Tipologia"), panel()));
    _description = new NeumorphicInputField(QStringLiteral("Descrizione"), Icons::label, panel());
    _description->setText(type ? type->description : QString());
    _description->setValidator(NonBlankCheck(QStringLiteral("La descrizione è obbligatoria")));
    panelLayout()->addWidget(_description);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(new QLabel(QStringLiteral("Colore:"), panel()));
    _swatch = new SwatchButton(40, panel());
    _swatch->setToolTip(QStringLiteral("Scegli colore"));
    connect(_swatch, &QAbstractButton::clicked, this, [this] { MainWindow::startTask(this, _pickColor()); });
    colorRow->addWidget(_swatch);
    colorRow->addStretch(1);
    panelLayout()->addLayout(colorRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancelButton = new NeumorphicButton(Icons::close, QStringLiteral("Annulla"), panel());
    _cancelButton->setContentColor(cancelColor.value_or(QColor::fromRgba(0xFF607D8B)));
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    buttons->addWidget(_cancelButton);
    _saveButton = new NeumorphicButton(Icons::save, QStringLiteral("Salva"), panel());
    _saveButton->setContentColor(confirmColor.value_or(NeumorphicConstants::accentColor));
    connect(_saveButton, &QAbstractButton::clicked, this, [this] { MainWindow::startTask(this, _save()); });
    buttons->addWidget(_saveButton);
    panelLayout()->addLayout(buttons);
    setEnterButton(_saveButton);
    // Has to come after _swatch is created, as setColor writes to it.
    setColor(startColor);
}

void EngagementTypeEditDialog::setColor(const QColor& color) {
    _color = color;
    _swatch->setSwatchColor(color);
}

QCoro::Task<> EngagementTypeEditDialog::_pickColor() {
    QPointer<EngagementTypeEditDialog> alive(this);
    QColor initial = _color;
    std::optional<QList<EngagementType>> none;
    QWidget* host = this;
    auto pick = NeumorphicColorPickerDialog::pick(host, initial, none);
    auto chosen = co_await pick;
    // An empty result leaves the colour as it was; alive is tested first, since setColor writes to
    // members.
    if (alive && chosen)
        setColor(*chosen);
}

QCoro::Task<> EngagementTypeEditDialog::_save() {
    // _saving is tested first, so a second click during a running save neither checks the field
    // again nor starts another write.
    if (_saving || !_description->validate())
        co_return;
    QPointer<EngagementTypeEditDialog> alive(this);
    _saving = true;
    // Text and colour are read before the wait: what the user changes while the save runs is not
    // part of it.
    QString description = _description->text();
    QColor color = _color;
    // A copy in this frame: the save may outlive the dialog, and a coroutine's captures live in its function.
    const Save onSave = _onSave;
    auto save = onSave(description, color);
    const bool ok = co_await save;
    if (!alive)
        co_return;
    // Cleared after a failure too, so the user can try again with the text still in the field.
    _saving = false;
    if (ok)
        closeWith(true);
}
