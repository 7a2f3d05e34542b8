#pragma once

#include "data/models/stat_rows.h"
#include "presentation/pages/dashboard/detail_body.h"
#include <QList>

// Every operator's engagements and hours of all time.
class EmployeeStatsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit EmployeeStatsDetails(const QList<StatEmployeeTotal>& stats, QWidget* parent = nullptr);
};
