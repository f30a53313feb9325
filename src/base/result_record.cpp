/*
 * Keeps one record as raw bytes and reads or replaces its fields by index, field i starting at
 * byte i * 8. Text is encoded to Windows-1252 on the way in and decoded on the way out. Field
 * readings go through FieldOf, so an index outside the record gives an empty text and the number
 * 0.
 */
#include "base/result_record.h"

#include "base/numeric.h"
#include "base/text_files.h"

using namespace resultrec;

namespace {

bool InRecord(int i) { return i >= 0 && i < FieldCount; }

bool IsFixedField(int i) {
    return i == 100 || i == 250 || (i >= FirstReservedField && i <= LastReservedField);
}

}  // namespace

ResultRecord::ResultRecord() { Clear(); }

void ResultRecord::Clear() {
    bytes_ = QByteArray(RecordLength, ' ');
    for (int i = FirstReservedField * FieldWidth; i < (LastReservedField + 1) * FieldWidth; ++i)
        bytes_[i] = '\0';
    for (int f : {100, 250}) {
        // Field 100 starts at byte 800, so its CR and LF land on 806 and 807.
        bytes_[f * FieldWidth + 6] = '\r';
        bytes_[f * FieldWidth + 7] = '\n';
    }
}

bool ResultRecord::SetBytes(const QByteArray& bytes) {
    if (bytes.size() != RecordLength) return false;
    bytes_ = bytes;
    return true;
}

QString ResultRecord::FieldOf(const QByteArray& record, int i) {
    if (!InRecord(i) || record.size() < (i + 1) * FieldWidth) return QString();
    return textfile::DecodeCp1252(record.mid(i * FieldWidth, FieldWidth));
}

double ResultRecord::NumberOf(const QByteArray& record, int i) { return num::ReadNumber(FieldOf(record, i)); }

QString ResultRecord::Field(int i) const { return FieldOf(bytes_, i); }

void ResultRecord::SetWhole(int i, QStringView text) {
    // The fixed fields keep their bytes whatever is stored.
    if (!InRecord(i) || IsFixedField(i)) return;
    // A surrogate pair is two units in the cut but encodes to a single "?", so even a full text
    // can come out below 8 bytes and need blanks.
    QByteArray b = textfile::EncodeCp1252(text.left(FieldWidth).toString());
    b = b.left(FieldWidth);
    while (b.size() < FieldWidth) b.append(' ');
    bytes_.replace(i * FieldWidth, FieldWidth, b);
}

void ResultRecord::SetCut7(int i, QStringView text) { SetWhole(i, text.left(FieldWidth - 1)); }

double ResultRecord::Number(int i) const { return num::ReadNumber(Field(i)); }

bool ResultRecord::IsNumber(int i, double* value) const {
    const QString t = Field(i).trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const double v = num::ReadNumber(t, &ok);
    if (!ok) return false;
    // The lenient reader stops at the first character that cannot continue a number: the
    // whole text is a number only when the number it read spells out the text.
    bool whole = false;
    t.toDouble(&whole);
    if (!whole) return false;
    if (value) *value = v;
    return true;
}
