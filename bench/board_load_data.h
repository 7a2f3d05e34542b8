#pragma once

// The rows of a board's load: 1,000 vehicles and operators, 10,000 engagements over a 60-day window from 3 March
// 2025 (every tenth one over 30 hours), one link each to a vehicle and to an operator, every 25th a second one.
#include "support/test_data_service.h"

#include <QString>

namespace BoardLoadData {

constexpr int kResources = 1000;
constexpr int kEngagements = 10000;

// The request of the board's engagement read, as the repository sends it, for the window of the bench's today.
inline QByteArray engagementTarget() {
    return "/api-new/v1/EN01_ENGAGEMENTS?EN01_ID_CM01=1&EN01_ISDELETED=0&EN01_DATE_INI_between=2025-03-03,2025-05-01";
}

inline void fillEngagements(TestDataService& service, int engagements = kEngagements) {
    // The window starts two days before today (5 March 2025) and spans 60 days.
    service.exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO EN01_ENGAGEMENTS (EN01_ID, EN01_ID_CM01, EN01_TITLE, EN01_DATE_INI, EN01_DATE_END, "
            "EN01_DEST_NAME, EN01_DEST_PHONE, EN01_ADDRESS, EN01_MAPS, EN01_NOTE, EN01_CREATION_DATE, "
            "EN01_CHANGE_DATE, "
            "EN01_GUID, EN01_ISDELETED, EN01_COLOR_ENG, EN01_ID_DUPLICA) "
            "SELECT i, 1, 'Intervento ' || i, strftime('%Y-%m-%dT%H:%M:%S.000', d), "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, CASE WHEN i % 10 = 0 THEN '+30 hours' ELSE '+2 hours' END), "
            "'Cliente ' || (i % 50), '02 1234567', 'Via Roma ' || i || ', Milano', 'https://maps.example.com/?q=' || "
            "i, "
            "'Portare il carrello e i documenti di trasporto', strftime('%Y-%m-%dT%H:%M:%S.000', d, '-3 days'), "
            "strftime('%Y-%m-%dT%H:%M:%S.000', d, '-1 days', '+' || (i % 1000) || ' seconds'), 'guid-' || i, 0, "
            "'&h001e88e5', 0 FROM (SELECT i, datetime('2025-03-03 06:00:00', '+' || ((i * 7919) % 60) || ' days', "
            "'+' || ((i % 48) * 15) || ' minutes') AS d FROM n)")
            .arg(1000 + engagements));
}

// Smaller boards keep the same shape: resources vehicles and operators, engagements spread over them.
inline void fill(TestDataService& service, int resources = kResources, int engagements = kEngagements) {
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO VE01_VEHICLES (VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_ISDELETED, "
                                "VE01_ISACTIVE, VE01_POSITION, "
                                "VE01_IMG_EXT, VE01_ID_CM02) SELECT i, 1, 'Veicolo ' || i, 0, 1, i, '', 0 FROM n")
                     .arg(resources));
    service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 13 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                "INSERT INTO EM01_EMPLOYEES (EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_SURNAME, "
                                "EM01_ISDELETED, EM01_ISACTIVE, EM01_HIDDEN, EM01_ISADMIN, EM01_POSITION, "
                                "EM01_ID_CM02, EM01_MOBILE_PHONE) SELECT i, 1, 'Nome' || i, 'Cognome', 0, 1, 0, 0, "
                                "i, 0, '333' || i FROM n")
                     .arg(resources + 10));
    fillEngagements(service, engagements);
    for (const char* table : {"LK01", "LK02"}) {
        const QString t = QString::fromLatin1(table);
        const QString resource = t == u"LK01" ? QStringLiteral("EM01") : QStringLiteral("VE01");
        const QString name =
            t == u"LK01" ? QStringLiteral("LK01_LINKS_EN01_EM01") : QStringLiteral("LK02_LINKS_EN01_VE01");
        service.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO %2 (%3_ID_CM01, %3_ID_EN01, %3_ID_%4, %3_ISDELETED) "
                                    "SELECT 1, i, %5 + (i * 7919) % %6, 0 FROM n UNION ALL "
                                    "SELECT 1, i, %5 + (i * 104729) % %6, 0 FROM n WHERE i % 25 = 0")
                         .arg(1000 + engagements)
                         .arg(name, t, resource)
                         .arg(t == u"LK01" ? 13 : 4)
                         .arg(resources - 3));
    }
    service.service().store().checkpoint();
}

} // namespace BoardLoadData
