/*
 * Builds the calendar grids' settings: a grey note, seven colour tiles and a switch for the scroll
 * bars. The colours are handed to addColorTile() with their keys, so only the switch needs code of
 * its own. A flip goes into the SettingsValues first and then to SettingsService; showValues()
 * brings the value back the other way, into the switch.
 */
#include "presentation/pages/settings/calendar_grid_section.h"

#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"

#include <QLabel>

CalendarGridSection::CalendarGridSection(Page& page, SettingsValues& values, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Stile Griglia Calendari"), parent) {
    auto* note =
        new QLabel(QStringLiteral("Questi colori si applicano alle griglie dei calendari veicoli e operatori."));
    // Starting from the label's own font keeps its family and size and changes only the slant.
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setWordWrap(true);
    QPalette palette = note->palette();
    // The grey is set for both text roles, so the note has the same colour whichever of them it is
    // painted with.
    palette.setColor(QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    palette.setColor(QPalette::Text, QColor(0x9E, 0x9E, 0x9E));
    note->setPalette(palette);
    addWidget(note);
    // All seven colour tiles share this icon; their titles and keys tell them apart.
    const IconData swatch = SettingsTile::swatchIcon;
    addColorTile(swatch, QStringLiteral("Colore giorni festivi"), QStringLiteral("Sfondo per Sabato e Domenica."),
                 ColorPreferences::defaultHolidayColor);
    addColorTile(swatch, QStringLiteral("Colore giorno corrente"), QStringLiteral("Sfondo per il giorno di oggi."),
                 ColorPreferences::defaultTodayColor);
    addColorTile(swatch, QStringLiteral("Colore sfondo feriali"), QStringLiteral("Sfondo per i giorni feriali."),
                 ColorPreferences::defaultNormalRowColor);
    addColorTile(swatch, QStringLiteral("Colore sfondo feriali (alternato)"),
                 QStringLiteral("Sfondo alternato per i giorni feriali."), ColorPreferences::defaultAlternateRowColor);
    addColorTile(swatch, QStringLiteral("Colore divisore mese"), QStringLiteral("Riga che separa i mesi."),
                 ColorPreferences::defaultMonthSeparatorColor);
    addColorTile(swatch, QStringLiteral("Colore risorsa non attiva"),
                 QStringLiteral("Sfondo per veicoli/operatori non attivi."), ColorPreferences::defaultInactiveColor);
    addColorTile(swatch, QStringLiteral("Colore linee griglia"),
                 QStringLiteral("Colore delle linee divisorie della griglia."), ColorPreferences::defaultGridLineColor);
    // The switch is made before its tile, which takes it as the trailing control. The lambda
    // captures only this, hence this->values() and this->page() in place of the constructor's
    // parameters.
    _scrollbarSwitch = makeSwitch([this](bool on) {
        // The value in memory changes at once and does not depend on how the write ends: its
        // result is not looked at here.
        this->values().alwaysShowScrollbars = on;
        this->page().run(SettingsService::setAlwaysShowScrollbars(on), Page::FailureNotice::quiet());
    });
    addTile(Icons::swap_vert, QStringLiteral("Scrollbars sempre visibili"),
            QStringLiteral("Mostra sempre le barre di scorrimento verticale e orizzontale nelle griglie "
                           "dei calendari."),
            std::nullopt, std::nullopt, _scrollbarSwitch);
}

void CalendarGridSection::showValues() {
    SettingsSection::showValues();
    // The base class shows what it manages first; the switch belongs to this section and has to be
    // set separately, for instance after a reset has put the value back to false.
    _scrollbarSwitch->setValue(values().alwaysShowScrollbars);
}
