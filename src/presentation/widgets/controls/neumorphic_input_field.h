#pragma once

#include "presentation/widgets/painting/material_icons.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpacerItem;
class NeumorphicButton;
class NeumorphicContainer;

// The inset text field of forms, logins and search boxes: a leading icon, the text and an optional trailing part
// (a small soft-shadow button, or a widget of the caller's). Its height is fixed by the font and the number of lines:
// a trailing part that comes and goes while typing never changes it. The caret is drawn in the accent colour.
class NeumorphicInputField : public QWidget {
    Q_OBJECT
public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    NeumorphicInputField(const QString& hintText, IconData prefixIcon, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // Used only while no suffix icon is set; the field takes ownership.
    void setSuffixWidget(QWidget* widget);
    void setObscureText(bool obscure);
    void setKeyboardType(Qt::InputMethodHints hints);
    void setValidator(Validator validator);
    void setReadOnly(bool readOnly);
    // toolTip names the button for the pointer and for assistive technology: it shows only an icon.
    void setSuffixIconData(std::optional<IconData> icon, const QString& toolTip = {});
    // The tooltip of a password's eye button, which says what a press does.
    static QString revealToolTip(bool passwordShown);
    void setSuffixActive(bool active);
    // More than one line turns the field into a plain-text editor of that height.
    void setMaxLines(int lines);

    // The name assistive technology reads for the field: the hint until a label shown beside it is given.
    void setLabel(const QString& label);
    QString label() const { return _label; }

    // Runs the validator and shows its error under the field; true when there is none.
    bool validate();
    std::optional<QString> errorText() const;

    // The trailing part shown now: the suffix button, the suffix widget or nothing.
    QWidget* trailingWidget() const;
    NeumorphicButton* suffixButton() const { return _suffixButton; }
    // The widget that takes the typing (a line edit, or a plain-text editor for several lines).
    QWidget* editor() const;
    QLineEdit* lineEdit() const { return _lineEdit; }
    // The soft box the field is drawn as; all of it takes the clicks.
    QWidget* box() const;

signals:
    void tapped();
    void suffixPressed();
    void changed(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyTheme();
    void rebuildTrailing();
    // Height of the row inside the panel: the editor's, or what the suffix button needs when that is more; the same
    // with and without the button.
    int rowHeight() const;
    void placeSuffixButton();
    void describe();

    QString _hintText;
    QString _label;
    QString _suffixToolTip;
    IconData _prefixIcon;
    NeumorphicContainer* _panel;
    QLabel* _prefixLabel;
    QLineEdit* _lineEdit = nullptr;
    QPlainTextEdit* _textEdit = nullptr;
    QLabel* _errorLabel;
    QPointer<QWidget> _suffixWidget;
    NeumorphicButton* _suffixButton = nullptr;
    QSpacerItem* _suffixSlot = nullptr;
    std::optional<IconData> _suffixIcon;
    bool _suffixActive = false;
    bool _readOnly = false;
    int _maxLines = 1;
    int _suffixButtonHeight = 0;
    Validator _validator;
    std::optional<QString> _error;
};
