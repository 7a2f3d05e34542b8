#pragma once

#include "data/models/engagement.h"
#include "presentation/pages/dashboard/detail_body.h"
#include <QList>

// The next engagements: the start's day and time in bold, whole, then the title cut to the rest.
class UpcomingEngagementsDetails : public DetailBody {
    Q_OBJECT
public:
    explicit UpcomingEngagementsDetails(const QList<Engagement>& engagements, QWidget* parent = nullptr);
};
