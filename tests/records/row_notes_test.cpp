// The lines of "pending_rows.txt" as the station reads them: a note reads back as it was written,
// the lines of earlier stations still read, and a line cut short, changed or made of anything
// else is refused without taking more memory than the line's own size.
#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <gtest/gtest.h>
#include <random>

#include "records/row_notes.h"

using records::ReadRowNote;
using records::RowNoteLine;

namespace {

// A row of five values, one of each kind a row of the results database holds, all different.
QVariantList FiveValues() {
    return {QVariant::fromValue<qlonglong>(-1), QString("K7A"), QString(), 0.0625, 6};
}

// A record whose key fields (kapan, lot, serial: its first 24 bytes) differ from the rest.
const QByteArray Record = QByteArray("H2K     L1      2       ") + QByteArray(2008 - 24, 'r');

// A line as Qt writes the note's stream, in base 64, with a mark in front; without a sum.
QByteArray LineOf(const QByteArray& mark, const std::function<void(QDataStream&)>& write) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    write(out);
    return mark + bytes.toBase64() + '\n';
}

}  // namespace

TEST(RowNotes, AStoneNoteReadsBackAsItWasWritten) {
    const QByteArray line = RowNoteLine("/folder/stones.dpf", 12, Record, FiveValues(), "N1");
    const auto n = ReadRowNote(line, 5);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->OfRecord);
    EXPECT_EQ(n->Station, "N1");
    EXPECT_EQ(n->KeyFields, "H2K     L1      2       ");
    EXPECT_EQ(n->DataFile, "/folder/stones.dpf");
    EXPECT_EQ(n->Number, 12);
    EXPECT_EQ(n->Hash, QCryptographicHash::hash(Record, QCryptographicHash::Sha256));
    EXPECT_EQ(n->Row, FiveValues());
    EXPECT_EQ(n->Row[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(n->Row[3].typeId(), QMetaType::Double);
    EXPECT_EQ(n->Row[4].typeId(), QMetaType::Int);
    // An empty text and a missing one stay apart (the database is given "" or NULL as written).
    EXPECT_FALSE(n->Row[1].toString().isNull());
    EXPECT_TRUE(n->Row[2].toString().isNull());
    EXPECT_EQ(n->Line, line);

    // A station without a name yet notes its rows too.
    const auto unnamed = ReadRowNote(RowNoteLine("stones.dpf", 12, Record, FiveValues()), 5);
    ASSERT_TRUE(unnamed);
    EXPECT_TRUE(unnamed->Station.isEmpty());
    EXPECT_EQ(unnamed->KeyFields, "H2K     L1      2       ");
    EXPECT_EQ(unnamed->DataFile, "stones.dpf");
}

TEST(RowNotes, NotesOfEarlierStationsStillRead) {
    // A stone's note as stations wrote it before notes named their station: its mark, its stream
    // and its sum. It names no station and holds no key fields.
    QByteArray stream;
    {
        QDataStream out(&stream, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << QString("stones.dpf") << qint64(4) << QCryptographicHash::hash(Record, QCryptographicHash::Sha256)
            << FiveValues();
    }
    const QByteArray summed = "S " + stream.toBase64() + ' ' +
                              QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex() + '\n';
    const auto s = ReadRowNote(summed, 5);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->OfRecord);
    EXPECT_EQ(s->DataFile, "stones.dpf");
    EXPECT_EQ(s->Number, 4);
    EXPECT_TRUE(s->Station.isEmpty());
    EXPECT_TRUE(s->KeyFields.isEmpty());
    EXPECT_EQ(s->Row, FiveValues());

    // A stone's note without its sum, and the oldest kind: the row alone.
    const QByteArray unsummed = LineOf("S ", [](QDataStream& out) {
        out << QString("/folder/stones.dpf") << qint64(3)
            << QCryptographicHash::hash(Record, QCryptographicHash::Sha256) << FiveValues();
    });
    const auto a = ReadRowNote(unsummed, 5);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->OfRecord);
    EXPECT_EQ(a->Number, 3);
    EXPECT_EQ(a->Row, FiveValues());

    const QByteArray oldest = LineOf("", [](QDataStream& out) { out << FiveValues(); });
    const auto b = ReadRowNote(oldest, 5);
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->OfRecord);
    EXPECT_EQ(b->Row, FiveValues());
}

TEST(RowNotes, ALineCutShortOrWithAByteChangedIsRefused) {
    const QByteArray line = RowNoteLine("/folder/stones.dpf", 12, Record, FiveValues());
    const qsizetype blank = line.lastIndexOf(' ');
    // Every cut but those just before the sum (the note is whole there, only its sum is gone, and
    // maybe the base 64's padding).
    for (qsizetype at = 1; at + 1 < line.size(); ++at) {
        if (at == blank || at == blank + 1 || (at < blank && line.mid(at, blank - at).count('=') == blank - at)) {
            EXPECT_TRUE(ReadRowNote(line.left(at), 5));
            continue;
        }
        EXPECT_FALSE(ReadRowNote(line.left(at), 5)) << "cut after " << at << " bytes";
    }
    // Every byte changed, the line end aside.
    for (qsizetype at = 0; at + 1 < line.size(); ++at) {
        QByteArray changed = line;
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(ReadRowNote(changed, 5)) << "byte " << at << " changed";
    }
}

TEST(RowNotes, LinesThatAreNoNoteAreRefused) {
    std::mt19937 random(74);
    QByteArray noise;
    for (int i = 0; i < 3000; ++i) noise += static_cast<char>(random() & 0xFF);
    // Lengths far past the line: each would have the reader make gigabytes.
    const QByteArray hugeRow = LineOf("", [](QDataStream& out) { out << quint32(0xFFFFFFF0u); });
    const QByteArray hugeText = LineOf("", [](QDataStream& out) {
        out << quint32(1) << quint32(QMetaType::QString) << qint8(0) << quint32(0x7FFFFFF0u) << quint16('K');
    });
    const QByteArray hugeName =
        LineOf("S ", [](QDataStream& out) { out << quint32(0xFFFFFFF0u) << qint64(1); });
    // A value of a type no row holds (a user type named in the stream).
    const QByteArray userType = LineOf("", [](QDataStream& out) {
        out << quint32(1) << quint32(QMetaType::User) << qint8(0) << QByteArray("QImage");
    });
    const QByteArray withSum = RowNoteLine("/folder/stones.dpf", 12, Record, FiveValues());
    // A note whose key fields are cut short.
    const QByteArray shortKey = LineOf("N ", [](QDataStream& out) {
        out << QString("N1") << QString("stones.dpf") << qint64(1)
            << QCryptographicHash::hash(Record, QCryptographicHash::Sha256) << Record.left(23) << FiveValues();
    });
    const struct {
        const char* Name;
        QByteArray Line;
        qsizetype Columns;
    } cases[] = {
        {"empty", "\n", 5},
        {"the mark alone", "S \n", 5},
        {"random bytes", noise, 5},
        {"a row count past the line", hugeRow, 5},
        {"a text longer than the line", hugeText, 1},
        {"a data file name longer than the line", hugeName, 5},
        {"a value of another type", userType, 1},
        {"a column fewer than the table", withSum, 6},
        {"a column more than the table", withSum, 4},
        {"key fields cut short", shortKey, 5},
        {"a note of today read as one of earlier stations", "S " + withSum.mid(2), 5},
        {"the sum of another note",
         withSum.left(withSum.lastIndexOf(' ') + 1) +
             RowNoteLine("/folder/stones.dpf", 13, Record, FiveValues()).split(' ').last(),
         5},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadRowNote(c.Line, c.Columns)) << c.Name;
}
