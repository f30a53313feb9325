#include "records/row_notes.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QMetaType>
#include <QtEndian>

#include "base/result_record.h"

namespace {

// A note of a stone's row begins with one of these (the note as written now, by a station of a name
// or of a place, or as earlier stations wrote it, without the station and the key); an oldest
// note is its row alone.
const QByteArray NoteMark = "N ";
const QByteArray PlaceNoteMark = "P ";
const QByteArray StoneMark = "S ";
// The key fields of a record: kapan, lot and serial, its first bytes.
constexpr qsizetype KeyFieldBytes = 3 * resultrec::FieldWidth;
constexpr qsizetype HashBytes = 32;  // SHA-256
constexpr QDataStream::Version StreamVersion = QDataStream::Qt_6_4;

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Walks a note's data stream as Qt writes it (big-endian), checking every length against the
// bytes left, before Qt's own reader makes any string or list of it.
class Walk {
public:
    explicit Walk(const QByteArray& bytes) : bytes_(bytes) {}

    bool AtEnd() const { return at_ == bytes_.size(); }
    bool Skip(qint64 n) {
        if (n < 0 || n > bytes_.size() - at_) return false;
        at_ += n;
        return true;
    }
    bool Word(quint32& v) {
        if (bytes_.size() - at_ < 4) return false;
        v = qFromBigEndian<quint32>(bytes_.constData() + at_);
        at_ += 4;
        return true;
    }
    bool Byte(quint8& v) {
        if (at_ >= bytes_.size()) return false;
        v = static_cast<quint8>(bytes_[at_++]);
        return true;
    }
    // A QString (UTF-16, an even count of bytes) or a QByteArray: its length, then its bytes; a
    // null one has none.
    bool Sized(bool utf16) {
        quint32 n = 0;
        if (!Word(n)) return false;
        if (n == 0xFFFFFFFFu) return true;
        if (utf16 && n % 2 != 0) return false;
        return Skip(n);
    }
    // A QVariant: its type, its null flag, its value. Only the plain types a row is made of.
    bool Variant() {
        quint32 type = 0;
        quint8 isNull = 0;
        if (!Word(type) || !Byte(isNull) || isNull > 1) return false;
        switch (type) {
        case QMetaType::UnknownType: return true;  // no value
        case QMetaType::Bool: return Skip(1);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::QTime: return Skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QDate: return Skip(8);
        case QMetaType::QString: return Sized(true);
        case QMetaType::QByteArray: return Sized(false);
        default: return false;
        }
    }
    bool Row(qsizetype columns) {
        quint32 n = 0;
        if (!Word(n) || static_cast<qint64>(n) != columns) return false;
        for (quint32 i = 0; i < n; ++i)
            if (!Variant()) return false;
        return true;
    }

private:
    const QByteArray& bytes_;
    qsizetype at_ = 0;
};

}  // namespace

namespace {

// A note's line from its parts: the record as its SHA-256 and its key fields.
QByteArray NoteLine(const QString& dataFile, qint64 number, const QByteArray& hash,
                    const QByteArray& keyFields, const QVariantList& row, const QString& station,
                    const QString& place) {
    const bool ofPlace = station.isEmpty() && !place.isEmpty();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion);
    out << (ofPlace ? place : station) << dataFile << number << hash << keyFields << row;
    return (ofPlace ? PlaceNoteMark : NoteMark) + bytes.toBase64() + ' ' + Sha256(bytes).toHex() + '\n';
}

}  // namespace

QByteArray records::RowNoteLine(const QString& dataFile, qint64 number, const QByteArray& record,
                                const QVariantList& row, const QString& station, const QString& place) {
    return NoteLine(dataFile, number, Sha256(record), record.left(KeyFieldBytes), row, station, place);
}

QByteArray records::RowNoteLine(const RowNote& note, const QString& station, const QString& place) {
    return NoteLine(note.DataFile, note.Number, note.Hash, note.KeyFields, note.Row, station, place);
}

std::optional<records::RowNote> records::ReadRowNote(const QByteArray& line, qsizetype columns) {
    RowNote n;
    n.Line = line;
    QByteArray text = line.trimmed();
    const bool ofPlace = text.startsWith(PlaceNoteMark);
    const bool current = ofPlace || text.startsWith(NoteMark);
    n.OfRecord = current || text.startsWith(StoneMark);
    if (n.OfRecord) text.remove(0, StoneMark.size());
    // The sum, where the line has one.
    const qsizetype blank = text.indexOf(' ');
    const QByteArray sum = blank < 0 ? QByteArray() : text.mid(blank + 1);
    if (blank >= 0) text.truncate(blank);
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& bytes = *decoded;
    if (blank >= 0 && sum != Sha256(bytes).toHex()) return std::nullopt;

    Walk walk(bytes);
    if (current && !walk.Sized(true)) return std::nullopt;
    if (n.OfRecord && !(walk.Sized(true) && walk.Skip(8) && walk.Sized(false))) return std::nullopt;
    if (current && !walk.Sized(false)) return std::nullopt;
    if (!walk.Row(columns) || !walk.AtEnd()) return std::nullopt;

    QDataStream in(bytes);
    in.setVersion(StreamVersion);
    if (current) in >> (ofPlace ? n.Place : n.Station);
    if (n.OfRecord) in >> n.DataFile >> n.Number >> n.Hash;
    if (current) in >> n.KeyFields;
    in >> n.Row;
    if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
    if (n.OfRecord && (n.DataFile.isEmpty() || n.Number < 1 || n.Hash.size() != HashBytes))
        return std::nullopt;
    if (current && n.KeyFields.size() != KeyFieldBytes) return std::nullopt;
    if (ofPlace && n.Place.isEmpty()) return std::nullopt;
    return n;
}
