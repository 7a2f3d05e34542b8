#pragma once

#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QDate>
#include <QList>

class NeumorphicButton;

// Lists the chosen days on which a copy would double-book operators or vehicles and asks whether to go on with the
// free days only. True for "Procedi per residue" (only offered when some day is free), false for "Annulla".
class DuplicateConflictsDialog : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    struct Day {
        QDate day;
        int busyEmployees = 0;
        int busyVehicles = 0;
    };

    DuplicateConflictsDialog(QList<Day> busyDays, int freeDays, QWidget* parent = nullptr);

    // "• 14/03/2025: 2 Operatori, 1 Veicoli occupati."
    static QString lineOf(const Day& day);

    NeumorphicButton* cancelButton() const { return _cancel; }
    NeumorphicButton* proceedButton() const { return _proceed; }

private:
    NeumorphicButton* _cancel = nullptr;
    NeumorphicButton* _proceed = nullptr;
};
