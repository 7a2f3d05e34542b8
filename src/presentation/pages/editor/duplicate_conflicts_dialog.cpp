/*
 * Builds a column of labels, one for each conflicting day, and a row of buttons that depends on
 * the number of free days. With at least one free day the user chooses between going on and
 * cancelling; with none the question becomes a refusal and only cancelling is left. Each button
 * closes the dialog with its own bool, which is the dialog's result.
 */
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"

#include "core/theme/neumorphic_constants.h"
#include "presentation/pages/page_labels.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/painting/material_icons.h"

#include "presentation/widgets/controls/neumorphic_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// A count of zero is left out together with its comma: 0 operators and 2 vehicles on 14 March 2025
// give "• 14/03/2025: 2 Veicoli occupati." At least one count has to differ from zero for the line
// to name something.
QString DuplicateConflictsDialog::lineOf(const Day& day) {
    QStringList parts;
    if (day.busyEmployees != 0)
        parts << QString::number(day.busyEmployees) + QStringLiteral(" Operatori");
    if (day.busyVehicles != 0)
        parts << QString::number(day.busyVehicles) + QStringLiteral(" Veicoli");
    return QStringLiteral("• ") + day.day.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(": ") +
           parts.join(QStringLiteral(", ")) + QStringLiteral(" occupati.");
}

DuplicateConflictsDialog::DuplicateConflictsDialog(QList<Day> busyDays, int freeDays, QWidget* parent)
    : NeumorphicDialog<bool>(parent) {
    setPanelWidth(400);
    // The dialog's own content scrolls when the days are more than the window can show.
    QWidget* content = panel();
    auto* layout = panelLayout();
    layout->setSpacing(6);
    layout->addWidget(PageLabels::heading(QStringLiteral("Conflitti Rilevati"), content));
    auto* intro = new QLabel(QStringLiteral("Sono stati rilevati conflitti per le seguenti date:"), content);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    for (const Day& day : busyDays) {
        auto* line = new QLabel(lineOf(day), content);
        line->setStyleSheet(QStringLiteral("color: #EF5350;"));
        layout->addWidget(line);
    }
    auto* question = new QLabel(content);
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    // The same test decides the text here and the second button below; the two must stay in step,
    // or the question would ask for a choice that is not offered.
    if (freeDays > 0)
        question->setText(QStringLiteral("Vuoi procedere duplicando l'intervento SOLO nelle date senza conflitti (") +
                          QString::number(freeDays) + QStringLiteral(" date)?"));
    else
        question->setText(QStringLiteral("Tutte le date selezionate presentano conflitti. Impossibile duplicare."));
    layout->addSpacing(10);
    layout->addWidget(question);
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new NeumorphicButton(std::nullopt, QStringLiteral("Annulla"), panel());
    connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
    buttons->addWidget(_cancel);
    // Without a free day _proceed stays null, so a caller of proceedButton() has to check it.
    if (freeDays > 0) {
        _proceed = new NeumorphicButton(std::nullopt, QStringLiteral("Procedi per residue"), panel());
        _proceed->setContentColor(NeumorphicConstants::accentColor);
        connect(_proceed, &QAbstractButton::clicked, this, [this] { closeWith(true); });
        buttons->addWidget(_proceed);
    }
    panelLayout()->addLayout(buttons);
}
