-- The indexes of the results table "Values0" that a table loaded before them lacks, as its
-- owner adds them (a station adds them itself to a table of at most 20 000 rows when it
-- connects; it leaves a larger one's to its administrator, since every station's saves wait while
-- an index is built, and says so once at each start until they stand):
--   psql -h HOST -p PORT -U OWNER -d DATABASE -f Values0_indexes.postgresql.sql
-- "Values0_RowKey" finds a stone's row by its kapan, lot and serial as the data file keys its
-- record, every letter's case included; it replaces "Values0_StoneKey", which knew the case of
-- ASCII letters only.
CREATE INDEX IF NOT EXISTS "Values0_RowKey" ON "Values0" (lower("FILE_NO"), rtrim(substr(ltrim(replace(translate(upper("KAPAN_NO" COLLATE "C"), 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ', 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ'), 'ß', 'SS'), ' '), 1, 7), ' '), rtrim(substr(ltrim(replace(translate(upper("lot_no" COLLATE "C"), 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ', 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ'), 'ß', 'SS'), ' '), 1, 7), ' '), rtrim(substr(ltrim(replace(translate(upper("SERIAL_NO" COLLATE "C"), 'àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþšœžÿ', 'ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞŠŒŽŸ'), 'ß', 'SS'), ' '), 1, 7), ' '));
CREATE INDEX IF NOT EXISTS "Values0_Kapan" ON "Values0" (lower("KAPAN_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Lot" ON "Values0" (lower("lot_no"), lower("SERIAL_NO"));
CREATE INDEX IF NOT EXISTS "Values0_Serial" ON "Values0" (lower("SERIAL_NO"));
DROP INDEX IF EXISTS "Values0_StoneKey";
