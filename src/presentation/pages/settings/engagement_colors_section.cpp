/*
 * Sets the colour suggested for new engagements and the opacity behind the hours, and leads to the
 * register of types. The opacity is a fraction from 0 to 1 in SettingsValues and in the
 * preferences, but a whole number from 0 to 1000 on the slider. User moves go through
 * _updateEngagementBackgroundOpacity(); moves made by showValues() are held back by _showing.
 */
#include "presentation/pages/settings/engagement_colors_section.h"

#include "core/services/preferences_store.h"
#include "core/theme/color_preferences.h"
#include "presentation/app/app_context.h"
#include "presentation/app/navigator.h"
#include "presentation/app/page_factory.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/settings_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

#include <cmath>

EngagementColorsSection::EngagementColorsSection(Page& page, SettingsValues& values, Employee employee, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Colori Intervento"), parent), _employee(std::move(employee)) {
    addColorTile(SettingsTile::swatchIcon, QStringLiteral("Colore di default per nuovi interventi"),
                 QStringLiteral("Tocca per modificare il colore suggerito."), ColorPreferences::defaultEngagementColor);
    // Fills both member pointers, so it must run before the connect below uses the slider.
    QWidget* opacityBox = makeSliderBox(0, 1000, &_opacityLabel, &_opacitySlider);
    // QSlider emits valueChanged for setValue() too, hence the flag. A position of 350 becomes
    // 0.35.
    connect(_opacitySlider, &QSlider::valueChanged, this, [this](int value) {
        if (!_showing)
            _updateEngagementBackgroundOpacity(value / 1000.0);
    });
    addTile(Icons::opacity, QStringLiteral("Trasparenza sfondo orario"),
            QStringLiteral("Imposta la trasparenza dello sfondo negli intervalli orari dei calendari."), std::nullopt,
            std::nullopt, opacityBox);
    addTile(Icons::category, QStringLiteral("Gestione Tipologie Intervento"),
            QStringLiteral("Configura le tipologie di intervento e i colori associati."), std::nullopt, std::nullopt,
            iconLabel(Icons::arrow_forward_ios, 24, nullptr), [this] {
                // Nothing comes back from the register.
                AppContext& context = this->page().context();
                auto pushed = context.navigator().push(PageFactory::engagementTypeListPage(context, _employee));
                Q_UNUSED(pushed);
            });
}

void EngagementColorsSection::showValues() {
    SettingsSection::showValues();
    _showing = true;
    // Rounds to the nearest step: 0.3456 gives 345.6 and so 346, where a plain cast would give
    // 345. Without the flag, that move would store 0.346 over the user's 0.3456.
    _opacitySlider->setValue(int(std::lround(values().engagementBackgroundOpacity * 1000)));
    // The label is set from the stored value, not from the rounded slider position.
    _opacityLabel->setText(SettingsRules::opacityLabel(values().engagementBackgroundOpacity));
    _showing = false;
}

void EngagementColorsSection::_updateEngagementBackgroundOpacity(double value) {
    values().engagementBackgroundOpacity = value;
    _opacityLabel->setText(SettingsRules::opacityLabel(value));
    // One key serves all themes here, unlike the colours, whose keys are built per theme.
    page().context().preferences().setDouble(ColorPreferences::engagementBackgroundOpacity, value);
}
