-- Engagements per operator per year of the start: not deleted engagements with a start, reached through not deleted
-- links, each counted once per operator; the hours run from start to end (none without an end or before the start),
-- summed as whole minutes. Deleted operators are left out. julianday() and strftime() are SQLite's; PostgreSQL:
-- EXTRACT(EPOCH FROM end - start) / 60 and EXTRACT(YEAR/MONTH FROM start).
DROP VIEW IF EXISTS VSTAT_EMPL_ENG_ANNO;
CREATE VIEW VSTAT_EMPL_ENG_ANNO AS
SELECT EM01_ID_CM01, EM01_ID, EM01_IMG_EXT, EM01_ISACTIVE, EM01_SURNAME, EM01_NAME, EM01_MOBILE_PHONE,
       COUNT(*) AS TOT_INTERVENTI,
       SUM(W.MINUTES) / 60.0 AS TOT_ORE,
       SUM(W.MINUTES) AS TOT_MINUTI, W.ANNO AS ANNO
FROM EM01_EMPLOYEES
JOIN (SELECT DISTINCT LK01_ID_EM01 AS OWNER_ID,
                      EN01_ID,
                      CAST(strftime('%Y', EN01_DATE_INI) AS INTEGER) AS ANNO,
                      CAST(strftime('%m', EN01_DATE_INI) AS INTEGER) AS MESE,
                      CAST(ROUND(MAX(0.0, COALESCE(julianday(EN01_DATE_END) - julianday(EN01_DATE_INI), 0.0))
                                 * 1440) AS INTEGER) AS MINUTES
      FROM LK01_LINKS_EN01_EM01
      JOIN EN01_ENGAGEMENTS ON EN01_ID = LK01_ID_EN01
      WHERE COALESCE(LK01_ISDELETED, 0) = 0
        AND COALESCE(EN01_ISDELETED, 0) = 0
        AND EN01_DATE_INI IS NOT NULL) W ON W.OWNER_ID = EM01_ID
WHERE COALESCE(EM01_ISDELETED, 0) = 0
GROUP BY EM01_ID, W.ANNO;
