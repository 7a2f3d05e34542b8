/*
 * Asks which part of a duplicated series to delete, and hands the answer back as a number through
 * the awaited result of the base dialog. The constructor builds the message and a column of three
 * buttons, each of which closes the dialog with its own number. The static show wraps creating,
 * showing and awaiting into one coroutine. Colours come in two steps: the stored ones are loaded
 * once, then applied at construction and again on each theme change.
 */
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"

#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QLabel>
#include <QVBoxLayout>

NeumorphicDuplicateDeleteAlert::NeumorphicDuplicateDeleteAlert(QWidget* parent) : NeumorphicDialog<int>(parent) {
    setPanelWidth(380);
    setBarrierDismissible(true);
    auto* column = panelLayout();
    column->addWidget(DialogElements::title(QStringLiteral("Elimina Intervento"), panel()));
    _message = DialogElements::message(
        QStringLiteral("Questo intervento fa parte di una serie duplicata.\nCosa vuoi eliminare?"), panel(), true);
    column->addWidget(_message);

    auto add = [&](IconData icon, const QString& text, int result) {
        auto* button = DialogElements::button(icon, text, panel());
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The number is captured by value because the parameters of add are gone by the time a
        // click comes.
        connect(button, &QAbstractButton::clicked, this, [this, result] { closeWith(result); });
        column->addWidget(button);
        return button;
    };
    _series = add(Icons::delete_sweep, QStringLiteral("Tutta la serie"), 2);
    _single = add(Icons::delete_forever, QStringLiteral("Solo questo intervento"), 1);
    _cancel = add(Icons::close, QStringLiteral("Annulla"), 0);
    // Of the three answers this one deletes nothing, so Enter on a freshly opened dialog gives 0.
    setSafeButton(_cancel);

    // Comes after the message and the buttons are made, since applyColors uses all four pointers.
    _loadSettings();
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicDuplicateDeleteAlert::applyColors);
}

QCoro::Task<std::optional<int>> NeumorphicDuplicateDeleteAlert::show(QWidget* parent) {
    auto* dialog = new NeumorphicDuplicateDeleteAlert(parent);
    auto shown = dialog->showAsync();
    auto result = co_await shown;
    co_return result;
}

void NeumorphicDuplicateDeleteAlert::_loadSettings() {
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorCancel, ButtonColorPreferences::btnTextColorDelete});
    applyColors();
}

QColor NeumorphicDuplicateDeleteAlert::deleteColor() const {
    // The fallback is asked for again at each call, so a theme change recolours with its current
    // value.
    return _buttonColors.value(ButtonColorPreferences::btnTextColorDelete,
                               ButtonColorPreferences::fallbackSeriesDelete());
}

QColor NeumorphicDuplicateDeleteAlert::cancelColor() const {
    return _buttonColors.cancel();
}

void NeumorphicDuplicateDeleteAlert::applyColors() {
    _series->setContentColor(deleteColor());
    _single->setContentColor(deleteColor());
    _cancel->setContentColor(cancelColor());
    // Only the text role changes; the label's other palette roles are kept.
    QPalette p = _message->palette();
    p.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    _message->setPalette(p);
}
