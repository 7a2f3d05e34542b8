/*
 * Lets the user choose the theme and the display settings, with further tiles for administrators.
 * Each control writes its choice to the shared SettingsValues and then starts the matching
 * SettingsService call, except for the theme, which goes to the theme provider. showValues() works
 * the other way and copies the shared values into the controls. The _showing flag keeps that
 * copying from being taken for a user's change.
 */
#include "presentation/pages/settings/appearance_section.h"

#include "core/providers/theme_provider.h"
#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/settings/settings_values.h"
#include "presentation/pages/settings/theme_preview.h"
#include "presentation/pages/settings/theme_strip.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/painting/theme_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QString themePicture(AppCustomTheme theme) {
    switch (theme) {
    case AppCustomTheme::white:
        return QStringLiteral(":/assets/images/style_white.png");
    case AppCustomTheme::grey:
        return QStringLiteral(":/assets/images/style_grey.png");
    case AppCustomTheme::black:
        return QStringLiteral(":/assets/images/style_black.png");
    case AppCustomTheme::carbon:
        return QStringLiteral(":/assets/images/style_carbon.png");
    }
    // Reached only by a value outside the four cases, which then has no picture path.
    return {};
}
} // namespace

AppearanceSection::AppearanceSection(Page& page, SettingsValues& values, bool isAdmin, QWidget* parent)
    : SettingsSection(page, values, QStringLiteral("Aspetto"), parent), _isAdmin(isAdmin) {
    addWidget(_buildThemeChoice());
    // The switch updates the shared values before the write is started, so a showValues() in the
    // meantime already shows the new state.
    _forceDarkSwitch = makeSwitch([this](bool on) {
        this->values().forceDarkText = on;
        this->page().run(SettingsService::setForceDarkText(on), Page::FailureNotice::quiet());
    });
    addTile(Icons::text_fields, QStringLiteral("Testo interventi sempre scuro"),
            QStringLiteral("Forza il testo nero negli interventi per una migliore leggibilità."), std::nullopt,
            std::nullopt, _forceDarkSwitch);
    // The controls below exist only for administrators, and showValues() must test _isAdmin before
    // it touches them.
    if (!_isAdmin)
        return;
    _defaultPageButton = makeChoiceButton();
    connect(_defaultPageButton, &QAbstractButton::clicked, this, [this] {
        // _pickChoice() serves both choice buttons: the member pointer names the value to show and
        // change, and the function stores it.
        this->page().run(_pickChoice(QStringLiteral("Seleziona Pagina Iniziale"), SettingsRules::pageOptions(),
                                     &SettingsValues::defaultPage, &SettingsService::setDefaultPage),
                         Page::FailureNotice::quiet());
    });
    addTile(Icons::home, QStringLiteral("Pagina iniziale"),
            QStringLiteral("Scegli la pagina da mostrare dopo il login."), std::nullopt, std::nullopt,
            _defaultPageButton);
    _menuTypeButton = makeChoiceButton();
    connect(_menuTypeButton, &QAbstractButton::clicked, this, [this] {
        this->page().run(_pickChoice(QStringLiteral("Seleziona Tipo Menu"), SettingsRules::menuTypeOptions(),
                                     &SettingsValues::menuType, &SettingsService::setMenuType),
                         Page::FailureNotice::quiet());
    });
    addTile(Icons::menu, QStringLiteral("Tipo Menu"), QStringLiteral("Scegli lo stile del menu."), std::nullopt,
            std::nullopt, _menuTypeButton);
    _dragSwitch = makeSwitch([this](bool on) {
        this->values().dragAndDropEnabled = on;
        this->page().run(SettingsService::setDragAndDropEnabled(on), Page::FailureNotice::quiet());
    });
    addTile(Icons::drag_indicator, QStringLiteral("Abilita trascinamento"),
            QStringLiteral("Consenti di spostare gli interventi trascinandoli."), std::nullopt, std::nullopt,
            _dragSwitch);
    addTile(Icons::timer, QStringLiteral("Timeout Risposta API"),
            QStringLiteral("Tempo massimo di attesa per le chiamate al server."), std::nullopt, std::nullopt,
            _buildTimeout());
}

// Builds one checkable button per theme with its picture and name. Nothing is marked as current
// here; that is the work of showCurrentTheme().
QWidget* AppearanceSection::_buildThemeChoice() {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* heading = new QLabel(QStringLiteral("Seleziona un tema"), box);
    QFont font = heading->font();
    font.setPixelSize(16);
    font.setBold(true);
    heading->setFont(font);
    ThemeColors::bindText(heading, ContentColor::Text);
    layout->addWidget(heading);
    auto* strip = new ThemeStrip(box);
    const QList<QPair<AppCustomTheme, QString>> entries{{AppCustomTheme::white, QStringLiteral("White")},
                                                        {AppCustomTheme::grey, QStringLiteral("Grey")},
                                                        {AppCustomTheme::black, QStringLiteral("Black")},
                                                        {AppCustomTheme::carbon, QStringLiteral("Carbon")}};
    for (const auto& [theme, label] : entries) {
        auto* option = new QWidget(strip);
        auto* column = new QVBoxLayout(option);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* button = new NeumorphicButton(std::nullopt, QString(), option);
        // Room between the picture and the button's edge, where the pressed-in shadow shows.
        button->setFixedSize(112, 112);
        auto* imageLayout = new QVBoxLayout(button);
        imageLayout->setContentsMargins(0, 0, 0, 0);
        auto* image = new ThemePreview(ThemePreview::rounded(themePicture(theme), 80), button);
        imageLayout->addWidget(image, 0, Qt::AlignCenter);
        auto* name = new QLabel(label, option);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(button, 0, Qt::AlignCenter);
        column->addWidget(name);
        // One of the themes, as a radio button named by the theme's name under it: checked is the current one.
        button->setCheckable(true);
        // Qt applies auto-exclusivity among buttons with the same parent, and each button here
        // sits in its own option widget. The checked state of the whole strip therefore comes from
        // showCurrentTheme(), which sets it on each button.
        button->setAutoExclusive(true);
        name->setBuddy(button);
        strip->addEntry(option);
        // The three maps share the theme's number as their key, so showCurrentTheme() can walk one
        // and look up the others; an entry has to go into all three.
        _themeButtons.insert(int(theme), button);
        _themePreviews.insert(int(theme), image);
        _themeLabels.insert(int(theme), name);
        // A plain copy for the lambda: before C++20 a structured binding such as theme could not
        // be captured.
        const AppCustomTheme chosen = theme;
        connect(button, &QAbstractButton::clicked, this, [this, chosen] { page().context().theme().setTheme(chosen); });
    }
    layout->addWidget(strip);
    return box;
}

QWidget* AppearanceSection::_buildTimeout() {
    // Tenths of a second: the slider runs continuously, the stored value is rounded.
    QWidget* timeout = makeSliderBox(50, 300, &_timeoutLabel, &_timeoutSlider);
    connect(_timeoutSlider, &QSlider::valueChanged, this, [this](int tenths) {
        // showValues() moves the slider too, which emits the same signal. Without this test it
        // would call the handler, which calls showValues() again and saves a value nobody chose.
        if (!_showing)
            _onTimeoutSliderMoved(tenths / 10.0);
    });
    return timeout;
}

// Marks the provider's current theme and resets the others in the same pass, so the previous one
// loses its mark. The current button gets depth -3 and the rest 3, with a bold label in the accent
// colour for the current one only.
void AppearanceSection::showCurrentTheme() {
    const AppCustomTheme current = page().context().theme().customTheme();
    for (auto it = _themeButtons.begin(); it != _themeButtons.end(); ++it) {
        const bool isCurrent = it.key() == int(current);
        it.value()->setDepth(isCurrent ? -3 : 3);
        it.value()->setChecked(isCurrent);
        _themePreviews.value(it.key())->setCurrent(isCurrent);
        QLabel* label = _themeLabels.value(it.key());
        QFont font = label->font();
        font.setBold(isCurrent);
        label->setFont(font);
        ThemeColors::bindText(label, isCurrent ? ContentColor::Accent : ContentColor::Text);
    }
}

void AppearanceSection::showValues() {
    SettingsSection::showValues();
    // Has to be set before the slider is moved and cleared after the last control, because the
    // slider's signal arrives while setValue() is still running.
    _showing = true;
    _forceDarkSwitch->setValue(values().forceDarkText);
    if (_isAdmin) {
        _dragSwitch->setValue(values().dragAndDropEnabled);
        // Whole seconds become tenths: a timeout of 12 puts the slider at 120 and the label at "12
        // s".
        _timeoutSlider->setValue(values().apiTimeout * 10);
        _timeoutLabel->setText(QString::number(values().apiTimeout) + QStringLiteral(" s"));
        _defaultPageButton->setText(SettingsRules::defaultPageLabel(values().defaultPage));
        _menuTypeButton->setText(SettingsRules::menuTypeLabel(values().menuType));
    }
    _showing = false;
}

// Takes seconds with a fraction: position 124 arrives as 12.4. If that is rounded to 12,
// showValues() puts the slider back to 120, so it rests on whole seconds. The stored value is
// written on each such change.
void AppearanceSection::_onTimeoutSliderMoved(double value) {
    const int seconds = SettingsRules::roundedTimeout(value);
    values().apiTimeout = seconds;
    showValues();
    page().run(SettingsService::setApiTimeout(seconds), Page::FailureNotice::quiet());
}

// The title and the options are taken by value, since a coroutine copies them into its frame and
// they must last until the dialog is answered.
QCoro::Task<> AppearanceSection::_pickChoice(QString title, QList<QPair<QString, QString>> options,
                                             QString SettingsValues::*shown, ChoiceWriter write) {
    // The section can be destroyed while the dialog is open, so the guard is made before the wait
    // and tested after it.
    auto alive = page().context().guard(this);
    auto* dialog = new SettingsChoiceDialog(title, options, values().*shown,
                                            values().colors.value(ColorPreferences::btnTextColorCancel), window());
    auto picked = dialog->showAsync();
    const std::optional<QString> chosen = co_await picked;
    // Closing the dialog without a choice leaves the value as it was and writes nothing.
    if (!alive || !chosen)
        co_return;
    values().*shown = *chosen;
    // Refreshes the button's caption from the shared value before the write is started, so the
    // display does not wait for it.
    showValues();
    page().run(write(*chosen), Page::FailureNotice::quiet());
}
