#pragma once
// The results database (table Values0): writing a stone's row, paging and finding rows, and the
// daily log of the bruting panel's buttons.
//
// The database is the SQLite file "DBases/Out.Mdb" of the program folder, or a shared PostgreSQL
// database when station.ini names one:
//   [database]
//   host=db.example      port=5432      database=stations      user=station
//   password_file=values.pgpass   (optional: a pgpass-format file of the program folder, 0600;
//                                  without it the user's own pgpass file is used)
//   timeout=3                      (seconds to wait for the connection, a statement or a lock)
//   station=NAME                   (the name this station's rows carry; by default a name made
//                                   once for this computer and program folder and kept in
//                                   "station_name.txt" of the program folder)
// The same statements run on both engines over one connection per station, opened on first use
// and again after an error; a connection the server closed (a restart) is opened again once, at
// the use that meets it, and that use goes on. A database that does not answer within the timeout
// (a file another program holds locked, a server that keeps a lock) is told once and not tried
// again for a while, so the station does not freeze at every access. On PostgreSQL each row
// carries the station that wrote it (column "station"): a station overwrites only its own rows,
// and finds, pages through and shows every row of the table; the station's own SQLite file has no
// such column. The default name is made at the first connection to the shared table and kept with
// the place it was made (station_name.h): a folder proven the same (the same machine id and the
// folder's own inode: renamed within its file system, mounted again, its host renamed) keeps it;
// any other (a copy, two copies of one folder, one from another computer, one copied and its first
// place removed) makes a name of its own and says so once, and leaves the notes it carries of other
// stations' rows to them; two stations running at once never carry one made name, and a name
// station.ini gives that another running place holds is told once and holds this station's rows
// back until it is settled. A folder whose rows carry the name
// the stations gave before (the host name and the program folder, "HOST:folder") keeps that one,
// any other gets the host name with a random part (a file there that holds no name is told of
// once and left as it is, and the name given before stands in). No routine creates a table; a
// missing index (to a table of at most IndexBuiltUpToRows rows, said while it is built; a larger
// table's is left to its administrator, told once a run), and the column "station" of a shared
// table made before it, are added when the connection opens (as far as the user may change the
// table; a failure is tried again at the next connection).
#include <QString>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/station.h"

// The window a database routine works for: the Entry Window or the records browser (and the
// side panel, whose row-number box mirrors the Entry Window's). The caller fills it from its
// boxes and takes the boxes back after the call.
struct ValuesWindow {
    // Company, machine, operator, file, kapan, lot, serial, user weight, expected weight, weight
    // per cent, colour, clarity, fluorescence, girdle and culet descriptions.
    std::array<QString, 15> TxtEntries;
    QString TxtRec;       // row number box
    QString TotalRec;     // highest RECORDNO
    QString TotalRecMin;  // lowest RECORDNO
};

// The window's boxes as a window state (the Entry Window's or the records browser's) holds them,
// and back.
template <class Boxes>
ValuesWindow ValuesWindowOf(const Boxes& boxes) {
    return {boxes.TxtEntries, boxes.TxtRec, boxes.TotalRec, boxes.TotalRecMin};
}

template <class Boxes>
void TakeValuesWindow(Boxes& boxes, const ValuesWindow& window) {
    boxes.TxtEntries = window.TxtEntries;
    boxes.TxtRec = window.TxtRec;
    boxes.TotalRec = window.TotalRec;
    boxes.TotalRecMin = window.TotalRecMin;
}

// Where the results database is, as station.ini says.
struct ValuesDatabaseConfig {
    bool Postgres = false;
    QString SqliteFile;  // absolute path (SQLite)
    QString Host;        // PostgreSQL
    int Port = 5432;
    QString PortText = QStringLiteral("5432");  // the port as station.ini writes it, for messages
    QString Database;
    QString User;
    QString PasswordFile;  // absolute path, empty for the user's own pgpass file
    int TimeoutSeconds = 3;
    // The name this station's rows carry (on PostgreSQL): station.ini's, else the one kept in
    // StationNameFile and proven made in this place (the same computer and program folder, by the
    // machine's id and the folder's inode); empty while none is (the station makes or takes one).
    QString StationName;
    // The name of the station whose program folder this one is a copy of (or was brought from,
    // where a move cannot be proven): the notes of rows that this folder holds but for this
    // station's own are that station's. Empty where none is known, and when station.ini names the
    // station.
    QString CopyOf;
    // Where the made name is kept (empty when station.ini names the station), the name the
    // stations gave before there was a kept one (the host name and the program folder), and why a
    // file that stands there holds no usable name (empty when none stands there or it does).
    QString StationNameFile;
    QString FormerStationName;
    QString StationNameProblem;
    QString Problem;  // a station.ini entry that cannot be used; empty when fine

    static ValuesDatabaseConfig Load(const Station& st);
    // Names the database in messages (never with a password).
    QString Describe() const;
};

// ---- Writing (the stone's row) ----
// Writes the stone's row from the window's entry boxes, the side panel's result boxes, the
// bruting panel's times and the register's cycle and program files, in one transaction: a row
// of this station (on PostgreSQL; any row of the SQLite file) with the same file name (without
// regard to case) and the same kapan, lot and serial by the data file's key rule (RecordKey: the
// upper case a record stores, leading blanks dropped, the first 7 characters; by
// the case of ASCII letters only while a larger table lacks the index of that rule and still has
// the former one) is overwritten and keeps its
// number, and the log says so (the overwrite changes that one row of this station or nothing;
// of several such rows the lowest numbered); otherwise a row is added
// with the next number, which then goes into LAST_RECORD, the window's TxtRec and the side
// panel's TxtRec. Ends with ReadValuesRange.
// A failure is reported (naming the database) and changes no number; false then. A database that
// refuses the user the right to write (or a shared table still without the column "station")
// says so plainly; keptForLater adds that the stone waits in the data file for its row to be
// written (the first message of a database that does not answer or cannot be opened says so).
// While another running station holds the name station.ini gives this one (told once) no row is
// written, and nothing more is said: false.
bool WriteValuesRecord(Station& st, ValuesWindow& window, bool keptForLater = false);
// The row number the last WriteValuesRecord wrote; nothing when it wrote none.
std::optional<int64_t> LastWrittenValuesRow(const Station& st);
// The results database as the log names it: its engine and where it is (never a password).
QString ValuesDatabaseName(const Station& st);
// The number for a new row: the highest RECORDNO + 1, or 1 for an empty table. Empty (never 0)
// when the table cannot be read; error then says why.
std::optional<int64_t> NextValuesRecordNo(Station& st, QString* error = nullptr);
// TotalRec and TotalRecMin take the highest and the lowest RECORDNO (both empty for an empty
// table). False, with a message, when the database cannot be read; the labels keep their texts.
bool ReadValuesRange(Station& st, ValuesWindow& window);
// Fills the window's entry boxes from the row numbered by LAST_RECORD: each non-empty value goes
// into its box. LAST_RECORD that is no number, or names no row: nothing changes. On a shared table
// only a row of this station's own fills them: another station's stone is not this one's to go on
// from.
bool LoadLastValuesEntries(Station& st, ValuesWindow& window);
// The row the Entry Window opens on: the highest (the window's TotalRec) on the station's own
// file; on a shared table this station's own newest row, none when it has none (or the table
// cannot be read), so that the boxes never open on another station's stone.
std::optional<QString> EntryWindowOpeningRow(Station& st, const ValuesWindow& window);

// ---- Rows of saved stones that the database lacks ----
// The stone's row as WriteValuesRecord would write it now, every column in table order (RECORDNO
// 0).
QVariantList ValuesRowValues(Station& st, const ValuesWindow& window);
// The number of values in such a row: the table's columns.
qsizetype ValuesColumnCount();
// The key a stone's row is known by (as WriteValuesRecord finds it): its file, kapan, lot and
// serial; empty for a row of another shape.
QStringList ValuesRowKey(const QVariantList& row);
// Adds each row (as ValuesRowValues gives them) whose key (ValuesRowKey) has no row of this
// station yet, with the next number, in transactions that hold off every other writer; a
// row whose key is there already is left out, so a stone is never added twice, unless its
// RECORDNO is -1: such a row (a stone whose record is in the data file) overwrites this station's
// row of its key and keeps that row's number, as WriteValuesRecord does, and the log says so.
// Of rows with one key the last counts. Rows dealt with leave the list; written counts those
// added. A transaction is committed once it has held the table for a quarter of the database's
// wait, and the rows after go in the next: another station's save never waits longer than its
// wait. A row that fails leaves the transaction: the rows before it are
// written in one of their own. False with error (naming the database) when it fails: the rows not
// dealt with stay; error is empty when the failure is one the operator has been told of (a
// refusal of rights, a database that cannot be opened or does not answer). `beforeRow` is called
// before each row is written.
bool CatchUpValuesRows(Station& st, QList<QVariantList>& rows, int& written, QString& error,
                       const std::function<void()>& beforeRow = {});

// ---- Paging and finding ----
// Shows a row (an empty record: nothing) in the window and in the panels: the window's TxtRec
// takes its RECORDNO, every shown column goes back into the box it was written from (an empty
// column empties its box), then the side panel's main parameters go into the plan.
bool ShowValuesRecord(Station& st, const QSqlRecord& row, ValuesWindow& window);
// The Entry Window's own display of the row numbered n: TxtRec takes its RECORDNO, every column
// of the table goes back into its box (an empty one empties the box), SHAPE_ID (a shape code)
// into the current plan's shape; the cycle file is not shown. False when there is no such row or
// the database cannot be read (with a message): nothing changes then.
bool ShowEntryRecord(Station& st, int64_t n, ValuesWindow& window);
// The row numbered n as column names and texts, in table order (an empty list when there is no
// such row); nothing, with a message naming the database, when it cannot be read.
std::optional<QList<std::pair<QString, QString>>> ReadValuesRowTexts(Station& st, int64_t n);
// Shows the row numbered n (a gap shows nothing); TxtRcRec then takes the window's TxtRec.
void GotoValuesRecord(Station& st, int64_t n, ValuesWindow& window);
// Show the rows numbered by the window's TotalRecMin and TotalRec.
void FirstValuesRecord(Station& st, ValuesWindow& window);
void LastValuesRecord(Station& st, ValuesWindow& window);
// Step the window's TxtRec down or up by one and show that row (nothing at a gap; the step
// stays so the next one goes on from it). Nothing happens on the lowest (previous) or the
// highest (next) number.
void PreviousValuesRecord(Station& st, ValuesWindow& window);
void NextValuesRecord(Station& st, ValuesWindow& window);
// The numbers of the rows whose kapan, lot and serial equal the given texts (without regard to
// case); an empty text is no condition, and with none given the list is empty.
QStringList FindValuesRecords(Station& st, const QString& kapan, const QString& lot, const QString& serial);
// Every statement the station runs on the table (as its station.ini sets the engine), with "?"
// for each bound value (for checking the engines' query plans).
QStringList ValuesStatements(const Station& st);

// ---- Daily log ----
// Appends the side panel's weight and diameter, the run state and every register value to the
// day's log "INSP/<ddMMyyyy>.txt" (made with the register's key line when new). A log that
// cannot be written is reported once a run and never stops the caller. START names the state it
// enters ("RUNNING") before the run state holds it.
void AppendDailyLog(Station& st);
void AppendDailyLog(Station& st, const QString& runState);
