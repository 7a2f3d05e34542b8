#pragma once

#include "presentation/widgets/dialogs/button_text_colors.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>
#include <QList>

#include <functional>
#include <optional>

class NeumorphicButton;
class QLabel;
class QLineEdit;

// The deletion dialog that asks the user to retype a random code before "Elimina" can be pressed.
// It closes itself: true after "Elimina", false after "Annulla", none when dismissed. A typed digit moves on to the
// next box; Backspace clears a full box and stays in it, or in an empty box goes back one and clears that one. After
// the last digit the focus leaves the boxes; Backspace then clears the last box and goes back into it.
class NeumorphicConfirmCode : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        // Run when the enabled "Elimina" is pressed, before the dialog closes.
        std::function<void()> onConfirm;
        // First choice for the colour of the enabled "Elimina".
        std::optional<QColor> confirmColor;
        int codeLength = 4;
    };
    // Makes the code to retype, given its length.
    using CodeSource = std::function<QString(int length)>;

    explicit NeumorphicConfirmCode(Options options, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<bool>> ask(QWidget* parent, Options options);

    // Replaces the random codes (tests, screenshots); an empty source restores them.
    static void setCodeSource(CodeSource source);

    QString targetCode() const { return _targetCode; }
    bool isCodeValid() const { return _isCodeValid; }
    QList<QLineEdit*> digitBoxes() const { return _boxes; }
    NeumorphicButton* confirmButton() const { return _deleteButton; }
    NeumorphicButton* cancelButton() const { return _cancelButton; }
    QString shownCode() const;
    QColor deleteColor() const;
    QColor cancelColor() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QString _generateRandomCode(int length);
    void _loadSettings();
    void _onDigitChanged(int index, const QString& text);
    void _checkValidation();
    void applyState();

    Options _options;
    QString _targetCode;
    QList<QLineEdit*> _boxes;
    bool _isCodeValid = false;
    ButtonTextColors _buttonColors;
    QLabel* _message;
    QLabel* _codeLabel;
    QLabel* _hint;
    NeumorphicButton* _cancelButton;
    NeumorphicButton* _deleteButton;
};
