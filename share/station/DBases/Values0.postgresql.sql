-- The results table of a shared PostgreSQL database. Load it once into the database the
-- stations name in station.ini, as the database's owner:
--   psql -h HOST -p PORT -U USER -d DATABASE -f Values0.postgresql.sql
-- The database's server encoding holds every character a stone's record holds: UTF8 (as the
-- README makes the database), WIN1252, or SQL_ASCII (which keeps the bytes the stations send). A
-- station refuses any other (LATIN1 has no euro sign, for one) and says how to move the table.
-- A stone's row is found by its file name (without regard to case) and its kapan, lot and
-- serial as the data file keys its record (upper case of every letter a record holds, a sharp s
-- as SS, leading blanks dropped, the first 7 characters): the index "Values0_KeyMarks" holds the
-- outline of each key, which names no letter beyond ASCII (its printable ASCII characters in upper
-- case, a "*" for each other one), and the station keeps the rows whose whole key is the stone's.
-- The records browser's finds look a kapan, lot or serial up by its outline too (the indexes
-- "Values0_KapanMarks", "Values0_LotMarks" and "Values0_SerialMarks"), and the station keeps the
-- rows whose texts are the ones given, leading blanks and the case of letters aside. Each row
-- names the station that wrote it ("station": station.ini's [database] station, or the name the
-- station keeps in station_name.txt of its program folder): a station overwrites only its own
-- rows, and finds and shows every row; rows without a station are read, never overwritten. The
-- index "Values0_Station" finds a station's own rows.
-- The stations never create a table. A table loaded before the column "station" or an index
-- below was added gets it from the first station that connects as the table's owner (an index
-- only while the table holds at most 20 000 rows); otherwise the owner runs
-- Values0_indexes.postgresql.sql, or for the column
--   ALTER TABLE "Values0" ADD COLUMN IF NOT EXISTS "station" text;
CREATE TABLE "Values0" (
    "RECORDNO" bigint PRIMARY KEY,
    "COMPANY" text,
    "MACHINE" text,
    "operator" text,
    "FILE_NO" text,
    "KAPAN_NO" text,
    "lot_no" text,
    "SERIAL_NO" text,
    "Date" date,
    "time" time,
    "START_TIME" text,
    "END_TIME" text,
    "ACTUAL_TIME" text,
    "TOTAL_TIME" text,
    "Weight" text,
    "WEIGHT_USER" text,
    "WEIGHT_EXP" text,
    "WEIGHT_EXP_PC" text,
    "Spread" text,
    "Deduction" text,
    "Charni" text,
    "Size" text,
    "Color" text,
    "Clarity" text,
    "FLOURASANCE" text,
    "CULET_DESC" text,
    "GIRDLE_DESC" text,
    "SHAPE_ID" integer,
    "Shape" text,
    "DIAMETER_REQ" text,
    "DIAMETER_AVG" text,
    "DIAMETER_MAX" text,
    "DIAMETER_MIN" text,
    "DIAMETER_DEV" text,
    "pixels" text,
    "TOTAL_HEIGHT_PC" text,
    "TOTAL_HEIGHT_MM" text,
    "ACTUAL_HEIGHT_PC" text,
    "ACTUAL_HEIGHT_MM" text,
    "ACTUAL_HEIGHT_DASH_PC" text,
    "ACTUAL_HEIGHT_DASH_MM" text,
    "TABLE_PC" text,
    "TABLE_MM" text,
    "CROWN_ANGLE" text,
    "CROWN_HEIGHT_PC" text,
    "CROWN_HEIGHT_MM" text,
    "PAVILION_ANGLE" text,
    "PAVILION_HEIGHT_PC" text,
    "PAVILION_HEIGHT_MM" text,
    "GIRDLE_PC" text,
    "GIRDLE_MM" text,
    "STAR_PC" text,
    "STAR_MM" double precision,
    "UPPER_PC" text,
    "UPPER_MM" double precision,
    "HALVES_PC" text,
    "HALVES_MM" double precision,
    "CULET_OPEN" text,
    "TL_VALUE" text,
    "CL_VALUE" text,
    "CL_DASH_VALUE" text,
    "LG" text,
    "LG_16" text,
    "UG" text,
    "UG_16" text,
    "KNIFE" text,
    "Tilt" text,
    "CLASS_PAVILION_ANGLE" text,
    "CLASS_PAVILION_HEIGHT" text,
    "CLASS_CROWN_ANGLE" text,
    "CLASS_CROWN_HEIGHT" text,
    "CLASS_GIRDLE" text,
    "CLASS_TOTAL_HEIGHT" text,
    "CLASS_TABLE" text,
    "CLASS_OVER" text,
    "SYM_DIAMETER" text,
    "CYCLE_FILE" text,
    "PROGRAM_FILE" text,
    "station" text
);
CREATE INDEX "Values0_KeyMarks" ON "Values0" (lower("FILE_NO"), rtrim(upper(regexp_replace(substr(replace(ltrim("KAPAN_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("lot_no", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX "Values0_KapanMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("KAPAN_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX "Values0_LotMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("lot_no", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '), rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX "Values0_SerialMarks" ON "Values0" (rtrim(upper(regexp_replace(substr(replace(ltrim("SERIAL_NO", ' '), chr(223), 'SS'), 1, 7) COLLATE "C", '[^ -~]', '*', 'g')), ' '));
CREATE INDEX "Values0_Station" ON "Values0" ("station", "RECORDNO");
