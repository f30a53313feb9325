#pragma once
// The result record: 2008 bytes of 251 fields of 8 single-byte (Windows-1252) characters.
// Fields 100 and 250 hold six blanks, CR and LF; fields 223 to 249 are reserved zero bytes.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace resultrec {

constexpr int RecordLength = 2008;
constexpr int FieldCount = 251;
constexpr int FieldWidth = 8;
constexpr int FirstReservedField = 223, LastReservedField = 249;

}  // namespace resultrec

class ResultRecord {
public:
    // A cleared record: fields 0..222 blank, 223..249 zero bytes, 100 and 250 six blanks, CR, LF.
    ResultRecord();
    // Takes the bytes of a stored record; false (and the record left as it was) when they are
    // not exactly one record long.
    bool SetBytes(const QByteArray& bytes);
    const QByteArray& Bytes() const { return bytes_; }
    void Clear();

    // The 8 characters of field i as text (empty for a field outside the record).
    QString Field(int i) const;
    // Stores a text whole: its first 8 characters, blank-padded.
    void SetWhole(int i, QStringView text);
    // Stores only the first 7 characters, so the field ends in at least one blank.
    void SetCut7(int i, QStringView text);

    // Number of a field by the lenient reader (leading blanks skipped, 0 when none).
    double Number(int i) const;
    // The whole field, blanks aside, is one number.
    bool IsNumber(int i, double* value = nullptr) const;

    // The same readings on any record-sized byte array (standards records, plan files).
    static QString FieldOf(const QByteArray& record, int i);
    static double NumberOf(const QByteArray& record, int i);

private:
    QByteArray bytes_;
};
