/*
 * Builds the rows of the dashboard's small lists and lays them out as labels. Each constructor
 * turns its models into Row values, with fallback texts for missing fields, and hands them to
 * setRows, which keeps them for reading back and creates the widgets. dueState and totalsText
 * shape the right-hand cell for due dates and statistics. Everything is built once, during
 * construction, so new data needs a new body.
 */
#include "presentation/pages/dashboard/detail_bodies.h"

#include "core/theme/neumorphic_constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QColor grey(0x9E, 0x9E, 0x9E);
const QColor grey600(0x75, 0x75, 0x75);
const QColor red(0xF4, 0x43, 0x36);
const QColor orange(0xFF, 0x98, 0x00);

// The parent owns the label. The colour goes into the palette's WindowText role, which a QLabel
// uses for plain text, and the size is in pixels, not points.
QLabel* label(const QString& text, const QColor& color, bool bold, int size, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setBold(bold);
    l->setFont(f);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

QString personName(const std::optional<QString>& name, const std::optional<QString>& surname) {
    // A missing part counts as empty, but the space between the two stays.
    return name.value_or(QString()) + u' ' + surname.value_or(QString());
}

template <class Row> QList<DetailBody::Row> statRows(const QList<Row>& stats, bool employee) {
    QList<DetailBody::Row> rows;
    for (const Row& s : stats) {
        QString left;
        // Decided at compile time: the branch not taken is discarded, so vehicle rows need no
        // surname field.
        if constexpr (std::is_base_of_v<StatEmployeeRow, Row>)
            left = personName(s.name, s.surname);
        else
            left = s.name.value_or(QStringLiteral("Veicolo Sconosciuto"));
        Q_UNUSED(employee)
        rows << DetailBody::Row{left, {}, {DetailBody::totalsText(s.totalEngagements, s.totalHours), {}, true, {}, {}}};
    }
    return rows;
}
} // namespace

DetailBody::DetailBody(QWidget* parent) : QWidget(parent) {}

DetailBody::Cell DetailBody::dueState(const std::optional<QDateTime>& due, const QDateTime& now) {
    // An invalid date is treated like a missing one, which keeps secsTo from working on it.
    if (!due || !due->isValid())
        return {QStringLiteral("N/D"), grey, true, {}, {}};
    // Whole 24-hour days, the remainder dropped toward zero.
    const qint64 days = now.secsTo(*due) / 86400;
    const QString date = due->toString(QStringLiteral("dd/MM/yy"));
    // 36 hours ahead is 129600 / 86400 = 1 and shows the date. 23 hours ahead or 23 hours past
    // both give 0 and show "Oggi", and "Scaduto" begins at a full 24 hours past, where the result
    // is -1.
    if (days < 0)
        return {QStringLiteral("Scaduto"), red, true, date, red};
    if (days == 0)
        return {QStringLiteral("Oggi"), orange, true, {}, {}};
    return {date, grey, true, {}, {}};
}

QString DetailBody::totalsText(int engagements, double hours) {
    // One decimal with a point, whatever the system's locale: 2 hours read "2.0h".
    return QString::number(engagements) + QStringLiteral(" int. / ") + QString::number(hours, 'f', 1) +
           QStringLiteral("h");
}

void DetailBody::setRows(QList<Row> rows, const QString& emptyText, bool greyEmpty) {
    // Meant to be called once per body, as the constructors do: a widget that already has a layout
    // doesn't take a second one.
    _rows = std::move(rows);
    _empty = emptyText;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QColor text = NeumorphicConstants::getTextColor();
    if (_rows.isEmpty()) {
        auto* empty = label(emptyText, greyEmpty ? grey : text, false, 13, this);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        // The stretch gives the label the whole height, so its text is centred in the body. No row
        // widgets are made in this case.
        layout->addWidget(empty, 1);
        return;
    }
    for (const Row& row : std::as_const(_rows)) {
        auto* line = new QWidget(this);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(8, 4, 8, 4);
        h->setSpacing(8);
        auto* left = new QVBoxLayout;
        left->setSpacing(0);
        QLabel* main = label(row.left, text, false, 13, line);
        // The text's own width is ignored, so a long name is cut off rather than pushing the right
        // column out or widening the card.
        main->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        left->addWidget(main);
        if (!row.leftBelow.isEmpty())
            left->addWidget(label(row.leftBelow, grey600, false, 12, line));
        h->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        // A cell without a valid colour takes the theme's text colour. Engagements and statistics
        // rely on this by leaving theirs unset.
        QLabel* state =
            label(row.right.text, row.right.color.isValid() ? row.right.color : text, row.right.bold, 13, line);
        state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(state);
        if (!row.right.below.isEmpty()) {
            QLabel* below = label(row.right.below, row.right.belowColor, false, 12, line);
            below->setAlignment(Qt::AlignRight);
            right->addWidget(below);
        }
        // Added without a stretch factor, so the right column takes the width it needs and the
        // left one gets the rest.
        h->addLayout(right);
        layout->addWidget(line);
    }
    // Takes up the spare height, which keeps a few rows together at the top.
    layout->addStretch(1);
}

UpcomingEngagementsDetails::UpcomingEngagementsDetails(const QList<Engagement>& engagements, QWidget* parent)
    : DetailBody(parent) {
    QList<Row> rows;
    for (const Engagement& e : engagements) {
        // 7 March at 09:30 reads "07/03 - 09:30". Without a valid start the dash remains, and the
        // title still appears on the right.
        const QString when = e.dateIni && e.dateIni->isValid()
                                 ? e.dateIni->toString(QStringLiteral("dd/MM")) + QStringLiteral(" - ") +
                                       e.dateIni->toString(QStringLiteral("HH:mm"))
                                 : QStringLiteral("N/D - ");
        rows << Row{when, {}, {e.title.value_or(QStringLiteral("Senza titolo")), {}, false, {}, {}}};
    }
    setRows(rows, QStringLiteral("Nessun intervento imminente."), false);
}

ExpiringVehiclesDetails::ExpiringVehiclesDetails(const QList<Vehicle>& vehicles, const QString& expirationType,
                                                 const QDateTime& now, QWidget* parent)
    : DetailBody(parent) {
    QList<Row> rows;
    for (const Vehicle& v : vehicles) {
        // Any text other than the first three falls through to the insurance date, so a misspelt
        // type shows the wrong date without an error. The type must name the date that was filled
        // in the given vehicles.
        const std::optional<QDateTime> due = expirationType == QLatin1String("revisione") ? v.dateNextRevision
                                             : expirationType == QLatin1String("ispesl")  ? v.dateNextIspesl
                                             : expirationType == QLatin1String("bollo")   ? v.dateNextBollo
                                                                                          : v.dateNextInsurance;
        rows << Row{v.name.value_or(QStringLiteral("Senza nome")), v.plate.value_or(QStringLiteral("Senza targa")),
                    dueState(due, now)};
    }
    setRows(rows, QStringLiteral("Nessuna scadenza imminente."), true);
}

EmployeeStatsDetails::EmployeeStatsDetails(const QList<StatEmployeeTotal>& stats, QWidget* parent)
    : DetailBody(parent) {
    // The rows are shown in the order given; sorting is left to the caller.
    setRows(statRows(stats, true), QStringLiteral("Nessuna statistica disponibile."), false);
}

VehicleStatsDetails::VehicleStatsDetails(const QList<StatVehicleTotal>& stats, QWidget* parent) : DetailBody(parent) {
    setRows(statRows(stats, false), QStringLiteral("Nessuna statistica disponibile."), false);
}

// The overload chosen by the row type also fixes the entity, so the two can't disagree.
YearlyStatsDetails::YearlyStatsDetails(const QList<StatEmployeeYearly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::employee) {
    setRows(statRows(stats, true), QStringLiteral("Nessuna statistica disponibile per l'anno corrente."), false);
}

YearlyStatsDetails::YearlyStatsDetails(const QList<StatVehicleYearly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::vehicle) {
    setRows(statRows(stats, false), QStringLiteral("Nessuna statistica disponibile per l'anno corrente."), false);
}

MonthlyStatsDetails::MonthlyStatsDetails(const QList<StatEmployeeMonthly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::employee) {
    setRows(statRows(stats, true), QStringLiteral("Nessuna statistica disponibile per il mese corrente."), false);
}

MonthlyStatsDetails::MonthlyStatsDetails(const QList<StatVehicleMonthly>& stats, QWidget* parent)
    : DetailBody(parent), _entityType(EntityType::vehicle) {
    setRows(statRows(stats, false), QStringLiteral("Nessuna statistica disponibile per il mese corrente."), false);
}
