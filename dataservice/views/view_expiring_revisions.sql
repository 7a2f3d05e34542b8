-- Coming due dates of the vehicles' revisions: active, not deleted records with the alert on and a due date,
-- soonest first, overdue ones included. DAYS_REMAINING is whole days from today (negative once past).
-- julianday() and date('now', 'localtime') are SQLite's; PostgreSQL: CAST(VE01_DATE_NEXT_REV AS DATE) - CURRENT_DATE.
DROP VIEW IF EXISTS VIEW_EXPIRING_REVISIONS;
CREATE VIEW VIEW_EXPIRING_REVISIONS AS
SELECT VE01_ID, VE01_ID_CM01, VE01_NAME, VE01_PLATE, VE01_IMG_EXT, VE01_DATE_NEXT_REV, VE01_ALERT_DAYS_BEF_REV,
       CAST(julianday(date(VE01_DATE_NEXT_REV)) - julianday(date('now', 'localtime')) AS INTEGER) AS DAYS_REMAINING
FROM VE01_VEHICLES
WHERE VE01_ISACTIVE = 1
  AND COALESCE(VE01_ISDELETED, 0) = 0
  AND VE01_ALERT_NEXT_REV = 1
  AND VE01_DATE_NEXT_REV IS NOT NULL
  AND VE01_DATE_NEXT_REV <> ''
ORDER BY VE01_DATE_NEXT_REV;
