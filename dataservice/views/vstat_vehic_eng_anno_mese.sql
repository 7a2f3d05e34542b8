-- Engagements per vehicle per year and month of the start: not deleted engagements with a start, reached
-- through not deleted links, each counted once per vehicle; the hours run from start to end (none without an end
-- or before the start), summed as whole minutes. Deleted vehicles are left out. julianday() and strftime() are
-- SQLite's; PostgreSQL: EXTRACT(EPOCH FROM end - start) / 60 and EXTRACT(YEAR/MONTH FROM start).
DROP VIEW IF EXISTS VSTAT_VEHIC_ENG_ANNO_MESE;
CREATE VIEW VSTAT_VEHIC_ENG_ANNO_MESE AS
SELECT VE01_ID_CM01, VE01_ID, VE01_IMG_EXT, VE01_ISACTIVE, VE01_NAME, VE01_PLATE, VE01_SERIAL,
       COUNT(*) AS TOT_INTERVENTI,
       SUM(W.MINUTES) / 60.0 AS TOT_ORE,
       SUM(W.MINUTES) AS TOT_MINUTI, W.ANNO AS ANNO, W.MESE AS MESE
FROM VE01_VEHICLES
JOIN (SELECT DISTINCT LK02_ID_VE01 AS OWNER_ID,
                      EN01_ID,
                      CAST(strftime('%Y', EN01_DATE_INI) AS INTEGER) AS ANNO,
                      CAST(strftime('%m', EN01_DATE_INI) AS INTEGER) AS MESE,
                      CAST(ROUND(MAX(0.0, COALESCE(julianday(EN01_DATE_END) - julianday(EN01_DATE_INI), 0.0))
                                 * 1440) AS INTEGER) AS MINUTES
      FROM LK02_LINKS_EN01_VE01
      JOIN EN01_ENGAGEMENTS ON EN01_ID = LK02_ID_EN01
      WHERE COALESCE(LK02_ISDELETED, 0) = 0
        AND COALESCE(EN01_ISDELETED, 0) = 0
        AND EN01_DATE_INI IS NOT NULL) W ON W.OWNER_ID = VE01_ID
WHERE COALESCE(VE01_ISDELETED, 0) = 0
GROUP BY VE01_ID, W.ANNO, W.MESE;
