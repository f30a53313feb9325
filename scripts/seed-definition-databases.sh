#!/usr/bin/env bash
# Writes the class databases, their list "Classes.txt" and the hot-key library database that a
# new program folder starts with (share/station/DBases/). Run by hand after changing the rows;
# the files it writes are kept in the repository.
set -euo pipefail
cd "$(dirname "$0")/../share/station/DBases"

shapes=(Round Marquise Pear Oval Heart Princess Buguette Emerald Triangle Radiant Trillian "Square Radiant")
suffixes=(_57 _m _p _o _h _r _b _w _T _n _l _s)

class_sql=$(cat <<'SQL'
CREATE TABLE CutParameters (ID INTEGER, Parameters VarChar(20), Display_Name VarChar(30));
INSERT INTO CutParameters VALUES (0, 'PAVA', 'Pavilion Angle'), (1, 'CRNA', 'Crown Angle'),
  (2, 'TBL', 'Table'), (3, 'TDEP', 'Total Depth'), (4, 'PDEP', 'Pavilion Depth'),
  (5, 'CRNH', 'Crown Height'), (6, 'GRD', 'Girdle');
CREATE TABLE SymParameters (ID INTEGER, Parameters VarChar(20), Display_Name VarChar(30));
INSERT INTO SymParameters VALUES (0, 'DIA', 'Diameter'), (1, 'PAVA', 'Pavilion Angle'),
  (2, 'CRNA', 'Crown Angle'), (3, 'CRNH', 'Crown Height'), (4, 'TBL', 'Table'), (5, 'GRD', 'Girdle');
CREATE TABLE CutLab (LabName VarChar(40) COLLATE NOCASE);
CREATE TABLE SymLab (LabName VarChar(40) COLLATE NOCASE);
CREATE TABLE CUT_INCLUDE (ID INTEGER, LabName VarChar(40) COLLATE NOCASE, PARAMETERS VarChar(20), ISSelect INTEGER);
CREATE TABLE SYM_INCLUDE (ID INTEGER, LabName VarChar(40) COLLATE NOCASE, PARAMETERS VarChar(20), ISSelect INTEGER);
CREATE TABLE LABTable (LabName VarChar(40));
INSERT INTO LABTable VALUES ('RIR2005'), ('GIA2005');
SQL
)

list=""
for i in "${!shapes[@]}"; do
  file="Class${suffixes[$i]}.mdb"
  rm -f "$file"
  sqlite3 "$file" "$class_sql"
  list+="${shapes[$i]}~\\DBases\\${file}"$'\r\n'
done
printf '%s' "$list" > Classes.txt

# One library, "ORVIK" (the register's KEY_LIBRARY template value): the proportions of the
# shape keys F1..F12, with total height and table worked out from them.
rm -f HotKeys.mdb
sqlite3 HotKeys.mdb <<'SQL'
CREATE TABLE KeysTable (LibName VarChar(40) COLLATE NOCASE);
INSERT INTO KeysTable VALUES ('ORVIK');
CREATE TABLE ORVIK (ID VarChar(2), BotA VarChar(8), CrnA VarChar(8), CrnH VarChar(8), Grd VarChar(8),
                    Tht VarChar(8), Tbl VarChar(8));
INSERT INTO ORVIK VALUES
  ('1', '41.2', '35', '14.4', '4.2', '62.4', '58.9'),
  ('2', '41', '34.5', '14.4', '5', '62.9', '58.1'),
  ('3', '41', '34.5', '14.4', '5', '62.9', '58.1'),
  ('4', '41', '34.5', '14.4', '5', '62.9', '58.1'),
  ('5', '41', '34.5', '14.4', '5', '62.9', '58.1'),
  ('6', '41', '18', '8', '2.5', '54', '50.8'),
  ('7', '45.3', '40', '13', '2', '60.3', '69'),
  ('8', '49.5', '40', '14.3', '2', '65.8', '65.9'),
  ('9', '41', '34', '12', '4', '57', '64.4'),
  ('10', '40', '31', '10.9', '2.5', '53.4', '63.7'),
  ('11', '41.2', '35', '14.4', '4.2', '59.8', '58.9'),
  ('12', '40', '34', '12.9', '3.6', '56.5', '61.7');
SQL

# The proportion sets of the optimize list (table OPTIMIZE, read only by the station): the
# classic ideal round brilliant and four sets inside the usual "excellent" ranges of table,
# crown angle, pavilion angle and girdle.
rm -f Optimize.mdb
sqlite3 Optimize.mdb <<'SQL'
CREATE TABLE OPTIMIZE ("table" REAL, crown REAL, Pavilion REAL, Girdle REAL);
INSERT INTO OPTIMIZE VALUES
  (53, 34.5, 40.75, 2),
  (55, 34.5, 40.8, 3),
  (57, 34.5, 40.8, 3),
  (58, 33.5, 41, 3.5),
  (60, 33, 41.2, 3.5);
SQL
