/*
 * Keeps one fixed-length settings record as raw bytes beside the texts of its edit boxes. Loading
 * fills the bytes from record 1 and derives the texts from them; typing changes only a text and
 * marks its box as edited. Readers and the writer take edited boxes from their texts and the rest
 * from the bytes, so slots nobody touched go back to the file unchanged. A load has to succeed
 * before a write, which depends on the path, open flag and record number that loading sets.
 */
#include "definitions/record_editor.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <cstring>

#include "core/core_services.h"

namespace recspec {
namespace {
// Two bytes a number: 200 bytes give 100 slots. Slots past the box count have no box, yet they are
// read and written back with the record.
RecordSpec Numbers16(const QString& caption, int boxes) {
    return {caption, RecordKind::Int16, 200, 200, 200, boxes, DisplayRule::NumberText};
}
// Eight bytes a number, so 800 bytes give 100 slots here too.
RecordSpec Doubles(const QString& caption, int boxes, DisplayRule rule) {
    return {caption, RecordKind::Double, 800, 800, 800, boxes, rule};
}
}  // namespace
RecordSpec Settings() { return Numbers16("Settings", 93); }
RecordSpec Calibration1() { return Numbers16("Calibration-1", 50); }
RecordSpec Calibration2() { return Numbers16("Calibration-2", 49); }
RecordSpec CutClass() { return Doubles("Cut-Class Defination Table", 81, DisplayRule::AboveMinus99); }
RecordSpec Symmetry() { return Doubles("Maximum Minimum Settings", 99, DisplayRule::AboveMinus100); }
RecordSpec Standards() { return Doubles("Alt + Function Keys Definations", 72, DisplayRule::PositiveOrTwo); }
RecordSpec AutoPlan() { return Doubles("Auto-Plan Parameters", 74, DisplayRule::PositiveOrTwo); }
RecordSpec FileDefinition() {
    return {" File-Defination", RecordKind::Text8, 80, 40, 40, 5, DisplayRule::Text8};
}
}  // namespace recspec

// An empty text passes, as do "5.", ".5" and "1e3"; "1,5" and "5 mm" do not.
bool IsNumberText(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    return t.isEmpty() || number.match(t).hasMatch();
}

// Text that is not a number as a whole counts as 0, and so does a result that is not finite, so no
// infinity gets from a box into a record.
double BoxNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || !IsNumberText(t)) return 0;
    const double v = num::ReadNumber(t);
    return std::isfinite(v) ? v : 0;
}

// The value is tested unrounded, so 32767.4 already gives a message. Empty means in range.
QString Int16RangeMessage(double value) {
    if (value > 32767) return QStringLiteral("Enter a number less than 32,768");
    if (value < -32768) return QStringLiteral("Enter a number greater than -32,769");
    return QString();
}

EditorRecord::EditorRecord(RecordSpec spec) : spec_(std::move(spec)) {
    stored_ = QByteArray(spec_.DataLength, spec_.Kind == RecordKind::Text8 ? ' ' : '\0');
    texts_ = QStringList();
    for (int i = 0; i < spec_.Boxes; ++i) texts_ << QString();
    edited_.assign(spec_.Boxes, false);
}

// Cuts or pads the bytes to exactly DataLength, on which the unchecked slot writes rely. Pending
// edits are dropped and the texts are built anew.
void EditorRecord::SetStored(const QByteArray& bytes) {
    stored_ = bytes.left(spec_.DataLength);
    if (stored_.size() < spec_.DataLength)
        stored_ +=
            QByteArray(spec_.DataLength - stored_.size(), spec_.Kind == RecordKind::Text8 ? ' ' : '\0');
    edited_.assign(spec_.Boxes, false);
    hasRecord_ = true;
    ShowStored();
}

// A slot that does not fit in the bytes reads as 0: with 200 bytes, 16-bit slot 99 ends at byte
// 200 and is the last one. Text records have no numbers and give 0.
double EditorRecord::SlotFromBytes(const QByteArray& b, int slot) const {
    if (spec_.Kind == RecordKind::Int16) {
        if (slot < 0 || 2 * slot + 2 > b.size()) return 0;
        return qFromLittleEndian<qint16>(b.constData() + 2 * slot);
    }
    if (spec_.Kind == RecordKind::Double) {
        if (slot < 0 || 8 * slot + 8 > b.size()) return 0;
        return qFromLittleEndian<double>(b.constData() + 8 * slot);
    }
    return 0;
}

// Does not check the slot against the buffer; FileBytes passes box positions only.
void EditorRecord::PutSlot(QByteArray& b, int slot, double value) const {
    if (spec_.Kind == RecordKind::Int16) {
        bool ok = true;
        const qint16 v = num::ToInt16(value, &ok);
        if (!ok) return;  // refused while editing; the stored value stays
        qToLittleEndian<qint16>(v, b.data() + 2 * slot);
    } else if (spec_.Kind == RecordKind::Double) {
        qToLittleEndian<double>(value, b.data() + 8 * slot);
    }
}

double EditorRecord::StoredNumber(int slot) const { return SlotFromBytes(stored_, slot); }

QString EditorRecord::StoredText(int field) const {
    return textfile::DecodeCp1252(stored_.mid(8 * field, 8));
}

QString EditorRecord::DisplayTextOf(double value) const {
    if (spec_.Kind == RecordKind::Int16) return QString::number(static_cast<int>(value));
    return num::GeneralText(value);
}

void EditorRecord::ShowStored() {
    for (int n = 0; n < spec_.Boxes; ++n) {
        if (spec_.Kind == RecordKind::Text8) {
            texts_[n] = StoredText(n);
            continue;
        }
        const double v = StoredNumber(n);
        // The rule changes only what is shown. A stored 0 under PositiveOrTwo shows "2", but the
        // box is not marked as edited, so the file keeps its 0.
        switch (spec_.Rule) {
        case DisplayRule::AboveMinus99: texts_[n] = v > -99 ? DisplayTextOf(v) : QString(); break;
        case DisplayRule::AboveMinus100: texts_[n] = v > -100 ? DisplayTextOf(v) : QString(); break;
        case DisplayRule::PositiveOrTwo: texts_[n] = v > 0 ? DisplayTextOf(v) : QStringLiteral("2"); break;
        default: texts_[n] = DisplayTextOf(v); break;
        }
    }
}

// The text is taken as typed and judged only when a value is read from it. Typing the same text
// again also counts as an edit.
void EditorRecord::EditText(int box, const QString& text) {
    if (box < 0 || box >= spec_.Boxes) return;
    texts_[box] = text;
    edited_[box] = true;
}

bool EditorRecord::AnyEdited() const {
    for (bool e : edited_)
        if (e) return true;
    return false;
}

// An edited box bypasses the display rule: emptied under PositiveOrTwo it gives 0, while an
// untouched stored 0 gives 2.
double EditorRecord::Value(int slot) const {
    if (slot >= 0 && slot < spec_.Boxes && edited_[slot]) {
        const double v = BoxNumber(texts_[slot]);
        if (spec_.Kind == RecordKind::Int16) {
            bool ok = true;
            const qint16 i = num::ToInt16(v, &ok);
            // 40000 does not fit 16 bits, so the stored number stands, just as PutSlot leaves it
            // in the bytes.
            return ok ? i : StoredNumber(slot);
        }
        return v;
    }
    if (!hasRecord_) return 0;
    const double v = StoredNumber(slot);
    // Slots without a box have no display rule and give the raw number.
    if (slot < 0 || slot >= spec_.Boxes) return v;
    switch (spec_.Rule) {
    case DisplayRule::AboveMinus99: return v > -99 ? v : 0;
    case DisplayRule::AboveMinus100: return v > -100 ? v : 0;
    case DisplayRule::PositiveOrTwo: return v > 0 ? v : 2;
    default: return v;
    }
}

// An edited text is cut or padded with blanks to 8 characters: "AB" gets six blanks. With no
// record an empty box gives eight blanks.
QString EditorRecord::TextValue(int field) const {
    if (field >= 0 && field < spec_.Boxes && (edited_[field] || !hasRecord_)) {
        QString t = texts_[field].left(8);
        return t + QString(8 - t.size(), ' ');
    }
    return StoredText(field);
}

// Works on a copy; the stored bytes and the edit marks stay as they are.
QByteArray EditorRecord::FileBytes() const {
    QByteArray b = stored_;
    for (int n = 0; n < spec_.Boxes; ++n) {
        if (!edited_[n]) continue;
        if (spec_.Kind == RecordKind::Text8) {
            // Encoded before it is cut, because the field's limit is 8 bytes; field 3 fills bytes
            // 24 to 31.
            QByteArray f = textfile::EncodeCp1252(texts_[n]).left(8);
            f += QByteArray(8 - f.size(), ' ');
            std::memcpy(b.data() + 8 * n, f.constData(), 8);
        } else {
            PutSlot(b, n, BoxNumber(texts_[n]));
        }
    }
    return b;
}

// The numbers as a write would put them, without the display rules: a stored 0 stays 0 where Value
// gives 2.
std::array<double, 100> EditorRecord::FileNumbers() const {
    std::array<double, 100> out{};
    const QByteArray b = FileBytes();
    for (int i = 0; i < 100; ++i) out[i] = SlotFromBytes(b, i);
    return out;
}

// Only edited boxes can fail, since a stored number already fits 16 bits. The result is the box
// position, or -1.
int EditorRecord::FirstOutOfRange() const {
    if (spec_.Kind != RecordKind::Int16) return -1;
    for (int n = 0; n < spec_.Boxes; ++n)
        if (edited_[n] && !Int16RangeMessage(BoxNumber(texts_[n])).isEmpty()) return n;
    return -1;
}

RecordLoad EditorRecord::Load(Station& st, const QString& fileName, Mode mode, QString* problem) {
    FileName = fileName;
    Path = st.FilePath(fileName);
    // Set again only where a load succeeds, so Write refuses after a failed one.
    FileOpen = false;
    Count = 0;
    Current = 1;
    // Drops the previous file's edits and leaves a blank record, which is also what a newly
    // started file receives below.
    SetStored(QByteArray());
    const bool interactive = mode == Mode::Interactive;
    auto fail = [&](RecordLoad r, const QString& why) {
        if (problem) *problem = why;
        // No record behind the window: its boxes stay empty and count 0.
        for (auto& t : texts_) t.clear();
        hasRecord_ = false;
        return r;
    };

    QFileInfo fi(Path);
    if (!fi.exists()) {
        if (!interactive) return fail(RecordLoad::Missing, QStringLiteral("the file is missing"));
        const PromptAnswer a =
            st.Ask().Ask(QStringLiteral("The file ") + fileName + QStringLiteral(" does not exist. ") +
                             QStringLiteral("Do you want to create it?"),
                         QStringLiteral("Create File?"), PromptIcon::None, PromptButtons::OkCancel);
        if (a != PromptAnswer::Ok) return fail(RecordLoad::Missing, QStringLiteral("the file is missing"));
    }

    RecordFile rf;
    QString err;
    const auto openMode = interactive ? RecordFile::Mode::ReadWrite : RecordFile::Mode::ReadOnly;
    if (!rf.Open(Path, spec_.DataLength, openMode, &err)) return fail(RecordLoad::Unreadable, err);
    const qint64 length = QFileInfo(Path).size();
    // A settings record file holds a few records: one far larger is no settings file.
    if (length > textfile::MaxTextFileBytes)
        return fail(
            RecordLoad::Unreadable,
            QStringLiteral("the file is %1 bytes long, more than a settings file can be").arg(length));
    // Whole records only: with a divisor of 200, 450 bytes count as 2 and 199 as 0.
    Count = length / spec_.CountDivisor;

    if (Count > 0) {
        QByteArray rec;
        // Records are numbered from 1, and the first is the only one loaded, whatever the count.
        if (!rf.Read(1, rec, &err)) return fail(RecordLoad::Unreadable, err);
        SetStored(rec);
        FileOpen = true;
        return RecordLoad::Loaded;
    }

    if (length == 0) {
        // An empty file holds no record: nothing of it is applied, and a window asks before it
        // writes one.
        const QString empty = QStringLiteral("the file is empty");
        if (!interactive) return fail(RecordLoad::Empty, empty);
        const PromptAnswer a =
            st.Ask().Ask(QStringLiteral("The file ") + fileName +
                             QStringLiteral(" is empty. Do you want to start a new record in it?"),
                         QStringLiteral("Create File?"), PromptIcon::None, PromptButtons::OkCancel);
        if (a != PromptAnswer::Ok) return fail(RecordLoad::Empty, empty);
    }
    if (!interactive)
        return fail(RecordLoad::Short,
                    QStringLiteral("the file is shorter than one record (%1 bytes)").arg(length));
    // A new record of zeros (blanks) as record 1. A short file is kept aside first.
    if (length > 0) {
        const QString copy = Path + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an earlier copy has to go first. If copying fails,
        // the load ends before the short file is written to.
        QFile::remove(copy);
        if (!QFile::copy(Path, copy))
            return fail(
                RecordLoad::Unreadable,
                QStringLiteral("the file is shorter than one record and no copy of it could be kept"));
        st.Ask().Message(QStringLiteral("The file ") + fileName +
                             QStringLiteral(" was shorter than one record. It is kept as ") + fileName +
                             QStringLiteral(".bak and a new record is started."),
                         spec_.Caption, PromptIcon::Warning);
    }
    if (!rf.Write(1, stored_, &err)) return fail(RecordLoad::Unreadable, err);
    Count = 1;
    FileOpen = true;
    return RecordLoad::Created;
}

// Opens the file anew, as FileOpen only records that a load succeeded. Edits stay marked
// afterwards, so a second write gives the same bytes.
bool EditorRecord::Write(Station& st, QString* problem) {
    if (!FileOpen) {
        if (problem) *problem = QStringLiteral("no file is open");
        return false;
    }
    RecordFile rf;
    QString err;
    if (!rf.Open(Path, spec_.DataLength, RecordFile::Mode::ReadWrite, &err) ||
        !rf.Write(Current, FileBytes(), &err)) {
        if (problem) *problem = err;
        return false;
    }
    return true;
}
