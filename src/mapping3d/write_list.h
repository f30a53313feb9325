#pragma once
// The comma-separated text records of the shape and rough files: a field is a text in double
// quotes or a plain number, fields end at a comma or at the end of a line (CR LF or LF), and a
// comma at the end of a line leaves an empty last field.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct WriteListField {
    QByteArray Text;  // without quotes; numbers trimmed
    bool Quoted = false;
    int Line = 0;  // 1-based line of the file
    bool LastOnLine = false;
};

// Splits a whole file into its fields; an empty line holds one empty field.
std::vector<WriteListField> ReadWriteListFields(const QByteArray& bytes);

// A number field: plain decimal or exponent form; an empty field reads 0. False when the field
// holds anything else.
bool WriteListNumber(const WriteListField& f, double& value);

// A number in plain decimal text with up to `significant` digits, never in exponent form.
QByteArray WriteListNumberText(double v, int significant);
// A text field in double quotes; a double quote, CR or LF in it becomes a blank.
QByteArray WriteListText(const QString& text);

// A fault found while reading a file's records.
struct WriteListError {
    QString What;
};

// Reads a file's fields one after another as its records ask for them; every fault throws a
// WriteListError that says where it lies.
class WriteListReader {
public:
    explicit WriteListReader(const std::vector<WriteListField>& fields) : f_(fields) {}
    bool AtEnd() const { return i_ >= f_.size(); }
    const WriteListField& Peek() const { return f_[i_]; }
    const WriteListField& Next(const char* record);
    double Number(const char* record);
    int16_t Int16(const char* record);
    float Single(const char* record);
    QString Text(const char* record);
    int LineOfLast() const { return i_ > 0 ? f_[i_ - 1].Line : 0; }

private:
    const std::vector<WriteListField>& f_;
    size_t i_ = 0;
};
