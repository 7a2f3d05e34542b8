-- Coming due dates of the operators' driving licences: active, not deleted records with the alert on and a due date,
-- soonest first, overdue ones included. DAYS_REMAINING is whole days from today (negative once past).
-- julianday() and date('now', 'localtime') are SQLite's; PostgreSQL: CAST(EM01_DATE_NEXT_LICENSE AS DATE) - CURRENT_DATE.
DROP VIEW IF EXISTS VIEW_EXPIRING_LICENSES;
CREATE VIEW VIEW_EXPIRING_LICENSES AS
SELECT EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_SURNAME, EM01_IMG_EXT, EM01_ISACTIVE, EM01_DATE_NEXT_LICENSE, EM01_ALERT_DAYS_BEF_LICENSE,
       CAST(julianday(date(EM01_DATE_NEXT_LICENSE)) - julianday(date('now', 'localtime')) AS INTEGER) AS DAYS_REMAINING
FROM EM01_EMPLOYEES
WHERE EM01_ISACTIVE = 1
  AND COALESCE(EM01_ISDELETED, 0) = 0
  AND EM01_ALERT_NEXT_LICENSE = 1
  AND EM01_DATE_NEXT_LICENSE IS NOT NULL
  AND EM01_DATE_NEXT_LICENSE <> ''
ORDER BY EM01_DATE_NEXT_LICENSE;
