#pragma once
// Services of result records and the database.
#include <functional>

#include "core/station.h"

// ---- Result record ----
// Grades plan 0 and fills ResultWriteBuffer from plan 0 and the values kept once, from a cleared
// record, with the time of now; then rewrites "out.txt". The current plan stays current.
// A save packs the stone twice: before its write (the record alone; "out.txt" is left) and after it
// (the time of the first pack kept, so the record, its row, "out.txt" and the hand-off carry one
// moment).
enum class PackStep { Whole, RecordBeforeSave, AfterSave };
void PackResultRecord(Station& st, PackStep step = PackStep::Whole);
// The same for plan `plan` (0 to 3), graded as that plan, with the plan's number in field 4 so
// that reading the record back fills that plan; "out.txt" stays the stone's (plan 0).
void PackPlanRecord(Station& st, int plan, PackStep step = PackStep::Whole);
// Reads ResultReadBuffer back into the working state, resets plan 0's pose and the view and
// reloads the shape's class tables. False (and nothing changed) when the buffer holds no record.
bool UnpackResultRecord(Station& st);
// Puts the bytes of a stored record into ResultReadBuffer and unpacks it; false when they are not
// one whole record.
bool UnpackResultBytes(Station& st, const QByteArray& bytes);
// "out.txt" in the program folder: 323 "name#value" lines of the current stone (plan 0).
void WriteResultTextFile(Station& st);

// ---- Data file ----
// The data file's path ("<name>.dpf" in the program folder, or in the shared folder "co"), empty
// when the file definition's name is not one plain file name.
QString ResultDataFilePath(const Station& st);
// Makes the database twin from "DBF.MDB" when missing and counts the whole records of the data
// file (a partial tail is reported). Nothing of the file is read here; the duplicate check's
// look-up of a file not looked up yet is built on a thread of its own, for the next save.
void OpenResultDataFile(Station& st);
// Saves the current stone into the data file after the questions the settings call for, then
// hands it off through "orvik.tmp". The first write of a run into a data file brings its backup
// copy up to date first, under the file's lock: the copy is the file as that save found it (only
// the records appended since are added where the copy's records are the file's first records byte
// for byte, a whole copy otherwise); where the file no longer holds what the copy held, the old
// copy is kept under a dated name and the operator told. The twin is copied too (its old copy kept
// the same way where the twin lost rows). The copies are this data file's own in a backup folder
// that other stations name too: a ".owner" file beside them names the data file by the computer's
// machine id, the file's device and inode, and its path, and is held locked while the copies are
// written. "Already Exists!! Do you want to replace ?" is asked before
// the data file's lock is taken, never while it is held. A kapan, lot or serial (or the data file
// name) holding a character Windows-1252 has no code for is refused first, naming it: nothing is
// written into the data file, the database or the notes, and the boxes stay as typed.
void SaveResultRecord(Station& st);
// The packed stone (ResultWriteBuffer, with the serial box as it stands) written into the data
// file by the save's own step: the run's backup, the count, the duplicate check by key (`replace`
// asks whether the record of the same stone is written over) and the write, under one lock of the
// file waited for at most LockWaitMs. No database row is noted. `number` is the record written,
// 0 when the operator declined; false with why when nothing was written (as SaveResultRecord, also
// for a kapan, lot, serial or data file name the record cannot store).
bool WriteStoneIntoDataFile(Station& st, const std::function<bool()>& replace, int64_t& number, QString& why);
// Record navigation: the record whose number stands in TxtRec1, one back, one on, and the search
// by kapan, lot and serial. Each loads the record into the working state. A read waits for a
// record another station is writing at most LockWaitMs, then says so and loads nothing.
void GotoResultRecord(Station& st);
void PreviousResultRecord(Station& st);
void NextResultRecord(Station& st);
// The Entry Window's load: Previous, then Next on from the number Previous led to.
void StepBackAndOnResultRecord(Station& st);
void FindResultRecord(Station& st);
// The main window's "&Data" operations: save, load by search (then the shape is applied), next,
// go to the number in TxtRec1.
void SaveRecordFromMenu(Station& st);
void LoadRecordFromMenu(Station& st);
void NextRecordFromMenu(Station& st);
void GotoRecordFromMenu(Station& st);
// Writes the results-database row of the stone just saved (ResultWriteBuffer) and drops the
// row's note (`note`, made before the record was written); then the rows of earlier saves that
// did not reach the database.
void WriteResultDatabaseRow(Station& st, const QByteArray& note);
// Start-up: writes the rows of saved stones that did not reach the results database, and says
// how many; the noted rows of stones whose record never reached the data file are dropped.
void CatchUpSavedStoneRows(Station& st);
// The store rule of the identity keys: the upper case a record stores (UpperCaseAsStored,
// records/stone_key.h), leading blanks removed, first 7 characters, blank-padded to 8.
QString RecordKey(const QString& text);

// "&Entry Report": the records browser Auto_Form6 moved to (left, top) in twips and brought to
// the front.
// The first showing loads it: the tree of "Reports", the last row and its report page.
void ShowRecordsBrowserAt(Station& st, int leftTwips, int topTwips);
// Unloads the records browser when it is loaded (START does before a run).
void CloseRecordsBrowser(Station& st);

// ---- Hand-off file "orvik.tmp" ----
// Packs the stone, rewrites "orvik.tmp" and starts "ORACLE.BAT" (only when the file was written).
void HandOffResultRecord(Station& st);
// Reads "orvik.tmp" back at start-up and refreshes; an empty or short file restores nothing, and
// one another program holds locked past LockWaitMs is said so.
void RestoreLastResult(Station& st);
// Replaces "orvik.tmp" with ResultWriteBuffer; a failure is reported once. True when written.
bool WriteHandOffFile(Station& st);
// Starts "ORACLE.BAT" of the program folder; a missing one is reported once.
void StartHandOffBatch(Station& st);

// ---- A plan record pasted or scanned ----
// One plan record: the stone's clarity and the five values the plan takes.
struct PastedPlanRecord {
    QString Entry;             // field 1
    double DiameterMm = 0;     // field 8
    double CrownHeight = 0;    // field 10
    double CrownAngle = 0;     // field 11
    double PavilionAngle = 0;  // field 14
    double Girdle = 0;         // field 16
};
// Reads a record as the side panel's paste box and the Entry Window's scan box take it: after
// the last "]", fields ended by ";" (a trailing text without ";" is no field), up to the first
// empty field. False, with the reason in problem, when field 1 is missing or one of the fields
// 8, 10, 11, 14, 16 is missing or not a number.
bool ParsePlanRecord(const QString& text, PastedPlanRecord& record, QString* problem = nullptr);
// Takes a record: field 1 into the Entry Window's clarity box, the five values into the current
// plan, then the change check refreshes the plan. A bad record is reported under `title` and
// changes nothing. True when the record was taken.
bool TakePlanRecord(Station& st, const QString& text, const QString& title);

// ---- Entry Window ----
class Auto_Form7;
// The Entry Window, made and loaded (hidden) on first use.
Auto_Form7& GetAuto_Form7(Station& st);
// Shows the Entry Window Auto_Form7; with focusLastEntry the focus goes into its entry
// LastEntryIndex.
void ShowEntryWindow(Station& st, bool focusLastEntry);
// Hides the Entry Window when it is shown, shows it otherwise.
void ToggleEntryWindow(Station& st);
// The Entry Window's buttons that the side panel forwards: "&SAVE", "&Go", and row B's "<" and
// ">".
enum class EntryButton { Save, Go, Previous, Next };
void ClickEntryButton(Station& st, EntryButton button);
// The side panel's row-number box changed: the Entry Window's box takes the same text.
void MirrorEntryRecordNumber(Station& st, const QString& text);
// True when both the kapan box and the lot box of the Entry Window are filled in.
bool StoneIdentityEntered(const Station& st);
