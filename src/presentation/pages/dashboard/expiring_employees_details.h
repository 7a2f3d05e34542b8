#pragma once

#include "presentation/pages/dashboard/detail_body.h"
#include <QDateTime>
#include <QList>
#include <QString>

// Operators with a due licence or medical visit: the name, then the state of the date.
class ExpiringEmployeesDetails : public DetailBody {
    Q_OBJECT
public:
    template <class Row>
    ExpiringEmployeesDetails(const QList<Row>& expirations, const QDateTime& now, QWidget* parent = nullptr)
        : DetailBody(parent) {
        QList<DetailBody::Row> rows;
        for (const Row& e : expirations)
            rows << DetailBody::Row{(e.name.value_or(QString()) + u' ' + e.surname.value_or(QString())).trimmed(),
                                    {},
                                    dueState(e.expirationDate, now)};
        setRows(rows, QStringLiteral("Nessuna scadenza imminente."), true);
    }
};
