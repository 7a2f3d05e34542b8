/*
 * Turns a list of engagements into rows of start and title, in the order given, with a fallback
 * text for a missing part.
 */
#include "presentation/pages/dashboard/upcoming_engagements_details.h"

UpcomingEngagementsDetails::UpcomingEngagementsDetails(const QList<Engagement>& engagements, QWidget* parent)
    : DetailBody(parent) {
    QList<Row> rows;
    for (const Engagement& e : engagements) {
        // A missing and an invalid date share the N/D prefix; 5 March at 09:30 reads "05/03 -
        // 09:30".
        const QString when = e.dateIni && e.dateIni->isValid()
                                 ? e.dateIni->toString(QStringLiteral("dd/MM")) + QStringLiteral(" - ") +
                                       e.dateIni->toString(QStringLiteral("HH:mm"))
                                 : QStringLiteral("N/D - ");
        rows << Row{when, {}, {e.title.value_or(QStringLiteral("Senza titolo")), {}, false, {}, {}}};
    }
    setRows(rows, QStringLiteral("Nessun intervento imminente."), false, true, true);
}
