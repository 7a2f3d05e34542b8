#include "presentation/widgets/controls/neumorphic_input_field.h"

#include "core/providers/theme_provider.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleHints>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
QColor withOpacity(QColor c, double opacity) {
    c.setAlphaF(opacity);
    return c;
}

constexpr int caretWidth = 2;

// Qt draws the caret of a line edit in the text colour and offers no other: its own is drawn zero wide.
class NoCaretStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_TextCursorWidth)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// The blinking of our caret, with the platform's flash time (none when it is 0); it restarts visible on every
// change, as Qt's own does.
class CaretBlink : public QObject {
public:
    CaretBlink(QWidget* editor, QWidget* surface) : QObject(editor), _editor(editor), _surface(surface) {
        _timer.setParent(this);
        connect(&_timer, &QTimer::timeout, this, [this] {
            _on = !_on;
            _surface->update();
        });
    }
    bool shown() const { return _on && _editor->hasFocus(); }
    void restart() {
        _on = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash > 0 && _editor->hasFocus())
            _timer.start(flash / 2);
        else
            _timer.stop();
        _surface->update();
    }

private:
    QWidget* _editor;
    QWidget* _surface;
    QTimer _timer;
    bool _on = true;
};

// Both editors paint our caret over Qt's hidden one, on the widget that shows their text.
template <class Editor> class CaretEditor : public Editor {
public:
    explicit CaretEditor(QWidget* parent) : Editor(parent) {}

protected:
    void startBlink(QWidget* surface) {
        _surface = surface;
        _blink = new CaretBlink(this, surface);
        QObject::connect(this, &Editor::cursorPositionChanged, _blink, &CaretBlink::restart);
        QObject::connect(this, &Editor::textChanged, _blink, &CaretBlink::restart);
    }
    // Where the caret stands, in the surface's coordinates.
    virtual QRect caret() const = 0;

    void focusInEvent(QFocusEvent* event) override {
        Editor::focusInEvent(event);
        _blink->restart();
    }
    void focusOutEvent(QFocusEvent* event) override {
        Editor::focusOutEvent(event);
        _blink->restart();
    }
    void paintEvent(QPaintEvent* event) override {
        Editor::paintEvent(event);
        if (this->isReadOnly() || !_blink->shown())
            return;
        QPainter painter(_surface);
        painter.fillRect(caret(), NeumorphicConstants::accentColor);
    }

private:
    QWidget* _surface = nullptr;
    CaretBlink* _blink = nullptr;
};

class CaretLineEdit : public CaretEditor<QLineEdit> {
public:
    explicit CaretLineEdit(QWidget* parent) : CaretEditor(parent) {
        auto* style = new NoCaretStyle;
        style->setParent(this);
        setStyle(style);
        startBlink(this);
    }

protected:
    QRect caret() const override {
        // The rectangle Qt reserves around a zero-wide caret is centred on it.
        const QRect around = cursorRect();
        return QRect(around.center().x(), around.top(), caretWidth, around.height());
    }
};

class CaretTextEdit : public CaretEditor<QPlainTextEdit> {
public:
    explicit CaretTextEdit(QWidget* parent) : CaretEditor(parent) {
        setCursorWidth(0);
        startBlink(viewport());
    }

protected:
    QRect caret() const override {
        const QRect at = cursorRect();
        return QRect(at.left(), at.top(), caretWidth, at.height());
    }
};

// The height of one line as the plain-text editor lays it out.
double lineHeight(QPlainTextEdit* edit) {
    const QTextBlock first = edit->document()->firstBlock();
    const double height = edit->document()->documentLayout()->blockBoundingRect(first).height();
    if (first.lineCount() == 1 && height > 0)
        return height;
    return QFontMetricsF(edit->font()).lineSpacing();
}
} // namespace

NeumorphicInputField::NeumorphicInputField(const QString& hintText, IconData prefixIcon, QWidget* parent)
    : QWidget(parent), _hintText(hintText), _label(hintText), _prefixIcon(prefixIcon) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);

    _panel = new NeumorphicContainer(this);
    _panel->setDepth(-2);
    _panel->setColor(PaletteColor::Input);
    _panel->setLightShadow(ShadowColor::Light);
    _panel->setPadding(4);
    auto* row = new QHBoxLayout(_panel);
    row->setContentsMargins(12, 4, 6, 4);
    row->setSpacing(8);

    _prefixLabel = new QLabel(_panel);
    _prefixLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_prefixLabel, 0, Qt::AlignVCenter);

    _lineEdit = new CaretLineEdit(_panel);
    _lineEdit->setFrame(false);
    _lineEdit->setPlaceholderText(hintText);
    _lineEdit->installEventFilter(this);
    _panel->installEventFilter(this);
    connect(_lineEdit, &QLineEdit::textChanged, this, &NeumorphicInputField::changed);
    row->addWidget(_lineEdit, 1);

    outer->addWidget(_panel);
    // The suffix button may come with the first typed letter: its room is kept from the start.
    NeumorphicButton probe(Icons::close, QString());
    probe.setPadding(4, 4);
    _suffixButtonHeight = probe.sizeHint().height();
    _errorLabel = new QLabel(this);
    _errorLabel->setVisible(false);
    _errorLabel->setContentsMargins(14, 0, 0, 0);
    outer->addWidget(_errorLabel);

    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &NeumorphicInputField::applyTheme);
    applyTheme();
    describe();
}

void NeumorphicInputField::setLabel(const QString& label) {
    _label = label;
    describe();
}

// The editor is what takes the focus, so it carries the field's name, and the error shown under it as its description.
void NeumorphicInputField::describe() {
    editor()->setAccessibleName(_label);
    editor()->setAccessibleDescription(_error.value_or(QString()));
}

QWidget* NeumorphicInputField::editor() const {
    return _textEdit ? static_cast<QWidget*>(_textEdit) : static_cast<QWidget*>(_lineEdit);
}

QWidget* NeumorphicInputField::box() const {
    return _panel;
}

QString NeumorphicInputField::text() const {
    return _textEdit ? _textEdit->toPlainText() : _lineEdit->text();
}

void NeumorphicInputField::setText(const QString& text) {
    if (_textEdit) {
        _textEdit->setPlainText(text);
        return;
    }
    _lineEdit->setText(text);
    // A line edit shows its text's end after setText (its cursor goes there); a field nobody types in is read from
    // its start ("3 calendari selezionati" keeps its count in view).
    if (_readOnly)
        _lineEdit->setCursorPosition(0);
}

void NeumorphicInputField::setSuffixWidget(QWidget* widget) {
    if (_suffixWidget && _suffixWidget != widget)
        _suffixWidget->deleteLater();
    _suffixWidget = widget;
    if (widget)
        widget->setParent(_panel);
    rebuildTrailing();
}

void NeumorphicInputField::setObscureText(bool obscure) {
    if (_lineEdit)
        _lineEdit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}

void NeumorphicInputField::setKeyboardType(Qt::InputMethodHints hints) {
    editor()->setInputMethodHints(hints);
}

void NeumorphicInputField::setValidator(Validator validator) {
    _validator = std::move(validator);
}

void NeumorphicInputField::setReadOnly(bool readOnly) {
    _readOnly = readOnly;
    if (_textEdit) {
        _textEdit->setReadOnly(readOnly);
        return;
    }
    _lineEdit->setReadOnly(readOnly);
    if (readOnly)
        _lineEdit->setCursorPosition(0);
}

void NeumorphicInputField::setSuffixIconData(std::optional<IconData> icon, const QString& toolTip) {
    _suffixIcon = icon;
    _suffixToolTip = toolTip;
    rebuildTrailing();
}

QString NeumorphicInputField::revealToolTip(bool passwordShown) {
    return passwordShown ? QStringLiteral("Nascondi password") : QStringLiteral("Mostra password");
}

void NeumorphicInputField::setSuffixActive(bool active) {
    _suffixActive = active;
    rebuildTrailing();
}

void NeumorphicInputField::setMaxLines(int lines) {
    _maxLines = std::max(1, lines);
    auto* row = static_cast<QHBoxLayout*>(_panel->layout());
    if (_maxLines > 1 && !_textEdit) {
        const QString current = _lineEdit->text();
        _textEdit = new CaretTextEdit(_panel);
        _textEdit->setFrameShape(QFrame::NoFrame);
        // No margin inside the editor: the field shows whole lines only.
        _textEdit->document()->setDocumentMargin(0);
        _textEdit->viewport()->setAutoFillBackground(false);
        _textEdit->setPlaceholderText(_hintText);
        _textEdit->setPlainText(current);
        _textEdit->setReadOnly(_readOnly);
        // Tab goes on to the next field, as in every form, instead of writing a tab into the text.
        _textEdit->setTabChangesFocus(true);
        _textEdit->viewport()->installEventFilter(this);
        _textEdit->installEventFilter(this);
        connect(_textEdit, &QPlainTextEdit::textChanged, this, [this] { emit changed(_textEdit->toPlainText()); });
        // replaceWidget hands back the layout item that held the line edit; it is ours to delete.
        delete row->replaceWidget(_lineEdit, _textEdit);
        delete _lineEdit;
        _lineEdit = nullptr;
        describe();
    }
    applyTheme();
}

bool NeumorphicInputField::validate() {
    _error = _validator ? _validator(text()) : std::nullopt;
    _errorLabel->setText(_error.value_or(QString()));
    _errorLabel->setVisible(_error.has_value());
    describe();
    return !_error.has_value();
}

std::optional<QString> NeumorphicInputField::errorText() const {
    return _error;
}

QWidget* NeumorphicInputField::trailingWidget() const {
    if (_suffixButton)
        return _suffixButton;
    return _suffixWidget.data();
}

void NeumorphicInputField::rebuildTrailing() {
    auto* row = static_cast<QHBoxLayout*>(_panel->layout());
    if (_suffixIcon) {
        if (!_suffixButton) {
            _suffixButton = new NeumorphicButton(_suffixIcon, QString(), _panel);
            _suffixButton->setPadding(4, 4);
            _suffixButton->setShape(SoftShadowStyle::Shape::RoundRect, 8);
            connect(_suffixButton, &QAbstractButton::clicked, this, &NeumorphicInputField::suffixPressed);
            // Placed by hand over a slot of its width: its shadow room may reach into the panel's padding, which a
            // layout would not allow without making the field taller.
            _suffixSlot = new QSpacerItem(_suffixButton->sizeHint().width(), 0, QSizePolicy::Fixed);
            row->addSpacerItem(_suffixSlot);
            // A child added to a panel already on screen stays hidden until shown.
            _suffixButton->show();
        }
        _suffixButton->setIconData(_suffixIcon);
        _suffixButton->setToolTip(_suffixToolTip);
        _suffixButton->setDepth(_suffixActive ? 2 : 0);
        // At the right end from its first paint: the panel may not be resized again for a long while.
        placeSuffixButton();
        if (_suffixWidget) {
            row->removeWidget(_suffixWidget);
            _suffixWidget->hide();
        }
    } else {
        if (_suffixButton) {
            row->removeItem(_suffixSlot);
            delete _suffixSlot;
            _suffixSlot = nullptr;
            _suffixButton->hide();
            _suffixButton->deleteLater();
            _suffixButton = nullptr;
        }
        if (_suffixWidget && row->indexOf(_suffixWidget) < 0) {
            row->addWidget(_suffixWidget, 0, Qt::AlignVCenter);
            _suffixWidget->show();
        }
    }
    applyTheme();
}

void NeumorphicInputField::placeSuffixButton() {
    if (!_suffixButton)
        return;
    const QSize size = _suffixButton->sizeHint();
    const int right = _panel->contentsRect().right() - _panel->layout()->contentsMargins().right();
    _suffixButton->setGeometry(right + 1 - size.width(), (_panel->height() - size.height()) / 2, size.width(),
                               size.height());
}

int NeumorphicInputField::rowHeight() const {
    const QMargins row = _panel->layout()->contentsMargins();
    const QMargins panel = _panel->contentsMargins();
    const int chrome = row.top() + row.bottom() + panel.top() + panel.bottom();
    return std::max(editor()->minimumHeight(), _suffixButtonHeight - chrome);
}

void NeumorphicInputField::applyTheme() {
    const QColor text = NeumorphicConstants::getTextColor();
    const QColor icon = NeumorphicConstants::getIconColor();
    _prefixLabel->setPixmap(MaterialIcons::icon(_prefixIcon, icon, 22).pixmap(22, 22));

    QPalette p = editor()->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, withOpacity(icon, 0.6));
    p.setColor(QPalette::Highlight, withOpacity(NeumorphicConstants::accentColor, 0.4));
    p.setColor(QPalette::HighlightedText, text);
    editor()->setPalette(p);
    QFont f = editor()->font();
    f.setPixelSize(20);
    editor()->setFont(f);
    // Fixed heights all the way out, so neither typing nor a trailing part that comes and goes moves the field.
    // The editor lays its lines out at whole pixels and counts a line as shown only when it ends a pixel above the
    // viewport's bottom: one pixel more than the whole lines, or text that fits would be offered a scroll bar.
    if (_textEdit)
        _textEdit->setFixedHeight(int(std::ceil(lineHeight(_textEdit))) * _maxLines + 1);
    else
        _lineEdit->setFixedHeight(_lineEdit->sizeHint().height());
    const int row = rowHeight();
    if (_suffixWidget)
        _suffixWidget->setMaximumHeight(row);
    const QMargins rowMargins = _panel->layout()->contentsMargins();
    const QMargins panelMargins = _panel->contentsMargins();
    _panel->setFixedHeight(row + rowMargins.top() + rowMargins.bottom() + panelMargins.top() + panelMargins.bottom());

    if (_suffixButton) {
        _suffixButton->setContentColor(_suffixActive ? NeumorphicConstants::accentColor : withOpacity(icon, 0.5));
    }
    QPalette ep = _errorLabel->palette();
    ep.setColor(QPalette::WindowText, QColor::fromRgba(0xFFEA2828));
    _errorLabel->setPalette(ep);
}

bool NeumorphicInputField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _panel && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeSuffixButton();
    // The whole box is the field: a click on its padding or beside the text focuses the editor, as one on the text.
    if (watched == _panel &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && _panel->rect().contains(me->position().toPoint())) {
            if (event->type() == QEvent::MouseButtonPress) {
                QWidget* target = editor();
                target->setFocus(Qt::MouseFocusReason);
                // The caret goes where it would for a click on the text's line at that height.
                if (_lineEdit && !_readOnly) {
                    const QPoint at = _lineEdit->mapFrom(_panel, me->position().toPoint());
                    _lineEdit->setCursorPosition(_lineEdit->cursorPositionAt(QPoint(at.x(), _lineEdit->height() / 2)));
                }
            } else {
                emit tapped();
            }
            return true;
        }
    }
    const bool onEditor =
        watched == _lineEdit || watched == _textEdit || (_textEdit && watched == _textEdit->viewport());
    // A field that only opens a picker opens it by Space too, as a button would.
    if (onEditor && _readOnly && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (!key->isAutoRepeat())
                emit tapped();
            return true;
        }
    }
    if (onEditor && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->rect().contains(me->position().toPoint()))
            emit tapped();
    }
    return QWidget::eventFilter(watched, event);
}
