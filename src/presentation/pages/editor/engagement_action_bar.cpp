/*
 * Builds the editor's row of buttons from a Layout value and turns each click into a signal of the
 * bar. arrange() compares the wanted layout with the last one and, when they differ, empties the
 * row and fills it again for one of three states: read-only, saving, or open for changes. It holds
 * no engagement data and decides nothing about what a press does.
 */
#include "presentation/pages/editor/engagement_action_bar.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/app/notices.h"
#include "presentation/utils/clear_layout.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QHBoxLayout>

EngagementActionBar::EngagementActionBar(QWidget* parent) : NeumorphicContainer(parent) {
    Notices::keepClearOf(this);
    setDepth(2);
    setColor(PaletteColor::ActionBar);
    setShape(SoftShadowStyle::Shape::RoundRect, 0);
    setLightSource(SoftShadowStyle::LightSource::Bottom);
    setLeftShadowClipped(true);
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(12, 6, 12, 6);
}

// The slot in _buttons is the enum's numeric value, so Button must keep as many entries as the
// array has places. `pressed` is one of the bar's own signals: the click is passed on from signal
// to signal.
void EngagementActionBar::_addButton(Button which, IconData icon, const QString& text, const QString& tip,
                                     const QColor& color, void (EngagementActionBar::*pressed)()) {
    auto* b = new NeumorphicButton(icon, text, this);
    b->setToolTip(tip);
    b->setContentColor(color);
    connect(b, &QAbstractButton::clicked, this, pressed);
    _row->addWidget(b);
    _buttons[size_t(which)] = b;
}

void EngagementActionBar::arrange(const Layout& layout) {
    // _layout is empty before the first call, so even a default Layout builds the row once.
    if (_layout == layout)
        return;
    _layout = layout;
    clearLayout(_row);
    // The pointers are reset with the cleared row, so that a button or ring the new layout lacks
    // reads as null and no pointer to an earlier row remains.
    _buttons.fill(nullptr);
    _loader = nullptr;
    _row->addStretch(1);
    const auto& colors = layout.colors;
    // Tested before saving and editing: a read-only bar shows neither the ring nor a button that
    // changes data.
    if (layout.readOnly) {
        // The labelled buttons of this bar are in the text colour, unless the user chose one for going back: the
        // default grey of the back buttons is hard to read on the dark themes.
        const QColor backColor =
            colors.cancelChosen && colors.cancel ? *colors.cancel : NeumorphicConstants::getTextColor();
        _addButton(Button::Back, Icons::arrow_back, QStringLiteral("Indietro"), QString(), backColor,
                   &EngagementActionBar::backPressed);
        if (layout.companyHasStorage && layout.hasDriveToken)
            _addButton(Button::Documents, Icons::description, QStringLiteral("Documenti"), QString(),
                       NeumorphicConstants::getTextColor(), &EngagementActionBar::documentsPressed);
        return;
    }
    // The ring takes the place of all buttons, so a second save or a deletion cannot be pressed
    // from the bar while one save runs.
    if (layout.saving) {
        _loader = new NeumorphicCircularLoader(24, this);
        _row->addWidget(_loader);
        return;
    }
    // A new engagement skips this block and gets the save button alone, as there is nothing stored
    // yet to copy or delete.
    if (layout.editing) {
        if (layout.wideWindow)
            _addButton(Button::Back, Icons::arrow_back, QString(), QStringLiteral("Torna al calendario"),
                       colors.cancel.value_or(QColor::fromRgba(0xFF607D8B)), &EngagementActionBar::backPressed);
        if (layout.companyHasStorage && layout.driveLinked)
            _addButton(Button::Documents, Icons::description, QString(), QStringLiteral("Documenti Intervento"),
                       NeumorphicConstants::getIconColor(), &EngagementActionBar::documentsPressed);
        else if (layout.companyHasStorage)
            // No drive logo among the assets yet: the cloud glyph stands in.
            _addButton(Button::Drive, Icons::cloud, QString(), QStringLiteral("Collega Drive"),
                       NeumorphicConstants::getIconColor(), &EngagementActionBar::connectDrivePressed);
        _addButton(Button::Duplicate, Icons::content_copy, QString(), QStringLiteral("Duplica"),
                   colors.duplicate.value_or(QColor::fromRgba(0xFFFF9800)), &EngagementActionBar::duplicatePressed);
        _addButton(Button::Delete, Icons::delete_, QString(), QStringLiteral("Elimina"),
                   colors.remove.value_or(QColor::fromRgba(0xFFF44336)), &EngagementActionBar::deletePressed);
    }
    _addButton(Button::Save, Icons::save, QString(), QStringLiteral("Salva"),
               colors.confirm.value_or(NeumorphicConstants::accentColor), &EngagementActionBar::savePressed);
}
