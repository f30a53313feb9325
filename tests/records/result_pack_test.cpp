// Packing the working state and reading records back.
#include <gtest/gtest.h>

#include <set>

#include "core/window/main_window_services.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

// The golden stone's record, packed once.
QByteArray GoldenRecord() {
    // The station lives only for this call; the bytes are returned by value and outlast it. Tests
    // change single fields of this record with WithField.
    TestStation ts;
    fixtures::SetRecordStone(*ts);
    PackResultRecord(*ts);
    return ts->records.ResultWriteBuffer.Bytes();
}

// Works on its own copy, so the golden record stays intact. The text is padded or cut to exactly 8
// bytes, which keeps the other fields in place: field 90 is bytes 720 to 727, and "21" is written
// with six blanks after it. An empty text makes the field blank.
QByteArray WithField(QByteArray b, int i, const char* text) {
    b.replace(i * 8, 8, QByteArray(text).leftJustified(8, ' ').left(8));
    return b;
}

QByteArray FieldOf(const QByteArray& b, int i) { return b.mid(i * 8, 8); }

// A station that has not measured this stone: text tables and class tables only.
struct ReadingStation {
    // No stone is set here, so stone values found after unpacking come from the record or from the
    // test. The scale is needed because the record holds diameters in millimetres and the plans
    // hold pixels.
    TestStation ts;
    Station& st = *ts;
    ReadingStation() {
        InitTextTables(st);
        fixtures::FillBrilliantClassTables(st.definitions);
        st.definitions.PixelsPerMm = 100;
    }
};

}  // namespace

TEST(UnpackResultRecord, PlanShownFlagFollowsFieldNinety) {
    const QByteArray golden = GoldenRecord();
    struct Case {
        const char* Field90;
        bool Shown;
    } const cases[] = {{"21", false}, {"20", true}, {"", true}};
    for (const Case& c : cases) {
        ReadingStation r;
        // Both flags start opposite to what is expected, so each case has to change them. Of the
        // three texts "21" hides the plan; a blank field shows it.
        SetSceneMeshVisible(r.st, 1, !c.Shown);
        r.st.core.PlanMenuChecked[0] = !c.Shown;
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(golden, 90, c.Field90)));
        EXPECT_EQ(SceneMeshVisible(r.st, 1), c.Shown) << c.Field90;
        EXPECT_EQ(r.st.core.PlanMenuChecked[0], c.Shown) << c.Field90;
    }
}

TEST(UnpackResultRecord, BlankAndNonNumericFieldsTakeTheirConversions) {
    const QByteArray golden = GoldenRecord();
    {
        ReadingStation r;
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(golden, 197, "")));
        // The golden record holds 12.5 here and 3.25 in field 198, so the 10 in this check and the
        // next is the value put in place of an unreadable field.
        EXPECT_EQ(r.st.stonemodel.Plans.GirdleBreak[0], 10);
    }
    {
        ReadingStation r;
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(golden, 198, "x1")));
        EXPECT_EQ(r.st.stonemodel.Plans.Corner[0], 10);
    }
    {
        // Blank field 30 keeps the maximum view diameter; blank field 6 gives diameter 0.
        ReadingStation r;
        // Fields 30 and 6 treat a blank differently, so both get a start value: 777 has to survive
        // and 500 has to become 0.
        r.st.measurement.Stats.Dia_Max = 777;
        r.st.stonemodel.Plans.Diameter[0] = 500;
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(WithField(golden, 30, ""), 6, "")));
        EXPECT_EQ(r.st.measurement.Stats.Dia_Max, 777);
        EXPECT_EQ(r.st.stonemodel.Plans.Diameter[0], 0);
        EXPECT_NEAR(r.st.measurement.Stats.Dia_Min, 645, 1e-9);
        // The view statistics take their limits from the same result, the minimum read from the
        // record and the maximum that was kept.
        EXPECT_FLOAT_EQ(r.st.measurement.ViewDiameterStats.Minimum, 645);
        EXPECT_FLOAT_EQ(r.st.measurement.ViewDiameterStats.Maximum, 777);
    }
    {
        // A lenient field reads the number it starts with; a strict one must be a number whole.
        ReadingStation r;
        // Neither the golden mean of 650 nor the 6.5 that starts the damaged text, so finding it
        // again shows that field 41 was refused.
        r.st.measurement.Stats.Dia_Mean = 123;
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(WithField(golden, 41, "6.5x"), 7, "14.5abc")));
        EXPECT_EQ(r.st.measurement.Stats.Dia_Mean, 123);
        EXPECT_EQ(r.st.stonemodel.Plans.CrownHeight[0], 14.5);
    }
}

TEST(UnpackResultRecord, PoseOfPlanZeroIsResetWhateverTheRecordHolds) {
    QByteArray b = GoldenRecord();
    // Angles other than the reset pose, so that a reader taking them over would fail the checks
    // below.
    b = WithField(WithField(WithField(b, 8, "45.0"), 84, "12.0"), 85, "-7.5");
    ReadingStation r;
    r.st.stonemodel.PlanSlot = 3;
    // These start away from their reset values; a loaded stone is shown unturned and at full
    // picture size.
    r.st.core.EncoderAngle = 33;
    r.st.core.ViewAngle = 20;
    r.st.stonemodel.World_Rot_x = 15;
    r.st.measurement.ReportPictureZoom = 0.8;  // as report pictures at a zoom of 80 % leave it
    ASSERT_TRUE(UnpackResultBytes(r.st, b));
    const auto& p = r.st.stonemodel.Plans;
    EXPECT_EQ(p.Obj_Rot_x[0], 0);
    EXPECT_EQ(p.Obj_Rot_y[0], 0);
    EXPECT_EQ(p.Obj_Rot_z[0], 90);
    // The positions come from the view centres of this station and not from the record, which
    // holds those of the station that packed it.
    EXPECT_EQ(p.Obj_Pos_x_Top[0], r.st.definitions.TopViewCentre.x());
    EXPECT_EQ(p.Obj_Pos_z[0], r.st.definitions.TopViewCentre.y());
    EXPECT_EQ(p.Obj_Pos_x[0], r.st.definitions.SideViewCentre.x());
    EXPECT_EQ(r.st.core.EncoderAngle, 0);
    EXPECT_EQ(r.st.core.ViewAngle, 0);
    EXPECT_EQ(r.st.stonemodel.World_Rot_x, 0);
    EXPECT_EQ(r.st.measurement.ReportPictureZoom, 1);
    // The current plan is the one the caller had.
    EXPECT_EQ(r.st.stonemodel.PlanSlot, 3);
}

TEST(UnpackResultRecord, APrincessRecordLeavesNoTableOfThePreviousStoneInDirectionsFiveToEight) {
    const QByteArray golden = GoldenRecord();
    ReadingStation r;
    // The Brilliant is read first, so the princess arrives at a station that has already shown
    // another stone.
    ASSERT_TRUE(UnpackResultBytes(r.st, golden));
    auto& table = r.st.measurement.Directions.Table;
    for (int k = 0; k < 8; ++k) table[k] = 55;  // the tables of the stone shown before
    // A princess: fields 145 to 148 hold its girdle breaks.
    QByteArray b = WithField(golden, 3, "6");
    // Break k goes to slot 2k of the plan's girdle breaks: "2.5" to slot 2, "3.5" to slot 4 and
    // "4.5" to slot 6, which is the 1.5 + k checked below.
    const char* breaks[4] = {"1.5", "2.5", "3.5", "4.5"};
    for (int k = 0; k < 4; ++k) b = WithField(b, 145 + k, breaks[k]);
    ASSERT_TRUE(UnpackResultBytes(r.st, b));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(table[k], 55) << k;  // read from the record
        // With the breaks in fields 145 to 148 the record has no tables for these directions. They
        // must become 0, neither keeping the 55 nor taking a break for a table.
        EXPECT_EQ(table[4 + k], 0) << 4 + k;
        // Break 1 is plan 0's own girdle break afterwards (field 197).
        if (k > 0) EXPECT_DOUBLE_EQ(r.st.stonemodel.Plans.GirdleBreak[2 * k], 1.5 + k) << k;
    }
}

TEST(UnpackResultRecord, FieldFourChoosesThePlanAndAPlanOutsideTheSlotsWritesNone) {
    const QByteArray golden = GoldenRecord();
    {
        ReadingStation r;
        auto& p = r.st.stonemodel.Plans;
        p.Diameter[0] = 500;
        p.Obj_Rot_z[0] = 12;
        // Plan 2 receives the stone and plan 0 keeps its diameter, yet the pose reset still goes
        // to plan 0.
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(golden, 4, "2")));
        EXPECT_DOUBLE_EQ(p.Diameter[2], 650);
        EXPECT_EQ(p.ShapeType[2], 1);
        EXPECT_FLOAT_EQ(p.TopAngle[2], 34.5f);
        EXPECT_EQ(p.Diameter[0], 500);
        EXPECT_EQ(p.Obj_Rot_z[0], 90);
    }
    for (const char* outside : {"7", "-1", "1e9"}) {
        ReadingStation r;
        auto& p = r.st.stonemodel.Plans;
        for (int k = 0; k < 4; ++k) {
            p.Diameter[k] = 100 + k;
            p.ShapeType[k] = static_cast<int16_t>(k + 1);
        }
        // A copy of all the weights, so that a write into a slot beyond the four checked one by
        // one is noticed too.
        const auto weights = p.Weight;
        // A plan number outside the slots is no failure: the call still succeeds and resets the
        // pose of plan 0, and just the plan values are left out.
        ASSERT_TRUE(UnpackResultBytes(r.st, WithField(golden, 4, outside)));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(p.Diameter[k], 100 + k) << outside;
            EXPECT_EQ(p.ShapeType[k], k + 1) << outside;
        }
        EXPECT_EQ(p.Weight, weights) << outside;
        EXPECT_EQ(p.Obj_Rot_z[0], 90) << outside;
    }
}

TEST(UnpackResultRecord, ShortOrDamagedRecordUnpacksNothing) {
    const QByteArray golden = GoldenRecord();
    ReadingStation r;
    r.st.stonemodel.Plans.Diameter[0] = 500;
    // Cut off in the middle, 1500 of 2008 bytes.
    EXPECT_FALSE(UnpackResultBytes(r.st, golden.left(1500)));
    EXPECT_FALSE(UnpackResultBytes(r.st, QByteArray()));
    QByteArray noLineEnd = golden;
    // Byte 806 is the first of the line end in field 100. The length is right here, so the refusal
    // must come from the content.
    noLineEnd[806] = ' ';
    EXPECT_FALSE(UnpackResultBytes(r.st, noLineEnd));
    EXPECT_EQ(r.st.stonemodel.Plans.Diameter[0], 500);
    // The angle is still 0 and not 90: the record is checked before anything is written, the pose
    // reset included.
    EXPECT_EQ(r.st.stonemodel.Plans.Obj_Rot_z[0], 0);
}

TEST(UnpackResultRecord, GoldenRecordReadBackAndPackedAgainKeepsEveryFieldItReads) {
    const QByteArray golden = GoldenRecord();
    ReadingStation r;
    ASSERT_TRUE(UnpackResultBytes(r.st, golden));
    // This station has no measurement of its own, so what it packs for the fields below had to
    // come through the first unpacking.
    PackResultRecord(r.st);
    const QByteArray again = r.st.records.ResultWriteBuffer.Bytes();
    // Not compared: the pose reset (8, 84, 85, 94, 96, 97, 203), the identity the pack takes
    // from the Entry Window (0, 1, 2, 35), the time (28), and the fields computed from
    // sources the record does not carry (the other "not read back" fields).
    const std::set<int> read = [] {
        std::set<int> s = {3,  5,  6,  7,  9,  10, 11, 12, 13, 14, 15,  16,  17,  18,  27,  30,
                           36, 38, 40, 41, 78, 80, 82, 83, 90, 95, 197, 198, 200, 201, 202, 204};
        // Seven groups of three, 43 to 45, 47 to 49 and so on up to 67 to 69. The fourth field of
        // each group, such as 46, is left out.
        for (int g = 43; g <= 67; g += 4)
            for (int j = 0; j < 3; ++j) s.insert(g + j);
        for (int f = 101; f <= 196; ++f) s.insert(f);
        for (int f = 205; f <= 222; ++f) s.insert(f);
        return s;
    }();
    // Compared as text, so the number of decimals and the padding have to come back as well as the
    // value.
    for (int f : read) EXPECT_EQ(FieldOf(again, f), FieldOf(golden, f)) << "field " << f;
}

TEST(PackResultRecord, TwoPacksInARowDifferOnlyInTheTime) {
    TestStation ts;
    Station& st = *ts;
    fixtures::SetRecordStone(st);
    PackResultRecord(st);
    const QByteArray first = st.records.ResultWriteBuffer.Bytes();
    PackResultRecord(st);
    const QByteArray second = st.records.ResultWriteBuffer.Bytes();
    // The 251 fields of 8 bytes make up the whole record of 2008 bytes. Field 28 holds the time
    // and may change between two packs.
    for (int f = 0; f < 251; ++f)
        if (f != 28) {
            EXPECT_EQ(FieldOf(second, f), FieldOf(first, f)) << "field " << f;
        }
}

TEST(PackResultRecord, PackWithAnotherPlanCurrentWritesPlanZeroAndKeepsThePlan) {
    TestStation ts;
    Station& st = *ts;
    fixtures::SetRecordStone(st);
    PackResultRecord(st);
    const QByteArray plan0 = st.records.ResultWriteBuffer.Bytes();

    auto& p = st.stonemodel.Plans;
    // Each value differs from that of plan 0, so a pack that read the current plan would show in
    // the comparison.
    p.ShapeType[2] = 2;
    p.Diameter[2] = 420;
    p.BottomAngle[2] = 44;
    p.TopAngle[2] = 29;
    p.Girdle[2] = 6;
    p.Weight[2] = 1.5;
    st.stonemodel.PlanSlot = 2;
    PackResultRecord(st);
    const QByteArray withPlan2 = st.records.ResultWriteBuffer.Bytes();
    // The caller's choice of plan has to be the same after the pack as before it.
    EXPECT_EQ(st.stonemodel.PlanSlot, 2);
    for (int f = 0; f < 251; ++f)
        if (f != 28) {
            EXPECT_EQ(FieldOf(withPlan2, f), FieldOf(plan0, f)) << "field " << f;
        }
}

TEST(PackResultRecord, EveryPackStartsFromAClearedRecord) {
    TestStation ts;
    Station& st = *ts;
    fixtures::SetRecordStone(st);
    // What an earlier stone left in the buffer does not survive.
    QByteArray old = st.records.ResultWriteBuffer.Bytes();
    // Field 21 takes the class of the pavilion angle. An angle of 30 has none, so the old text
    // disappears only if the record is cleared first.
    old.replace(21 * 8, 8, "OLDCLASS");
    // Falls in bytes 1784 to 1999, which the pack leaves as zero bytes.
    old.replace(1800, 8, "XXXXXXXX");
    ASSERT_TRUE(st.records.ResultWriteBuffer.SetBytes(old));
    st.stonemodel.Plans.BottomAngle[0] = 30;  // no class for the pavilion angle
    PackResultRecord(st);
    const QByteArray b = st.records.ResultWriteBuffer.Bytes();
    // A cleared record is empty in two ways: blanks in a text field such as this one, zero bytes
    // in the stretch that begins at field 223 (223 x 8 = 1784).
    EXPECT_EQ(FieldOf(b, 21), QByteArray(8, ' '));
    EXPECT_EQ(b.mid(1784, 216), QByteArray(216, '\0'));
}

TEST(PackResultRecord, ViewDiametersThatNoRunMeasuredAreLeftBlankInTheRecordAndTheTextFile) {
    // The statistics' reset values (999 and 5 pixels, mean 0) are no measurement; measured ones
    // are stored as numbers.
    for (bool measured : {false, true}) {
        SCOPED_TRACE(measured);
        // A new station for each pass, so that "out.txt" cannot be left from the pass before.
        TestStation ts;
        Station& st = *ts;
        fixtures::SetRecordStone(st);
        auto& s = st.measurement.Stats;
        if (measured) {
            s.Dia_Min = 398, s.Dia_Max = 402, s.Dia_Mean = 400;
        } else {
            // The minimum above the maximum and a mean of 0 are what the statistics hold before a
            // run. Stored as numbers they would read as diameters of 9.99 and 0.05 mm.
            s.Dia_Min = 999, s.Dia_Max = 5, s.Dia_Mean = 0;
        }
        PackResultRecord(st);
        const QByteArray r = st.records.ResultWriteBuffer.Bytes();
        // The pack writes this text file as well as the record, here with three decimals where the
        // record has two.
        const QByteArray text = ts.ReadFile("out.txt");
        if (measured) {
            // At 100 pixels a millimetre: 4.02, 3.98, 4.00 and 100 x 4 / 400 = 1.0 per cent.
            EXPECT_EQ(FieldOf(r, 30), "04.02   ");
            EXPECT_EQ(FieldOf(r, 40), "3.98    ");
            EXPECT_EQ(FieldOf(r, 41), "4.00    ");
            EXPECT_EQ(FieldOf(r, 73), "1.0     ");
            EXPECT_TRUE(text.contains("\r\nDia_Max#4.020\r\n"));
        } else {
            // Maximum, minimum, mean and deviation, in this order; the deviation is computed from
            // the other three and is left blank with them.
            for (int field : {30, 40, 41, 73}) EXPECT_EQ(FieldOf(r, field), QByteArray(8, ' ')) << field;
            // The lines stay in the file with their names and nothing after the sign, so a value
            // that was not measured differs from a line that is absent.
            for (const char* line : {"Dia_Mean#\r\n", "Dia_Max#\r\n", "Dia_Min#\r\n", "Dia_Dev#\r\n"})
                EXPECT_TRUE(text.contains(QByteArray("\r\n") + line)) << line;
        }
    }
}
