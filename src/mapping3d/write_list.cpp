/*
 * Turns comma-separated text into fields and back. The splitter cuts the bytes into one flat list
 * in which each field carries its line number. The reader walks that list with a single index, and
 * its typed getters go through Next, so a field is used up even when its value is then refused.
 * The two writers produce text that the splitter can take apart again.
 */
#include "mapping3d/write_list.h"

#include "base/numeric.h"
#include "base/text_files.h"

#include <cctype>
#include <algorithm>
#include <cmath>

std::vector<WriteListField> ReadWriteListFields(const QByteArray& bytes) {
    std::vector<WriteListField> fields;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    int line = 1;
    while (i < n) {
        // One line: from i to its CR LF or LF.
        qsizetype end = bytes.indexOf('\n', i);
        // The last line may lack its LF; it then runs to the end of the data. A final LF opens no
        // further line, because i then equals n.
        if (end < 0) end = n;
        qsizetype stop = end;
        if (stop > i && bytes[stop - 1] == '\r') --stop;
        const size_t firstOfLine = fields.size();
        qsizetype p = i;
        if (stop == i) {
            // An empty line reads as one empty field.
            WriteListField f;
            f.Line = line;
            fields.push_back(f);
        } else {
            while (true) {
                while (p < stop && (bytes[p] == ' ' || bytes[p] == '\t')) ++p;
                WriteListField f;
                f.Line = line;
                if (p < stop && bytes[p] == '"') {
                    const qsizetype close = bytes.indexOf('"', p + 1);
                    // The search for the closing quote covers all the remaining bytes, so a hit
                    // beyond this line is dropped and an unclosed text ends with its line. Doubled
                    // quotes are no escape: "a""b" reads as a.
                    const qsizetype q = (close < 0 || close > stop) ? stop : close;
                    f.Text = bytes.mid(p + 1, q - p - 1);
                    f.Quoted = true;
                    p = q < stop ? q + 1 : stop;
                    // Anything between the closing quote and the comma is not part of the field.
                    while (p < stop && bytes[p] != ',') ++p;
                } else {
                    const qsizetype start = p;
                    while (p < stop && bytes[p] != ',') ++p;
                    f.Text = bytes.mid(start, p - start).trimmed();
                }
                fields.push_back(f);
                if (p >= stop) break;
                ++p;  // the comma; a comma at the line end leaves one more, empty field
            }
        }
        if (fields.size() > firstOfLine) fields.back().LastOnLine = true;
        i = end + 1;
        ++line;
    }
    return fields;
}

// Quoted is not looked at, so a quoted 12 also counts as a number. On false, value keeps what it
// held.
bool WriteListNumber(const WriteListField& f, double& value) {
    const QByteArray& t = f.Text;
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    // Only digits, one sign, a point and an exponent: no "inf", "nan" or hexadecimal forms.
    qsizetype k = 0;
    if (t[k] == '+' || t[k] == '-') ++k;
    bool digits = false;
    while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k, digits = true;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k, digits = true;
    }
    if (!digits) return false;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        ++k;
        if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
        bool expDigits = false;
        while (k < t.size() && std::isdigit(static_cast<unsigned char>(t[k]))) ++k, expDigits = true;
        if (!expDigits) return false;
    }
    if (k != t.size()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // The form check lets 1e999 through; it is refused here because no finite double holds it.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

QByteArray WriteListNumberText(double v, int significant) {
    if (!std::isfinite(v) || v == 0) return "0";
    QByteArray s = QByteArray::number(v, 'g', significant);
    if (s.contains('e')) {
        // The decimal exponent sets how many decimals keep the significant digits: 0.00001234 with
        // 3 digits has exponent -5, so 3 - 1 + 5 = 7 decimals give 0.0000123.
        const int exp = static_cast<int>(std::floor(std::log10(std::abs(v))));
        s = QByteArray::number(v, 'f', std::max(0, significant - 1 - exp));
        // Zeros are cut only behind a point; 1000000 must keep its own.
        if (s.contains('.')) {
            while (s.endsWith('0')) s.chop(1);
            if (s.endsWith('.')) s.chop(1);
        }
    }
    return s;
}

// The splitter knows no escapes: a quote inside would end the field early and a line break would
// cut the line. Commas may stay, since the quotes shield them.
QByteArray WriteListText(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c == u'"' || c == u'\r' || c == u'\n') c = u' ';
    return '"' + textfile::EncodeCp1252(t) + '"';
}

// The result refers into the caller's vector, which must outlive the reader. The record name
// serves only the error message.
const WriteListField& WriteListReader::Next(const char* record) {
    if (AtEnd()) throw WriteListError{QStringLiteral("the file ends inside record \"%1\"").arg(record)};
    return f_[i_++];
}

double WriteListReader::Number(const char* record) {
    const WriteListField& f = Next(record);
    double v = 0;
    if (!WriteListNumber(f, v))
        throw WriteListError{QStringLiteral("line %1: \"%2\" is not a number")
                                 .arg(f.Line)
                                 .arg(textfile::DecodeCp1252(f.Text))};
    return v;
}

int16_t WriteListReader::Int16(const char* record) {
    const double v = Number(record);
    bool ok = false;
    const int16_t r = num::ToInt16(v, &ok);
    // Number has already moved past the field, so LineOfLast gives the line of the refused value.
    if (!ok) throw WriteListError{QStringLiteral("line %1: %2 is out of range").arg(LineOfLast()).arg(v)};
    return r;
}

float WriteListReader::Single(const char* record) {
    const double v = Number(record);
    // Checked before the cast, since converting a double beyond float's range is undefined. NaN
    // cannot arrive here, as Number lets only finite values through.
    if (std::abs(v) > 3.4028234663852886e38)
        throw WriteListError{QStringLiteral("line %1: %2 is out of range").arg(LineOfLast()).arg(v)};
    return static_cast<float>(v);
}

// Takes quoted and bare fields alike; an empty one is no error.
QString WriteListReader::Text(const char* record) { return textfile::DecodeCp1252(Next(record).Text); }
