-- The indexes of the results table "Values0" that a table loaded before them lacks, as its
-- owner adds them (a station adds them itself to a table of at most 20 000 rows when it connects
-- as the table's owner; it leaves a larger one's, and those its user may not add, to the
-- administrator, since every station's saves wait while an index is built, and says so once at
-- each start until they stand):
--   psql -h HOST -p PORT -U OWNER -d DATABASE -f Values0_indexes.postgresql.sql
-- Stop every station that uses the table first, and start them again at this version: the
-- script drops the former key indexes "Values0_KeyStart", "Values0_RowKey" and "Values0_StoneKey",
-- by which stations of an earlier version look for a stone's row (without them such a station
-- reads the whole table at every save, holding the other stations' saves). It adds the column
-- "station" too where the table was loaded before it. It keeps the former find indexes
-- "Values0_Kapan", "Values0_Lot" and "Values0_Serial", by which stations of the previous version
-- find rows (and which they ask for at each start where they are missing); once every station
-- runs this version, the owner may drop them:
--   DROP INDEX IF EXISTS "Values0_Kapan", "Values0_Lot", "Values0_Serial";
-- "Values0_KeyMarks" finds a stone's rows by the outline of their keys, which names no letter
-- beyond ASCII; the station keeps the rows whose whole key is the stone's, every letter's case
-- included. The records browser's finds look a kapan, lot or serial up by its outline too
-- ("Values0_KapanMarks", "Values0_LotMarks", "Values0_SerialMarks"). "Values0_Station" finds a
-- station's own rows.
ALTER TABLE "Values0" ADD COLUMN IF NOT EXISTS "station" text;
CREATE INDEX IF NOT EXISTS "Values0_KeyMarks" ON "Values0" (lower("FILE_NO"), rtrim(upper(regexp_replace(substr(replace(ltrim("KAPAN_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("lot_no", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX IF NOT EXISTS "Values0_KapanMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("KAPAN_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX IF NOT EXISTS "Values0_LotMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("lot_no", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX IF NOT EXISTS "Values0_SerialMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX IF NOT EXISTS "Values0_Station" ON "Values0" ("station", "RECORDNO");
DROP INDEX IF EXISTS "Values0_KeyStart";
DROP INDEX IF EXISTS "Values0_RowKey";
DROP INDEX IF EXISTS "Values0_StoneKey";
