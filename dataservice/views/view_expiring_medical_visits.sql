-- Coming due dates of the operators' medical visits: active, not deleted records with the alert on and a due date,
-- soonest first, overdue ones included. DAYS_REMAINING is whole days from today (negative once past).
-- julianday() and date('now', 'localtime') are SQLite's; PostgreSQL: CAST(EM01_DATE_NEXT_MEDICAL AS DATE) - CURRENT_DATE.
DROP VIEW IF EXISTS VIEW_EXPIRING_MEDICAL_VISITS;
CREATE VIEW VIEW_EXPIRING_MEDICAL_VISITS AS
SELECT EM01_ID, EM01_ID_CM01, EM01_NAME, EM01_SURNAME, EM01_IMG_EXT, EM01_ISACTIVE, EM01_DATE_NEXT_MEDICAL, EM01_ALERT_DAYS_BEF_MEDICAL,
       CAST(julianday(date(EM01_DATE_NEXT_MEDICAL)) - julianday(date('now', 'localtime')) AS INTEGER) AS DAYS_REMAINING
FROM EM01_EMPLOYEES
WHERE EM01_ISACTIVE = 1
  AND COALESCE(EM01_ISDELETED, 0) = 0
  AND EM01_ALERT_NEXT_MEDICAL = 1
  AND EM01_DATE_NEXT_MEDICAL IS NOT NULL
  AND EM01_DATE_NEXT_MEDICAL <> ''
ORDER BY EM01_DATE_NEXT_MEDICAL;
