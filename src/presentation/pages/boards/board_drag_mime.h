#pragma once

#include "data/models/engagement.h"

#include <QMimeData>
#include <QVariantMap>

Q_DECLARE_METATYPE(Engagement)

// What a picked-up card carries: a map with "engagement" (the record) and "originalVehicleId" or
// "originalEmployeeId" (the resource the card was taken from).
class BoardDragMime : public QMimeData {
    Q_OBJECT
public:
    static inline const QString format = QStringLiteral("application/x-flottaxis-engagement");
    explicit BoardDragMime(QVariantMap payload) : _payload(std::move(payload)) { setData(format, QByteArray("1")); }
    const QVariantMap& payload() const { return _payload; }

private:
    QVariantMap _payload;
};
