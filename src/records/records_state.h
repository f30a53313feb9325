#pragma once
// Result records and data files.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>
#include <array>
#include <cstdint>
#include <memory>

#include "base/result_record.h"

// The identity values of the current stone.
struct StoneParticulars {
    QString Kapan = QString(8, ' ');  // 8 characters
    QString Lot;
    QString Serial;  // as text; a record read back gives the nearest whole number
    QString Clarity;
    QString Colour;              // set only by reading a record back
    QString SheetNumber;         // the same
    double ExpectedPercent = 0;  // the same
    QString DateText;
    QString TimeText;  // "hhmmss" and four blanks
};

// The Entry Window's boxes as state: the window shows and edits them, the save, the packer, the
// result text file, the navigation and the file definition read and write them.
struct EntryWindowBoxes {
    // 0 company, 1 machine, 2 operator, 3 file, 4 kapan, 5 lot, 6 serial, 7 user weight,
    // 8 expected weight, 9 weight per cent, 10 colour, 11 clarity, 12 fluorescence,
    // 13 girdle description, 14 culet description.
    std::array<QString, 15> TxtEntries;
    QString TxtRec;        // results-database row number
    QString TxtRec1;       // data-file record number
    // The data-file count label TotalRec1 shows RecordsState::DataFileRecordCount, which every open,
    // save and navigation keeps.
    QString TotalRecMin1;  // data-file first record label
    QString TotalRec;      // highest RECORDNO label
    QString TotalRecMin;   // lowest RECORDNO label
    // The RECORDNO of the row the Entry Window shows; 0 until its load sets it.
    int64_t No = 0;
    // The entry box that takes the focus after a save (a double-click on a box chooses it).
    int16_t LastEntryIndex = 0;
};

// A node of the records browser's report tree.
struct ReportNode {
    enum class Kind { Root, Folder, Report };
    Kind NodeKind = Kind::Root;
    QString Key;     // root and folders: the path in upper case; reports: the file's path
    QString Text;    // the folder's name, the report file's name without its extension
    QString Parent;  // the parent node's key; empty for the root
};

// The records browser Auto_Form6 as state: its boxes, its tree and list, and the page on show.
struct RecordsBrowserState {
    std::array<QString, 15> TxtEntries;
    QString TxtRec;       // row number box
    QString TotalRec;     // highest RECORDNO
    QString TotalRecMin;  // lowest RECORDNO
    // The tree as the load found it: the root first, every node after its parent.
    std::vector<ReportNode> Tree;
    QString Node;            // key of the node last chosen; empty for none
    bool ListShown = false;  // the list of found rows is in front (otherwise the viewer)
    QStringList Found;       // the numbers the last FIND listed
    // The page on show: the report file, its name, the row and that row's columns (name, text).
    QString ReportFile;
    QString ReportName;
    int64_t ReportRow = 0;
    QList<std::pair<QString, QString>> ReportColumns;
};

class ValuesDatabaseLink;
namespace records {
class DataFileKeys;
class DataFileKeysBuild;
}

struct RecordsState {
    int RecordLength = 2008;
    int64_t CurrentRecordNumber = 0;

    // The record every pack fills and every writer puts to disk, and the record every reader
    // fills before it is unpacked.
    ResultRecord ResultWriteBuffer;
    ResultRecord ResultReadBuffer;
    StoneParticulars Particulars;
    EntryWindowBoxes Entry;
    // The table line of plan 0 (picture row) as the last record read back computed it.
    double TableLineRow = 0;
    // "out.txt" could not be written: reported once.
    bool ResultTextErrorReported = false;
    // "orvik.tmp" could not be written, "ORACLE.BAT" is missing: each reported once.
    bool HandOffErrorReported = false;
    bool HandOffBatchMissingReported = false;

    // ---- Data file ----
    QString DataFilePath;             // path of the data file last opened
    int64_t DataFileRecordCount = 0;  // whole records in it
    // Set when a save starts; cleared when the operator declines "Save ?" or the settings say
    // not to save.
    bool SaveAcceptedFlag = false;
    // The backup copy failed, the data file ends in a partial record: each reported once.
    bool BackupErrorReported = false;
    bool PartialTailReported = false;
    // How long a save, a read of the data file or of the hand-off file, and the backup's copy wait
    // for another station's lock.
    int LockWaitMs = 5000;
    // A backup of the data file taking longer than this shows the busy pointer and a status line.
    int BackupBusyAfterMs = 500;
    // The stones of the data file last saved into by kapan, lot and serial, kept between saves.
    std::shared_ptr<records::DataFileKeys> DataFileKeys;
    // The look-up being built off the event loop since the data file was opened; the save takes
    // it over.
    std::shared_ptr<records::DataFileKeysBuild> DataFileKeysBuild;
    // The data files backed up in this run (each once, before this station first writes to it).
    QStringList BackedUpDataFiles;
    // The data files found or written in this run: one missing later is not made anew unasked.
    QStringList SeenDataFiles;

    // ---- Results database ----
    // Settling the noted rows that lasts longer than this shows the busy pointer and a status line.
    int SettleBusyAfterMs = 1000;
    // Notes of rows ("pending_rows.txt") that could not be read nor set aside: reported once.
    bool RowNotesKeptReported = false;
    // Notes whose data file cannot be read now, so that their rows wait: reported once.
    bool RowNotesWaitingReported = false;
    // Notes of rows of other stations, which this one leaves to them: reported once.
    bool RowNotesOfOthersReported = false;
    // Notes made before a station had a name, at places that may have been this station's own (a
    // folder gone or moved from, one on another computer), and what the operator answered to
    // "Write them as this station's rows?" in this run, by the place (asked once a run).
    QHash<QString, bool> RowNotePlacesAnswered;
    // The file beside the notes that takes this run's notes while "pending_rows.txt" cannot, and
    // whether the operator was told of it.
    QString RowNotesKeptFile;
    bool RowNotesKeptFileTold = false;
    // False once a look (start-up, or the first save of a run) found no such file and none was
    // made since: a save then does not look through the program folder for them.
    bool RowNotesKeptBeside = true;
    // The file beside the notes that took the last save's note (empty: "pending_rows.txt" took it,
    // or no file did, and the save's note is empty), and why "pending_rows.txt" (and the file
    // beside it) did not.
    QString RowNoteKeptIn;
    QString RowNoteNotNoted;
    RecordsBrowserState Browser;
    // The station's one connection, made on first use.
    std::shared_ptr<ValuesDatabaseLink> ValuesLink;
};
