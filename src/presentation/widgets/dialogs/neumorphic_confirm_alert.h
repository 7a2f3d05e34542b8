#pragma once

#include "presentation/widgets/dialogs/button_text_colors.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>

#include <functional>
#include <optional>

class NeumorphicButton;
class QLabel;

// The general confirmation or information dialog: a title, a message and one or two buttons.
class NeumorphicConfirmAlert : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString message;
        QString confirmText;
        QString cancelText;
        // Run by the confirm button, which does nothing else. None closes the dialog with true.
        std::function<void()> onConfirm;
        // Run by the cancel button. None closes the dialog with false.
        std::function<void()> onCancel;
        std::optional<IconData> confirmIcon;
        std::optional<QColor> confirmColor;     // second choice for the confirm colour
        std::optional<QColor> confirmTextColor; // first choice for the confirm colour
        std::optional<QColor> cancelTextColor;  // first choice for the cancel colour
        bool showCancel = true;
    };

    // A question answered by confirmText or "Annulla"; the caller adds the colours.
    static Options question(const QString& title, const QString& message, const QString& confirmText,
                            std::optional<IconData> confirmIcon);
    // A question whose confirm button deletes: "Elimina" beside "Annulla".
    static Options deleteQuestion(const QString& title, const QString& message, IconData confirmIcon = Icons::delete_);

    explicit NeumorphicConfirmAlert(Options options, QWidget* parent = nullptr);

    // Shows a confirmation and completes with true, false, or none when dismissed.
    static QCoro::Task<std::optional<bool>> ask(QWidget* parent, Options options);
    // A one-button notice; its button closes it without a result.
    static QCoro::Task<void> inform(QWidget* parent, const QString& title, const QString& message,
                                    const QString& buttonText);

    QColor confirmButtonColor() const;
    QColor cancelButtonColor() const;
    NeumorphicButton* confirmButton() const { return _confirmButton; }
    NeumorphicButton* cancelButton() const { return _cancelButton; }

private:
    void _loadSettings();
    void applyColors();

    Options _options;
    ButtonTextColors _buttonColors;
    NeumorphicButton* _confirmButton = nullptr;
    NeumorphicButton* _cancelButton = nullptr;
    QLabel* _message;
};
