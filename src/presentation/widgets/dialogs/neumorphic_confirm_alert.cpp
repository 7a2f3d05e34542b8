/*
 * Builds a dialog with a title, a message and one or two buttons from an Options value, and turns
 * a press into an answer. question and deleteQuestion prepare such options, ask shows them and
 * returns the result, and inform shows a single button and drops the result. Colours set in the
 * options win over those read from the preferences, which are loaded once per dialog.
 */
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"

#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/dialog_button_row.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QLabel>
#include <QVBoxLayout>

NeumorphicConfirmAlert::Options NeumorphicConfirmAlert::question(const QString& title, const QString& message,
                                                                 const QString& confirmText,
                                                                 std::optional<IconData> confirmIcon) {
    Options options;
    options.title = title;
    options.message = message;
    options.confirmText = confirmText;
    options.cancelText = QStringLiteral("Annulla");
    options.confirmIcon = confirmIcon;
    return options;
}

NeumorphicConfirmAlert::Options NeumorphicConfirmAlert::deleteQuestion(const QString& title, const QString& message,
                                                                       IconData confirmIcon) {
    return question(title, message, QStringLiteral("Elimina"), confirmIcon);
}

NeumorphicConfirmAlert::NeumorphicConfirmAlert(Options options, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _options(std::move(options)) {
    setPanelWidth(380);
    auto* column = panelLayout();
    column->addWidget(DialogElements::title(_options.title, panel()));
    _message = DialogElements::message(_options.message, panel(), false);
    column->addWidget(_message);

    auto* row = new DialogButtonRow();
    if (_options.showCancel) {
        _cancelButton = DialogElements::button(Icons::close, _options.cancelText, panel());
        // A callback replaces the closing instead of adding to it: with onCancel set, the press
        // leaves the dialog open unless that callback closes it.
        connect(_cancelButton, &QAbstractButton::clicked, this, [this] {
            if (_options.onCancel)
                _options.onCancel();
            else
                closeWith(false);
        });
        row->addWidget(_cancelButton);
    }
    _confirmButton = DialogElements::button(_options.confirmIcon, _options.confirmText, panel());
    // Same rule as for cancel; inform relies on it to leave by dismiss() rather than with true.
    // The options are read at the press, so inform can still change them after construction.
    connect(_confirmButton, &QAbstractButton::clicked, this, [this] {
        if (_options.onConfirm)
            _options.onConfirm();
        else
            closeWith(true);
    });
    row->addWidget(_confirmButton);
    column->addLayout(row);
    // showCancel may be false, which leaves _cancelButton null.
    if (_cancelButton)
        setSafeButton(_cancelButton);

    // Must follow the building of the buttons and the message, because applyColors uses them at
    // once.
    _loadSettings();
    // A theme change skips the loading: the message takes the new text colour, while stored button
    // colours stay as read at opening.
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicConfirmAlert::applyColors);
}

void NeumorphicConfirmAlert::_loadSettings() {
    // Read once; the store answers at once, so the dialog opens with its final colours.
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorCancel, ButtonColorPreferences::btnTextColorDelete});
    applyColors();
}

QColor NeumorphicConfirmAlert::confirmButtonColor() const {
    // With confirmColor red and no confirmTextColor the label is red. With neither, the delete
    // colour is used, whatever the question asks.
    if (_options.confirmTextColor)
        return *_options.confirmTextColor;
    if (_options.confirmColor)
        return *_options.confirmColor;
    return _buttonColors.value(ButtonColorPreferences::btnTextColorDelete, ButtonColorPreferences::fallbackDelete());
}

QColor NeumorphicConfirmAlert::cancelButtonColor() const {
    if (_options.cancelTextColor)
        return *_options.cancelTextColor;
    return _buttonColors.cancel();
}

void NeumorphicConfirmAlert::applyColors() {
    _confirmButton->setContentColor(confirmButtonColor());
    if (_cancelButton)
        _cancelButton->setContentColor(cancelButtonColor());
    QPalette p = _message->palette();
    p.setColor(QPalette::WindowText, NeumorphicConstants::getTextColor());
    _message->setPalette(p);
}

QCoro::Task<std::optional<bool>> NeumorphicConfirmAlert::ask(QWidget* parent, Options options) {
    auto* dialog = new NeumorphicConfirmAlert(std::move(options), parent);
    auto shown = dialog->showAsync();
    // The result can be empty as well as true or false and goes on unchanged, so a caller must
    // check it before reading the value.
    auto result = co_await shown;
    co_return result;
}

QCoro::Task<void> NeumorphicConfirmAlert::inform(QWidget* parent, const QString& title, const QString& message,
                                                 const QString& buttonText) {
    Options options;
    options.title = title;
    options.message = message;
    options.confirmText = buttonText;
    options.showCancel = false;
    auto* dialog = new NeumorphicConfirmAlert(std::move(options), parent);
    // Set after construction, since the lambda needs the pointer. The three strings were copied
    // into the options before the wait, so the caller's own may go out of scope.
    dialog->_options.onConfirm = [dialog] { dialog->dismiss(); };
    auto shown = dialog->showAsync();
    co_await shown;
}
