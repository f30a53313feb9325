-- The indexes of the results table "Values0" that a station's own database "DBases/Out.Mdb"
-- made before them lacks (a station adds them itself to a table of at most 20 000 rows when it
-- opens the file; it leaves a larger one's to its administrator and says so once at each start
-- until they stand). With the station ended, in its program folder:
--   sqlite3 DBases/Out.Mdb < DBases/Values0_indexes.sqlite.sql
-- "Values0_KeyStart" finds a stone's rows by the start of their keys; the station keeps the rows
-- whose whole key is the stone's, every letter's case included. It replaces the former key
-- indexes "Values0_RowKey" and "Values0_StoneKey", which the script drops.
CREATE INDEX IF NOT EXISTS "Values0_KeyStart" ON "Values0" (lower("FILE_NO"), rtrim(upper(substr(substr(ltrim("KAPAN_NO", ' '), 1, 7), 1, CASE WHEN substr(ltrim("KAPAN_NO", ' '), 1, 7) GLOB '*[^ -~]*' THEN length(substr(ltrim("KAPAN_NO", ' '), 1, 7)) - length(ltrim(substr(ltrim("KAPAN_NO", ' '), 1, 7), ' !"#$%&''()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~')) ELSE 7 END)), ' '), rtrim(upper(substr(substr(ltrim("lot_no", ' '), 1, 7), 1, CASE WHEN substr(ltrim("lot_no", ' '), 1, 7) GLOB '*[^ -~]*' THEN length(substr(ltrim("lot_no", ' '), 1, 7)) - length(ltrim(substr(ltrim("lot_no", ' '), 1, 7), ' !"#$%&''()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~')) ELSE 7 END)), ' '), rtrim(upper(substr(substr(ltrim("SERIAL_NO", ' '), 1, 7), 1, CASE WHEN substr(ltrim("SERIAL_NO", ' '), 1, 7) GLOB '*[^ -~]*' THEN length(substr(ltrim("SERIAL_NO", ' '), 1, 7)) - length(ltrim(substr(ltrim("SERIAL_NO", ' '), 1, 7), ' !"#$%&''()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\]^_`abcdefghijklmnopqrstuvwxyz{|}~')) ELSE 7 END)), ' '));
CREATE INDEX IF NOT EXISTS "Values0_Kapan" ON "Values0" (lower("KAPAN_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Lot" ON "Values0" (lower("lot_no"), lower("SERIAL_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Serial" ON "Values0" (lower("SERIAL_NO"));
DROP INDEX IF EXISTS "Values0_RowKey";
DROP INDEX IF EXISTS "Values0_StoneKey";
