#pragma once
// The record editor: one fixed-length record of a settings file, held as the boxes show it.
// Loading reads record 1; building the record takes each box's text, except that a slot whose
// box was not edited keeps the bytes the file held, so opening and closing an editor never
// changes a file. Everything here works without a window; the editor windows use it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Station;

enum class RecordKind { Int16, Double, Text8 };

// How a stored value shows in its box.
enum class DisplayRule {
    NumberText,     // the number's text
    AboveMinus99,   // above -99 its text, otherwise empty
    AboveMinus100,  // above -100 its text, otherwise empty
    PositiveOrTwo,  // above 0 its text, otherwise "2"
    Text8,          // the 8 characters as they stand
};

struct RecordSpec {
    QString Caption;
    RecordKind Kind = RecordKind::Int16;
    int FileRecordLength = 200;  // place of one record in the file
    int DataLength = 200;        // bytes of one record
    int CountDivisor = 200;      // file length / divisor = record count
    int Boxes = 0;               // boxes 0..Boxes-1 edit slots 0..Boxes-1
    DisplayRule Rule = DisplayRule::NumberText;
};

namespace recspec {
RecordSpec Settings();      // "CLRS"
RecordSpec Calibration1();  // "PLN"
RecordSpec Calibration2();  // "PLN2"
RecordSpec CutClass();
RecordSpec Symmetry();
RecordSpec Standards();
RecordSpec AutoPlan();
RecordSpec FileDefinition();  // "comp.cfg"
}  // namespace recspec

// Outcome of reading a record file.
enum class RecordLoad {
    Loaded,      // record 1 read
    Created,     // the file was missing or empty and got one new record
    Empty,       // the file is empty (nothing read, nothing written: the defaults stay)
    Missing,     // no such file (and none was created)
    Short,       // the file is shorter than one record
    Unreadable,  // it could not be opened or read
};

// A box text read as a whole number: blanks around it allowed, "." the only decimal separator.
// Empty text counts as a number of 0.
bool IsNumberText(const QString& text);
// The value of a box text: the number, or 0 for any other text.
double BoxNumber(const QString& text);

class EditorRecord {
public:
    explicit EditorRecord(RecordSpec spec);

    const RecordSpec& Spec() const { return spec_; }

    // Name as the program names the file ("CLRS", "\co\clas_m") and its path.
    QString FileName;
    QString Path;
    bool FileOpen = false;  // a file stands behind the record (reads and writes go to it)
    int64_t Count = 0;
    int64_t Current = 1;

    // Reads record 1 of the file. ReadOnly never writes. Interactive asks before a missing or
    // empty file gets one record of zeros (blanks for text records); a file shorter than one
    // record is first kept as "<name>.bak".
    enum class Mode { ReadOnly, Interactive };
    RecordLoad Load(Station& st, const QString& fileName, Mode mode, QString* problem = nullptr);
    // Sets the record as if read from a file (tests, defaults).
    void SetStored(const QByteArray& bytes);
    const QByteArray& Stored() const { return stored_; }
    // False when the last load could read or make no record: nothing of it may be applied.
    bool HasRecord() const { return hasRecord_; }

    // Box texts; shown by the display rule after a load.
    const QString& Text(int box) const { return texts_[box]; }
    // A change the user made: the slot now comes from the text.
    void EditText(int box, const QString& text);
    // A change made by the program (display, derived values): does not count as an edit.
    void ShowText(int box, const QString& text) { texts_[box] = text; }
    bool Edited(int box) const { return edited_[box]; }
    bool AnyEdited() const;
    void MarkEdited(int box) { edited_[box] = true; }
    // Puts a value straight into the stored record (slots that have no box).
    void SetStoredSlot(int slot, double value) { PutSlot(stored_, slot, value); }

    // Stored slot values (numeric records) and text fields (text records).
    double StoredNumber(int slot) const;
    QString StoredText(int field) const;
    // The value in effect: an edited box gives its text's value, an untouched one the stored
    // value as its box shows it (so a rule that shows "2" for 0 gives 2).
    double Value(int slot) const;
    QString TextValue(int field) const;
    // The bytes to write: stored bytes with the edited slots replaced.
    QByteArray FileBytes() const;
    // Every slot as FileBytes() holds it.
    std::array<double, 100> FileNumbers() const;

    // Writes FileBytes() as the current record (under its record lock). False with the reason.
    bool Write(Station& st, QString* problem = nullptr);

    // An edited box whose number does not fit a 16-bit slot, or -1.
    int FirstOutOfRange() const;

    QString DisplayTextOf(double value) const;

private:
    void ShowStored();
    double SlotFromBytes(const QByteArray& b, int slot) const;
    void PutSlot(QByteArray& b, int slot, double value) const;

    RecordSpec spec_;
    QByteArray stored_;
    bool hasRecord_ = true;  // false when no record could be read or made (boxes stay empty)
    QStringList texts_;
    std::vector<bool> edited_;
};

// The message of a number outside the 16-bit range ("" when it fits).
QString Int16RangeMessage(double value);
