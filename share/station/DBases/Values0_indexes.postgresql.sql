-- The indexes of the results table "Values0" that a table loaded before them lacks, as its
-- owner adds them (a station adds them itself to a table of at most 20 000 rows when it connects
-- as the table's owner; it leaves a larger one's, and those its user may not add, to the
-- administrator, since every station's saves wait while an index is built, and says so once at
-- each start until they stand):
--   psql -h HOST -p PORT -U OWNER -d DATABASE -f Values0_indexes.postgresql.sql
-- Stop every station that uses the table first, and start them again at this version: the
-- script drops the former key indexes "Values0_RowKey" and "Values0_StoneKey", by which stations
-- of an earlier version look for a stone's row (without them such a station reads the whole
-- table at every save, holding the other stations' saves).
-- "Values0_KeyStart" finds a stone's rows by the start of their keys that every server encoding
-- reads alike; the station keeps the rows whose whole key is the stone's, every letter's case
-- included.
CREATE INDEX IF NOT EXISTS "Values0_KeyStart" ON "Values0" (lower("FILE_NO"), rtrim(upper(substring(substr(ltrim("KAPAN_NO", ' '), 1, 7) COLLATE "C" from '^[ -~]*')), ' '), rtrim(upper(substring(substr(ltrim("lot_no", ' '), 1, 7) COLLATE "C" from '^[ -~]*')), ' '), rtrim(upper(substring(substr(ltrim("SERIAL_NO", ' '), 1, 7) COLLATE "C" from '^[ -~]*')), ' '));
CREATE INDEX IF NOT EXISTS "Values0_Kapan" ON "Values0" (lower("KAPAN_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Lot" ON "Values0" (lower("lot_no"), lower("SERIAL_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Serial" ON "Values0" (lower("SERIAL_NO"));
DROP INDEX IF EXISTS "Values0_RowKey";
DROP INDEX IF EXISTS "Values0_StoneKey";
