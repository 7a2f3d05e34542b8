/*
 * Builds a dialog whose delete button stays disabled until the digits typed into one-character
 * boxes spell the code drawn in the constructor. Edits reach _checkValidation through the boxes'
 * signals; it joins their texts, compares them with _targetCode and calls applyState when the
 * answer flips. applyState alone turns that flag, the loaded button colours and the current theme
 * into what the widgets show, so it must run after they all exist. Backspace takes two routes: the
 * event filter while a box has the focus, keyPressEvent otherwise.
 */
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"

#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/dialog_button_row.h"
#include "presentation/widgets/dialogs/dialog_elements.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A function-local static, built on first use and shared by every dialog; returning a reference
// lets setCodeSource assign to it.
NeumorphicConfirmCode::CodeSource& codeSource() {
    static NeumorphicConfirmCode::CodeSource source;
    return source;
}

} // namespace

// Affects only dialogs constructed afterwards, since each draws its code once, in its constructor.
void NeumorphicConfirmCode::setCodeSource(CodeSource source) {
    codeSource() = std::move(source);
}

// A source's code is taken only if it has exactly the length asked for: with length 4, "123" is
// dropped and a random code is made. The source should return digits 0 to 9, because the boxes
// accept nothing else.
QString NeumorphicConfirmCode::_generateRandomCode(int length) {
    if (codeSource()) {
        const QString code = codeSource()(length);
        if (code.size() == length)
            return code;
    }
    // Built as text, not as a number, so that leading zeros survive: "0042" stays four characters
    // for four boxes.
    QString code;
    for (int i = 0; i < length; ++i)
        code += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    return code;
}

NeumorphicConfirmCode::NeumorphicConfirmCode(Options options, QWidget* parent)
    : NeumorphicDialog<bool>(parent), _options(std::move(options)) {
    // Must come before the code is drawn and the boxes are made, as both use this length. Zero or
    // a negative length becomes 1.
    _options.codeLength = std::max(1, _options.codeLength);
    _targetCode = _generateRandomCode(_options.codeLength);
    setPanelWidth(_options.codeLength < 5 ? 400 : 480);

    auto* column = panelLayout();
    column->addWidget(DialogElements::title(_options.title, panel()));
    _message = DialogElements::message(_options.message, panel(), true);
    column->addWidget(_message);

    _codeLabel = new QLabel(shownCode(), panel());
    _codeLabel->setAlignment(Qt::AlignCenter);
    QFont codeFont = _codeLabel->font();
    codeFont.setPixelSize(24);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    _codeLabel->setFont(codeFont);
    _codeLabel->setContentsMargins(16, 10, 16, 10);
    column->addWidget(_codeLabel, 0, Qt::AlignHCenter);

    _hint = new QLabel(QStringLiteral("Digita il codice sopra per confermare"), panel());
    _hint->setAlignment(Qt::AlignCenter);
    QFont hintFont = _hint->font();
    hintFont.setItalic(true);
    hintFont.setPixelSize(12);
    _hint->setFont(hintFont);
    column->addWidget(_hint);

    auto* boxes = new QHBoxLayout();
    boxes->setSpacing(6);
    boxes->addStretch(1);
    for (int i = 0; i < _options.codeLength; ++i) {
        auto* well = new NeumorphicContainer(panel());
        well->setDepth(-3);
        well->setColor(PaletteColor::Base);
        well->setLightShadow(ShadowColor::Light);
        well->setFixedSize(50, 50);
        auto* wellLayout = new QVBoxLayout(well);
        wellLayout->setContentsMargins(2, 2, 2, 2);
        auto* box = new QLineEdit(well);
        // Each box holds one digit of the code the hint asks for.
        box->setAccessibleName(QStringLiteral("%1 (%2/%3)").arg(_hint->text()).arg(i + 1).arg(_options.codeLength));
        // At most one character per box keeps the joined text aligned with the code; a full box
        // refuses another digit until it is cleared.
        box->setMaxLength(1);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), box));
        box->setInputMethodHints(Qt::ImhDigitsOnly);
        box->setAlignment(Qt::AlignCenter);
        box->setFrame(false);
        QFont f = box->font();
        f.setPixelSize(20);
        f.setBold(true);
        box->setFont(f);
        wellLayout->addWidget(box);
        // The filter sees Backspace before the line edit, which would otherwise handle the key
        // itself.
        box->installEventFilter(this);
        // textEdited comes only from the user's edits, so clear() or setText() never moves the
        // focus. textChanged covers both kinds, so the code is checked after those as well.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) { _onDigitChanged(i, text); });
        connect(box, &QLineEdit::textChanged, this, &NeumorphicConfirmCode::_checkValidation);
        _boxes.append(box);
        boxes->addWidget(well);
    }
    boxes->addStretch(1);
    column->addLayout(boxes);

    auto* row = new DialogButtonRow();
    _cancelButton = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    row->addWidget(_cancelButton);
    _deleteButton = DialogElements::button(Icons::delete_forever, QStringLiteral("Elimina"), panel());
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] {
        // Checks the flag itself, so the deletion does not depend on the button's enabled state
        // alone.
        if (!_isCodeValid)
            return;
        if (_options.onConfirm)
            _options.onConfirm();
        closeWith(true);
    });
    row->addWidget(_deleteButton);
    column->addLayout(row);
    setSafeButton(_cancelButton);
    // The typed code is the confirmation: Enter after it deletes, and does nothing while the code is wrong (the
    // button is disabled until then).
    setEnterButton(_deleteButton);

    // Comes last because applyState uses the labels, boxes and buttons, whose pointers are unset
    // until the lines above have run.
    _loadSettings();
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicConfirmCode::applyState);
}

// The dialog is on the heap because it must outlive this call; showAsync schedules its deletion
// once it has closed.
QCoro::Task<std::optional<bool>> NeumorphicConfirmCode::ask(QWidget* parent, Options options) {
    auto* dialog = new NeumorphicConfirmCode(std::move(options), parent);
    return dialog->showAsync();
}

QString NeumorphicConfirmCode::shownCode() const {
    QStringList digits;
    for (QChar c : _targetCode)
        digits << QString(c);
    return digits.join(QStringLiteral("  "));
}

// The base class gives the focus to the safe button here. The zero timer runs after that, back in
// the event loop, so the first box ends up with it; being tied to this dialog, it is dropped if
// the dialog goes first.
void NeumorphicConfirmCode::showEvent(QShowEvent* event) {
    NeumorphicDialog<bool>::showEvent(event);
    QTimer::singleShot(0, this, [this] {
        if (!_boxes.isEmpty())
            _boxes.first()->setFocus();
    });
}

// Reads the saved colours once; a later theme change reapplies these values without loading them
// again.
void NeumorphicConfirmCode::_loadSettings() {
    _buttonColors = ButtonTextColors::load(
        {ButtonColorPreferences::btnTextColorCancel, ButtonColorPreferences::btnTextColorDelete});
    applyState();
}

QColor NeumorphicConfirmCode::deleteColor() const {
    if (_options.confirmColor)
        return *_options.confirmColor;
    return _buttonColors.value(ButtonColorPreferences::btnTextColorDelete, ButtonColorPreferences::fallbackDelete());
}

QColor NeumorphicConfirmCode::cancelColor() const {
    return _buttonColors.cancel();
}

bool NeumorphicConfirmCode::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        // The cast pointer serves only for the lookup. Objects the base class watches give -1 and
        // pass on to its own filter.
        const int index = int(_boxes.indexOf(static_cast<QLineEdit*>(watched)));
        if (index >= 0) {
            // A correction of one digit must not cost a click: a full box is cleared where it is.
            if (!_boxes[index]->text().isEmpty()) {
                _boxes[index]->clear();
            } else if (index > 0) {
                // With "12" typed and the empty third box focused, this goes to the second box and
                // leaves "1". In an empty first box the key is swallowed without effect.
                _boxes[index - 1]->setFocus();
                _boxes[index - 1]->clear();
            }
            _checkValidation();
            return true;
        }
    }
    return NeumorphicDialog<bool>::eventFilter(watched, event);
}

void NeumorphicConfirmCode::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace && !_boxes.isEmpty()) {
        // Outside the boxes: back into the last digit typed.
        QLineEdit* last = _boxes.first();
        // The last full box by position wins, whatever the order of typing; if all are empty, the
        // first box gets the focus.
        for (QLineEdit* box : std::as_const(_boxes))
            if (!box->text().isEmpty())
                last = box;
        last->setFocus();
        last->clear();
        _checkValidation();
        return;
    }
    NeumorphicDialog<bool>::keyPressEvent(event);
}

void NeumorphicConfirmCode::_onDigitChanged(int index, const QString& text) {
    // Clearing is Backspace's (eventFilter); only a typed digit moves the focus.
    if (!text.isEmpty()) {
        if (index + 1 < _boxes.size())
            _boxes[index + 1]->setFocus();
        else
            // Out of the boxes but still in the dialog, so that Enter and Backspace reach it.
            setFocus(Qt::OtherFocusReason);
    }
    _checkValidation();
}

// An empty box adds nothing, so a gap cannot match: for 0427, boxes 0, 4, empty, 7 give "047".
// Restyling only on a change spares the work on other keystrokes, and makes repeated calls for one
// edit harmless.
void NeumorphicConfirmCode::_checkValidation() {
    QString typed;
    for (auto* box : _boxes)
        typed += box->text();
    const bool valid = typed == _targetCode;
    if (valid != _isCodeValid) {
        _isCodeValid = valid;
        applyState();
    }
}

// Runs at construction, on each theme change and whenever the validity flips, so it sets
// everything anew and relies on no earlier call.
void NeumorphicConfirmCode::applyState() {
    const QColor text = NeumorphicConstants::getTextColor();
    // The cancel grey was chosen on light bases; on a dark one it is dimmer than the disabled grey beside it, and
    // the button that cannot be pressed reads as the active one.
    _cancelButton->setContentColor(ReadableColor::onBase(cancelColor(), text));
    _deleteButton->setEnabled(_isCodeValid);
    _deleteButton->setDepth(_isCodeValid ? 2 : 0);
    _deleteButton->setContentColor(_isCodeValid ? deleteColor() : NeumorphicButton::disabledContentColor());

    QPalette mp = _message->palette();
    mp.setColor(QPalette::WindowText, text);
    _message->setPalette(mp);
    QPalette hp = _hint->palette();
    // The hint keeps this fixed grey on every theme, unlike the message, which follows the theme's
    // text colour.
    hp.setColor(QPalette::WindowText, QColor::fromRgba(0xFF757575));
    _hint->setPalette(hp);
    // Grey at opacity 0.1 with a grey border at 0.3; grey is 0xFF9E9E9E.
    _codeLabel->setStyleSheet(QStringLiteral("QLabel { background: rgba(158,158,158,26); border: 1px solid "
                                             "rgba(158,158,158,77); border-radius: 8px; color: %1; }")
                                  .arg(text.name(QColor::HexRgb)));
    // The text colour is written into the style sheet, so a new theme needs the sheet set again on
    // each box.
    for (auto* box : _boxes) {
        box->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(text.name(QColor::HexRgb)));
    }
}
