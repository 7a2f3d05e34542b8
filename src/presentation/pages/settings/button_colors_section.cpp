/*
 * Offers one colour tile for each kind of button text and one for the general accent. The text
 * colours are handed to addColorTile() with their key, while the accent has its own tile, picker
 * and repaint here and is applied through the theme provider. The picker and showValues() both
 * work on the SettingsValues given to the constructor.
 */
#include "presentation/pages/settings/button_colors_section.h"

#include "core/providers/theme_provider.h"
#include "core/theme/color_preferences.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"

#include <QPointer>

ButtonColorsSection::ButtonColorsSection(Page& page, SettingsValues& values, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Colori pulsanti"), parent) {
    addColorTile(Icons::check_circle, QStringLiteral("Conferma/Salva/Seleziona"),
                 QStringLiteral("Colore testo pulsante conferma, salva e seleziona."),
                 ColorPreferences::btnTextColorConfirm);
    addColorTile(Icons::delete_, QStringLiteral("Elimina"), QStringLiteral("Colore testo pulsante elimina."),
                 ColorPreferences::btnTextColorDelete);
    addColorTile(Icons::edit, QStringLiteral("Modifica"), QStringLiteral("Colore testo pulsante modifica."),
                 ColorPreferences::btnTextColorEdit);
    addColorTile(Icons::cancel, QStringLiteral("Annulla/Indietro"),
                 QStringLiteral("Colore testo pulsante annulla e indietro."), ColorPreferences::btnTextColorCancel);
    addColorTile(Icons::content_copy, QStringLiteral("Duplica"), QStringLiteral("Colore testo pulsante duplica."),
                 ColorPreferences::btnTextColorDuplicate);
    // The tile is kept because showValues() has to recolour it later. Inside the lambda
    // this->page() is needed: the constructor's parameter hides the accessor and is not captured.
    _accentTile =
        addTile(Icons::palette, QStringLiteral("Colore Generico Selettori"),
                QStringLiteral("Colore generico per selettori, switch, combo, ecc."), values.accentColor, std::nullopt,
                nullptr, [this] { this->page().run(_showAccentColorPicker(), Page::FailureNotice::quiet()); });
}

void ButtonColorsSection::showValues() {
    SettingsSection::showValues();
    // The accent is not among the keys given to addColorTile() above, so its mark is set here from
    // the current value.
    _accentTile->setMark(Icons::palette, values().accentColor);
}

QCoro::Task<> ButtonColorsSection::_showAccentColorPicker() {
    // Taken before the wait, as the section can be destroyed while the picker is open.
    auto alive = page().context().guard(this);
    const QColor initial = values().accentColor;
    QWidget* parent = window();
    auto pick = NeumorphicColorPickerDialog::pick(parent, initial);
    const std::optional<QColor> chosen = co_await pick;
    // The guard must be tested before values() or page() is touched again. A picker left without a
    // choice gives no colour, and the accent stays as it was.
    if (!alive || !chosen)
        co_return;
    // The value is set before the theme is told, so whatever reads it in response to the theme
    // already finds the new accent.
    values().accentColor = *chosen;
    page().context().theme().updateAccentColor(*chosen);
}
