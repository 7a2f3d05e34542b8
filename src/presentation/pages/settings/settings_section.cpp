/*
 * Supplies what the settings sections have in common: the titled column, helpers that build tiles
 * and controls, and the colour picking flow. Tiles go through addTile, which records them in page
 * order; colour tiles are also remembered with their key base, so that showValues can repaint
 * their marks from the shared values. A tap on a colour tile runs _pickColor as a task of the
 * page, which updates the shared value, redraws and then stores the colour for the current theme.
 */
#include "presentation/pages/settings/settings_section.h"

#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/color_preferences.h"
#include "core/theme/color_text.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/settings/settings_tile.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/painting/theme_colors.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

// Page and values are kept as references, so both must outlive the section.
SettingsSection::SettingsSection(Page& page, SettingsValues& values, const QString& title, QWidget* parent)
    : QWidget(parent), _page(page), _values(values) {
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(12);
    _title = new QLabel(title, this);
    QFont font = _title->font();
    font.setPixelSize(18);
    font.setBold(true);
    _title->setFont(font);
    _title->setContentsMargins(0, 16, 0, 4);
    ThemeColors::bindText(_title, ContentColor::Text);
    _layout->addWidget(_title);
}

QString SettingsSection::title() const {
    return _title->text();
}

// Refreshes the colour tiles only. An override that shows further controls has to call this one
// too, or the colour marks go stale.
void SettingsSection::showValues() {
    for (const ColorTile& each : _colorTiles)
        each.tile->setMark(each.icon, _values.colors.value(each.keyBase));
}

SettingsTile* SettingsSection::addTile(IconData icon, const QString& title, const QString& subtitle,
                                       std::optional<QColor> iconColor, std::optional<QColor> subtitleColor,
                                       QWidget* trailing, std::function<void()> onTap) {
    auto* tile = new SettingsTile(this);
    tile->setTitle(title);
    tile->setMark(icon, iconColor);
    tile->setSubtitle(subtitle, subtitleColor);
    // setTrailing uses the pointer without a check, so a tile without a control must skip it.
    if (trailing)
        tile->setTrailing(trailing);
    // An empty function is passed on as well and leaves the tile inert: no focus and no button
    // role.
    tile->setAction(std::move(onTap));
    _tiles.append(tile);
    _layout->addWidget(tile);
    return tile;
}

SettingsTile* SettingsSection::addColorTile(IconData icon, const QString& title, const QString& subtitle,
                                            const QString& keyBase) {
    SettingsTile* tile = addTile(icon, title, subtitle, _values.colors.value(keyBase), std::nullopt, nullptr,
                                 [this, keyBase] { _page.run(_pickColor(keyBase), Page::FailureNotice::quiet()); });
    // The icon is remembered with the tile because setMark needs it again each time the colour is
    // refreshed.
    _colorTiles.append({keyBase, icon, tile});
    return tile;
}

// The widget joins the column but not _tiles, so searches by tile title do not find it.
void SettingsSection::addWidget(QWidget* widget) {
    widget->setParent(this);
    _layout->addWidget(widget);
}

AppNeumorphicSwitch* SettingsSection::makeSwitch(std::function<void(bool)> onChange) {
    // Created without a parent: it belongs to the caller until it is placed, for example by
    // addTile, whose setTrailing gives it one.
    auto* control = new AppNeumorphicSwitch(false);
    control->setSwitchHeight(28);
    connect(control, &AppNeumorphicSwitch::changed, this, [control, onChange](bool on) {
        // The switch is updated before onChange runs, so a callback that sets the control again
        // has the last word.
        control->setValue(on);
        onChange(on);
    });
    return control;
}

// The button comes back without a text or a parent; the caller supplies both. The arrow lies in a
// layout on top of the button, held to its right edge by the stretch.
NeumorphicButton* SettingsSection::makeChoiceButton() {
    auto* button = new NeumorphicButton(std::nullopt, QString());
    button->setFixedWidth(180);
    button->setBold(true);
    button->setDepth(3);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 16, 0);
    row->addStretch();
    row->addWidget(iconLabel(Icons::arrow_drop_down, 20, button));
    return button;
}

QLabel* SettingsSection::iconLabel(IconData icon, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    ThemeColors::bindIcon(label, icon, ContentColor::Icon, size);
    return label;
}

// Both output pointers are written without a check and must not be null. The label and the slider
// they receive are children of the returned box and are deleted with it.
QWidget* SettingsSection::makeSliderBox(int minimum, int maximum, QLabel** value, QSlider** slider) {
    auto* box = new QWidget();
    box->setFixedWidth(130);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(box);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setBold(true);
    label->setFont(font);
    ThemeColors::bindText(label, ContentColor::Icon);
    auto* control = new QSlider(Qt::Horizontal, box);
    control->setRange(minimum, maximum);
    row->addWidget(label);
    row->addWidget(control, 1);
    *value = label;
    *slider = control;
    return box;
}

// keyBase is taken by value, since a reference could dangle while the coroutine waits for the
// dialog.
QCoro::Task<> SettingsSection::_pickColor(QString keyBase) {
    // The guard is tied to this section, which may be destroyed while the dialog is open; after
    // the wait nothing of it is touched before the check.
    auto alive = _page.context().guard(this);
    std::optional<QList<EngagementType>> types;
    // Only the default engagement colour hands the engagement types to the picker; for other keys
    // the optional stays empty.
    if (keyBase == ColorPreferences::defaultEngagementColor)
        types = _values.engagementTypes;
    const QColor initial = _values.colors.value(keyBase);
    QWidget* parent = window();
    auto pick = NeumorphicColorPickerDialog::pick(parent, initial, types);
    const std::optional<QColor> chosen = co_await pick;
    // A dialog closed without a choice gives no colour, and then neither the values nor the store
    // change.
    if (!alive || !chosen)
        co_return;
    QColor opaque = *chosen;
    // Transparency from the picker is dropped, so the shown and the stored colour are both fully
    // opaque.
    opaque.setAlpha(255);
    _values.colors.insert(keyBase, opaque);
    showValues();
    AppContext& context = _page.context();
    // Read after the wait, so the colour is stored for the theme in use when the dialog closes,
    // even if another was in use when it opened.
    const AppCustomTheme theme = context.theme().customTheme();
    context.preferences().setString(ColorPreferences::key(keyBase, theme), ColorText::toText(opaque));
}
