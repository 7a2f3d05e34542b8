/*
 * Declares read-only list widgets that share one base. The base holds the rows and the layout
 * code, and each derived class only translates its own kind of model into rows while it is
 * constructed. Tests can compare rows() and emptyText() without looking at the labels. Whoever
 * creates a body for due dates passes in the current time, so the result doesn't depend on the
 * system clock.
 */
#pragma once

#include "data/models/engagement.h"
#include "data/models/expiration_rows.h"
#include "data/models/statistics.h"
#include "data/models/vehicle.h"
#include "presentation/pages/statistics/statistics_types.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// The short lists under the dashboard's big numbers. Each body is a column of rows (left text, right text) or
// its empty text; the texts are readable for tests through rows().
class DetailBody : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QString text;
        // Left invalid, it stands for the theme's text colour.
        QColor color;
        bool bold = false;
        // A second line under it (the due date under "Scaduto").
        QString below;
        // Used as it is, without a fallback, so set it whenever below has a text.
        QColor belowColor;
    };
    struct Row {
        QString left;
        // When empty, the row has no second line on the left.
        QString leftBelow;
        Cell right;
    };

    // The due-date state of a row due at `due`, seen at `now`.
    static Cell dueState(const std::optional<QDateTime>& due, const QDateTime& now);
    // "12 int. / 30.5h".
    static QString totalsText(int engagements, double hours);

    QList<Row> rows() const { return _rows; }
    // Holds the text even when there are rows and it isn't shown.
    QString emptyText() const { return _empty; }

protected:
    // Protected, so a body is made through a derived class that supplies the rows.
    explicit DetailBody(QWidget* parent);
    void setRows(QList<Row> rows, const QString& emptyText, bool greyEmpty);

private:
    QList<Row> _rows;
    QString _empty;
};

class UpcomingEngagementsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit UpcomingEngagementsDetails(const QList<Engagement>& engagements, QWidget* parent = nullptr);
};

class ExpiringVehiclesDetails : public DetailBody {
    Q_OBJECT
public:
    // expirationType is "revisione", "ispesl" or "bollo"; anything else means insurance. It should
    // be the date the vehicles were sorted by, since the order is kept.
    ExpiringVehiclesDetails(const QList<Vehicle>& vehicles, const QString& expirationType, const QDateTime& now,
                            QWidget* parent = nullptr);
};

class ExpiringEmployeesDetails : public DetailBody {
    Q_OBJECT
public:
    // Takes any row type with optional name and surname and an expirationDate, which covers
    // licences and medical visits alike. The parameter hides the base's Row, hence the full
    // DetailBody::Row below.
    template <class Row>
    ExpiringEmployeesDetails(const QList<Row>& expirations, const QDateTime& now, QWidget* parent = nullptr)
        : DetailBody(parent) {
        QList<DetailBody::Row> rows;
        // Trimming removes the space left over when a part is missing: a surname "Rossi" alone
        // gives "Rossi".
        for (const Row& e : expirations)
            rows << DetailBody::Row{(e.name.value_or(QString()) + u' ' + e.surname.value_or(QString())).trimmed(),
                                    {},
                                    dueState(e.expirationDate, now)};
        setRows(rows, QStringLiteral("Nessuna scadenza imminente."), true);
    }
};

class EmployeeStatsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit EmployeeStatsDetails(const QList<StatEmployeeTotal>& stats, QWidget* parent = nullptr);
};

class VehicleStatsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit VehicleStatsDetails(const QList<StatVehicleTotal>& stats, QWidget* parent = nullptr);
};

class YearlyStatsDetails : public DetailBody {
    Q_OBJECT
public:
    YearlyStatsDetails(const QList<StatEmployeeYearly>& stats, QWidget* parent = nullptr);
    YearlyStatsDetails(const QList<StatVehicleYearly>& stats, QWidget* parent = nullptr);
    EntityType entityType() const { return _entityType; }

private:
    // Set by the constructor that was chosen and not changed afterwards.
    EntityType _entityType;
};

class MonthlyStatsDetails : public DetailBody {
    Q_OBJECT
public:
    MonthlyStatsDetails(const QList<StatEmployeeMonthly>& stats, QWidget* parent = nullptr);
    MonthlyStatsDetails(const QList<StatVehicleMonthly>& stats, QWidget* parent = nullptr);
    EntityType entityType() const { return _entityType; }

private:
    EntityType _entityType;
};
