#pragma once

#include "presentation/widgets/dialogs/button_text_colors.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>

#include <optional>

class NeumorphicButton;
class QLabel;

// Deleting an engagement of a duplicated series: 2 the whole series, 1 this engagement only, 0 nothing;
// none when dismissed by a tap outside.
class NeumorphicDuplicateDeleteAlert : public NeumorphicDialog<int> {
    Q_OBJECT
public:
    explicit NeumorphicDuplicateDeleteAlert(QWidget* parent = nullptr);

    using QDialog::show;
    static QCoro::Task<std::optional<int>> show(QWidget* parent);

    NeumorphicButton* seriesButton() const { return _series; }
    NeumorphicButton* singleButton() const { return _single; }
    NeumorphicButton* cancelButton() const { return _cancel; }
    QColor deleteColor() const;
    QColor cancelColor() const;

private:
    void _loadSettings();
    void applyColors();

    ButtonTextColors _buttonColors;
    QLabel* _message;
    NeumorphicButton* _series;
    NeumorphicButton* _single;
    NeumorphicButton* _cancel;
};
