#pragma once

#include "data/models/conflict_check_result.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QColor>

#include <functional>
#include <optional>

#include <QCoro/QCoroTask>

class NeumorphicButton;
class QLabel;
class QScrollArea;

// Tells the user why a booking was refused: each busy operator and vehicle with the engagement that holds it. It
// only informs: its one button runs onConfirm (callers close the dialog there); a tap outside closes it as well.
class NeumorphicCheckConflict : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    NeumorphicCheckConflict(ConflictCheckResult conflictResult, std::function<void()> onConfirm,
                            std::optional<QColor> confirmColor = std::nullopt, QWidget* parent = nullptr);

    // Shows the dialog with a button that closes it, and completes when it is closed in either way.
    static QCoro::Task<> showConflicts(QWidget* parent, ConflictCheckResult conflictResult,
                                       std::optional<QColor> confirmColor = std::nullopt);

    // The second line of an entry: where and when the resource is taken.
    static QString engagementLine(const Engagement& engagement);

    NeumorphicButton* confirmButton() const { return _button; }
    QScrollArea* scrollArea() const;
    // The title: one line, elided rather than wrapped when the panel is narrower than it.
    QLabel* titleLabel() const { return _title; }
    // The entry labels, operators first, as shown.
    QList<QLabel*> entries() const { return _entries; }
    // The gap between the operators and the vehicles, when both are listed.
    QWidget* gap() const { return _gap; }
    QColor buttonColor() const;

private:
    void _applyColors();
    QLabel* _entry(const QString& first, const Engagement& engagement);

    ConflictCheckResult _result;
    std::function<void()> _onConfirm;
    std::optional<QColor> _confirmColor;
    QLabel* _title;
    QList<QLabel*> _texts;
    QList<QLabel*> _entries;
    QWidget* _gap = nullptr;
    NeumorphicButton* _button;
};
