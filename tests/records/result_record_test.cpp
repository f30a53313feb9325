// The result record's bytes: layout, text rules, the golden stone.
#include <QFile>
#include <gtest/gtest.h>

#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"
#include "test_paths.h"

namespace {

// Pins down the 2008-byte result record as 251 fields of eight bytes, field n starting at byte 8n.
// Apart from the cleared record, each test builds a PackedStation, changes inputs where it needs
// to, then packs; PackResultRecord fills the station's ResultWriteBuffer, which is read as raw
// bytes or by field number. Inputs must be set before the pack, because the buffer does not follow
// later changes. Two tests also send the bytes back through UnpackResultBytes to see what survives
// the trip. Expected fields carry their trailing blanks, since they are compared at full width.
QByteArray Bytes(const ResultRecord& r, int from, int count) { return r.Bytes().mid(from, count); }
QString Field(const Station& st, int i) { return st.records.ResultWriteBuffer.Field(i); }

// st is bound to the station that ts holds, so ts must stay declared first. The constructor loads
// the fixture's stone; a test then overrides single values before Pack.
struct PackedStation {
    TestStation ts;
    Station& st = *ts;
    PackedStation() { fixtures::SetRecordStone(st); }
    // Hands out the station's own buffer, so a second Pack on the same station changes what an
    // earlier caller still refers to.
    const ResultRecord& Pack() {
        PackResultRecord(st);
        return st.records.ResultWriteBuffer;
    }
};

// The golden record with its time field blanked (the pack stamps the time of day there).
QByteArray WithoutTime(QByteArray b) {
    // Eight bytes replace eight (224 to 231), so the length and the fields behind them stay in
    // place.
    b.replace(28 * 8, 8, QByteArray(8, ' '));
    return b;
}

}  // namespace

TEST(ResultRecord, ClearedRecordHasTheFixedFieldsAndZeroReserve) {
    ResultRecord r;
    ASSERT_EQ(r.Bytes().size(), 2008);
    EXPECT_EQ(Bytes(r, 800, 8), QByteArray("      \r\n"));
    EXPECT_EQ(Bytes(r, 2000, 8), QByteArray("      \r\n"));
    // Bytes 1784 to 1999 are fields 223 to 249. The zeros are built by count because a plain
    // literal would end at its first zero byte.
    EXPECT_EQ(Bytes(r, 1784, 216), QByteArray(216, '\0'));
    EXPECT_EQ(Bytes(r, 0, 800), QByteArray(800, ' '));
    // Storing into a fixed field changes nothing.
    r.SetWhole(100, u"XXXXXXXX");
    // Field 230 starts at byte 1840, inside the zero reserve; field 100 above is the line end at
    // byte 800.
    r.SetWhole(230, u"XXXXXXXX");
    EXPECT_EQ(Bytes(r, 800, 8), QByteArray("      \r\n"));
    EXPECT_EQ(Bytes(r, 1840, 8), QByteArray(8, '\0'));
    // One byte short of a full record is refused.
    EXPECT_FALSE(r.SetBytes(QByteArray(2007, ' ')));
}

TEST(ResultRecord, GoldenStonePacksToItsBytes) {
    PackedStation s;
    const ResultRecord& r = s.Pack();
    EXPECT_EQ(Bytes(r, 0, 80),
              QByteArray("K7A     L12     5       1       0       1.0000  6.50    15.0    90.0    41.0    "));
    EXPECT_EQ(Field(s.st, 14), ".0      ");
    EXPECT_EQ(Field(s.st, 15), "0.1830  ");
    EXPECT_EQ(Field(s.st, 42), "10000   ");
    EXPECT_EQ(Field(s.st, 90), "20      ");
    EXPECT_EQ(Field(s.st, 92), "1       ");
    EXPECT_EQ(Bytes(r, 800, 8), QByteArray("      \r\n"));
    EXPECT_EQ(Bytes(r, 2000, 8), QByteArray("      \r\n"));
    EXPECT_EQ(Bytes(r, 1784, 216), QByteArray(216, '\0'));

    const QString golden = QStringLiteral(STATION_TEST_DATA "/records/golden_stone.dpf");
    // Leaving this block destroys the file object, which flushes and closes it, so the read below
    // sees the whole new golden. The time is blanked here as it is before the comparison;
    // otherwise the golden would match only at the time of day it was made.
    if (qEnvironmentVariableIsSet("STATION_WRITE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(WithoutTime(r.Bytes()));
        // A golden written from the code proves nothing by itself: look at it, then run again.
        ADD_FAILURE() << "golden_stone.dpf written anew; check it and run without STATION_WRITE_GOLDEN";
    }
    QFile in(golden);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray expected = in.readAll();
    // The golden's fixed fields, by hand: field n is bytes 8n .. 8n + 7. Kapan "k7a" upper case
    // at 0, lot " l12" without its blank at 8, serial at 16, record number 0 + 1 at 736, and
    // six blanks, CR, LF at 800 and 2000 that end the record's two lines.
    ASSERT_EQ(expected.size(), 2008);
    EXPECT_EQ(expected.mid(0, 8), QByteArray("K7A     "));
    EXPECT_EQ(expected.mid(8, 8), QByteArray("L12     "));
    EXPECT_EQ(expected.mid(16, 8), QByteArray("5       "));
    EXPECT_EQ(expected.mid(736, 8), QByteArray("1       "));
    EXPECT_EQ(expected.mid(800, 8), QByteArray("      \r\n"));
    EXPECT_EQ(expected.mid(2000, 8), QByteArray("      \r\n"));
    const QByteArray actual = WithoutTime(r.Bytes());
    // Checked before the loop, as mid() past the end gives a short or empty array and no error.
    ASSERT_EQ(actual.size(), expected.size());
    // Going field by field (251 times 8 is 2008) lets a difference name its field.
    for (int i = 0; i < 251; ++i) EXPECT_EQ(actual.mid(i * 8, 8), expected.mid(i * 8, 8)) << "field " << i;
}

TEST(ResultRecord, TextFieldsAreCutOrFilledByTheirRule) {
    struct Case {
        const char* Name;
        int Field;
        QString Typed;
        QString Stored;
    };
    const Case cases[] = {
        {"kapan of 9 keeps 7", 0, "abcdefghi", "ABCDEFG "},
        {"kapan loses leading blanks", 0, "  ab", "AB      "},
        {"company of 8 fills", 31, "ABCDEFGH", "ABCDEFGH"},
        {"company of 9 loses the ninth", 31, "ABCDEFGHI", "ABCDEFGH"},
        {"file name of 8 fills", 33, "STONES01", "STONES01"},
        {"operator of 9", 34, "OPERATORX", "OPERATOR"},
        {"clarity of 9", 35, "VVS1-VVS2", "VVS1-VVS"},
        {"sheet number of 8", 38, "12345678", "12345678"},
        {"colour of 9", 83, "FANCYPINK", "FANCYPIN"},
    };
    // Each case gets a new station, so a text typed for one field cannot reach the next case.
    for (const Case& c : cases) {
        PackedStation s;
        auto& sp = s.st.records.Particulars;
        auto& fd = s.st.definitions.FileDefinition;
        auto& boxes = s.st.records.Entry.TxtEntries;
        // Routes the typed text to the input its field is packed from. A new case needs a branch
        // here; without one, the field would show the fixture's own value.
        switch (c.Field) {
        case 0: boxes[4] = c.Typed; break;
        case 31: fd.Company = c.Typed; break;
        case 33: fd.DataFileName = c.Typed; break;
        case 34: fd.Operator = c.Typed; break;
        case 35: boxes[11] = c.Typed; break;
        case 38: sp.SheetNumber = c.Typed; break;
        case 83: sp.Colour = c.Typed; break;
        }
        s.Pack();
        EXPECT_EQ(Field(s.st, c.Field), c.Stored) << c.Name;
    }
}

TEST(ResultRecord, NumbersRoundHalvesAwayFromZeroInTheirFormats) {
    struct Case {
        const char* Name;
        double Value;  // millimetres, or the expected per cent
        int Field;
        QString Stored;
    };
    // 0.125 is exact in binary, so "0.13" shows a true half going away from zero. 2.675 is held as
    // slightly less than that, so rounding the binary value directly would give 2.67; "2.68"
    // demands rounding by the decimal digits. Fields 6 and 101 differ in format: 5.3 becomes
    // "5.30" in one and "05.30" in the other.
    const Case cases[] = {
        {"123.456 mm in field 6", 123.456, 6, "123.46  "},
        {"123.456 mm in field 101", 123.456, 101, "123.46  "},
        {"5.3 mm in field 6", 5.3, 6, "5.30    "},
        {"5.3 mm in field 101", 5.3, 101, "05.30   "},
        {"0.125 in 0.00", 0.125, 36, "0.13    "},
        {"2.675 in 0.00", 2.675, 36, "2.68    "},
    };
    for (const Case& c : cases) {
        PackedStation s;
        // Diameters are kept in pixels, so the millimetres are scaled up here and the pack has to
        // scale them back. The per cent of field 36 goes in unscaled.
        const double px = c.Value * s.st.definitions.PixelsPerMm;
        if (c.Field == 6) s.st.stonemodel.Plans.Diameter[0] = px;
        if (c.Field == 101) s.st.measurement.Directions.Diameter[0] = px;
        if (c.Field == 36) s.st.records.Particulars.ExpectedPercent = c.Value;
        s.Pack();
        EXPECT_EQ(Field(s.st, c.Field), c.Stored) << c.Name;
    }
}

TEST(ResultRecord, SecondSetDiameterIsStoredInPixelsAndReadBackAsThatDiameter) {
    PackedStation s;
    s.st.measurement.Directions.SecondDiameter[0] = 352.47;
    s.Pack();
    EXPECT_EQ(Field(s.st, 149), "352.5   ");
    // Zeroed so that the value found after unpacking can only come from the bytes. It returns as
    // 352.5 and not 352.47, since the field keeps one decimal.
    s.st.measurement.Directions.SecondDiameter[0] = 0;
    ASSERT_TRUE(UnpackResultBytes(s.st, s.st.records.ResultWriteBuffer.Bytes()));
    EXPECT_DOUBLE_EQ(s.st.measurement.Directions.SecondDiameter[0], 352.5);
}

TEST(ResultRecord, CutClassNineteenIsIdealAndClassZeroLeavesBlanks) {
    {
        // Every graded value inside the ideal window: class 19 everywhere.
        PackedStation s;
        s.st.core.IdealWindow = {30, 40, 50, 65, 35, 45, 50, 70, 0, 10};
        s.Pack();
        for (int f : {21, 22, 23, 24, 25, 26, 199}) EXPECT_EQ(Field(s.st, f), "IDEAL   ") << f;
    }
    {
        // A pavilion angle outside every band of its column has class 0: no name at all.
        PackedStation s;
        s.st.stonemodel.Plans.BottomAngle[0] = 30;
        s.Pack();
        // Confirms class 0 first, so the blank field is known to come from the missing class.
        // Field 22 below still has its name: one ungraded quantity does not blank its neighbour.
        ASSERT_EQ(s.st.stonemodel.CutClass[CutQuantity::PavilionAngle], 0);
        EXPECT_EQ(Field(s.st, 21), "        ");
        EXPECT_EQ(Field(s.st, 22), "EX      ");
    }
}

TEST(ResultRecord, PlanShownFlagWritesTwentyOrTwentyOne) {
    PackedStation s;
    SetSceneMeshVisible(s.st, 1, false);
    s.Pack();
    EXPECT_EQ(Field(s.st, 90), "21      ");
}

TEST(ResultRecord, WindowsCodePageCharactersAreStoredAsSingleBytesAndReadBack) {
    PackedStation s;
    // The kapan is stored in upper case, so its é becomes É; the colour is stored as it stands.
    s.st.records.Entry.TxtEntries[4] = QString::fromUtf8("é€b");
    s.st.records.Particulars.Colour = QString::fromUtf8("é€");
    s.Pack();
    const QByteArray& b = s.st.records.ResultWriteBuffer.Bytes();
    // The literal is split before the B because a hex escape takes every hex digit that follows,
    // and "\x80B" would be read as one number.
    EXPECT_EQ(b.mid(0, 3), QByteArray("\xC9\x80"
                                      "B"));
    EXPECT_EQ(b.mid(83 * 8, 3), QByteArray("\xE9\x80 "));
    // Emptied first, so the texts below must come from the bytes. They return with the blanks that
    // filled their fields to eight characters.
    s.st.records.Particulars = StoneParticulars{};
    ASSERT_TRUE(UnpackResultBytes(s.st, b));
    EXPECT_EQ(s.st.records.Particulars.Kapan, QString::fromUtf8("É€B     "));
    EXPECT_EQ(s.st.records.Particulars.Colour, QString::fromUtf8("é€      "));
}
