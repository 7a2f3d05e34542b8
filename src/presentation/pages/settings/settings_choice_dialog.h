#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>
#include <QList>
#include <QPair>

class NeumorphicButton;

// A choice among a few stored values: a title, one full-width option per value (the current one pressed in, in the
// accent colour and with a check mark) and "Annulla". An option closes the dialog with its value at once.
class SettingsChoiceDialog : public NeumorphicDialog<QString> {
    Q_OBJECT
public:
    SettingsChoiceDialog(const QString& title, const QList<QPair<QString, QString>>& options, const QString& current,
                         const QColor& cancelColor, QWidget* parent = nullptr);

    QList<NeumorphicButton*> optionButtons() const { return _options; }
    // Which options are drawn as the current choice.
    QList<bool> marked() const { return _marked; }
    NeumorphicButton* cancelButton() const { return _cancel; }

private:
    QList<NeumorphicButton*> _options;
    QList<bool> _marked;
    NeumorphicButton* _cancel;
};
