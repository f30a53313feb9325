/*
 * Takes calibration records, rows of 16-bit slots kept in the files PLN and PLN2, through their
 * uses: applied to the station's live values, written back from them, edited in a window and
 * corrected from a gauge. Applying turns pairs of slots into pixel factors and others into view
 * centres, and the second record's set number picks which pair counts. Saving goes the other way
 * and leaves typed values alone. The window and gauge tests check the file as well as the live
 * values, since a refused input has to leave the stored record as it was.
 */
#include <gtest/gtest.h>

#include "def_fixtures.h"

namespace {

// The set number sits in slot 30 of the second record but also chooses the slots of the first. In
// the first round the first record is still read with the old set number, so a second round is
// needed before both records agree.
void ApplyRecords(Station& st, const QByteArray& pln, const QByteArray& pln2) {
    EditorRecord c1(recspec::Calibration1()), c2(recspec::Calibration2());
    c1.SetStored(pln);
    c2.SetStored(pln2);
    for (int round = 0; round < 2; ++round) {
        ApplyCalibrationRecord(st, c1);
        ApplyTopCalibrationRecord(st, c2);
    }
}

TEST(Calibration, FactorsCentresAndSetUpValues) {
    TestStation ts(false);
    const QByteArray pln = Int16Record({{0, 100},
                                        {1, 78},
                                        {3, 250},
                                        {4, 17},
                                        {10, 300},
                                        {11, 290},
                                        {12, 390},
                                        {16, 380},
                                        {49, 280},
                                        {24, 5},
                                        {25, 6},
                                        {35, 80},
                                        {36, 50}});
    const QByteArray pln2 = Int16Record({{0, 95}, {1, 5}});
    ts->definitions.GeneralSettings[14] = 0;  // one camera
    ApplyRecords(*ts, pln, pln2);
    const auto& d = ts->definitions;
    // Slots 0 and 1 form the factor as a whole number and hundredths: 100 and 78 give 100.78.
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 100.78);
    EXPECT_DOUBLE_EQ(d.SecondViewPixelsPerMm, 100.78);  // "Dcam" 0: the top view follows
    EXPECT_EQ(d.SideViewCentre, QPointF(380, 280));
    EXPECT_EQ(d.TopViewCentre, QPointF(380, 290));  // x follows the side view
    EXPECT_EQ(d.StepsPer45Degrees, 250);
    EXPECT_EQ(d.CalibrationStepDelay, 17);
    EXPECT_EQ(ts->core.StepDelay[0], 17);
    EXPECT_FLOAT_EQ(ts->core.XLinePosition, 300);
    EXPECT_EQ(d.Calibration1[24], 5);
    EXPECT_EQ(d.VideoLeft, 5);
    EXPECT_EQ(d.VideoTop, 6);

    // Two cameras: the top view keeps its own pair and centre.
    ts->definitions.GeneralSettings[14] = 1;
    ApplyRecords(*ts, pln, pln2);
    // Slots 0 and 1 of the second record now count, 95 + 5 / 100, and the centre's x comes from
    // slot 12 of the first record instead of slot 16.
    EXPECT_DOUBLE_EQ(d.SecondViewPixelsPerMm, 95.05);
    EXPECT_EQ(d.TopViewCentre, QPointF(390, 290));

    // Set 3 chooses slots 35 and 36 of both records; an empty pair gives 1.
    ApplyRecords(*ts, pln, Int16Record({{30, 3}}));
    EXPECT_EQ(d.CalibrationSet, 3);
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 80.5);
    EXPECT_DOUBLE_EQ(d.SecondViewPixelsPerMm, 1);
    ApplyRecords(*ts, Int16Record({}), Int16Record({}));
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 1);
    // A pair that does not come out above 0 is replaced as well: -2 + 50 / 100 is -1.5, and the
    // factor becomes 1.
    ApplyRecords(*ts, Int16Record({{0, -2}, {1, 50}}), Int16Record({}));
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 1);
}

TEST(Calibration, SharedDefaultsSuitTheFrame) {
    TestStation ts(true);
    ApplyStartupSettings(*ts);
    EXPECT_TRUE(ts.Prompts().History.empty());
    const auto& d = ts->definitions;
    EXPECT_DOUBLE_EQ(d.PixelsPerMm, 100);
    EXPECT_DOUBLE_EQ(d.SecondViewPixelsPerMm, 100);
    EXPECT_EQ(d.SideViewCentre, QPointF(384, 288));
    EXPECT_EQ(d.TopViewCentre, QPointF(384, 288));
    EXPECT_EQ(ts->core.MachineModel, 1);
    EXPECT_EQ(ts->core.AxisInversion[0], 1);
}

TEST(Calibration, LiveValuesAreSavedBack) {
    TestStation ts(false);
    ts.WriteFile("PLN", Int16Record({{0, 100}, {3, 250}, {10, 1}, {70, 99}}));
    ts.WriteFile("PLN2", Int16Record({{0, 100}, {28, 1}, {58, 4}}));
    DefinitionProblems problems;
    LoadCalibration2(*ts, problems);
    LoadCalibration1(*ts, problems);
    ts->core.MachineModel = 1;
    ts->core.XLinePosition = 321.5f;  // moved by the operator
    ts->definitions.SideViewCentre = QPointF(400, 250);
    ts->definitions.Calibration1[23] = 60;  // zoet value dragged
    ts->definitions.Calibration2[28] = 140;
    auto& p = ts->stonemodel.Plans;
    // These go into slots 51, 52 and 57 of the second record as whole numbers, so 612.6 is saved
    // as 613.
    p.Diameter[1] = 612.6;
    p.Obj_Pos_x[1] = 10;
    p.Obj_Rot_z[1] = -45;
    SaveLiveCalibration(*ts);
    const QByteArray pln = ts.ReadFile("PLN");
    const QByteArray pln2 = ts.ReadFile("PLN2");
    EXPECT_EQ(Int16At(pln, 10), 322);  // nearest, halves to even: 321.5 -> 322
    EXPECT_EQ(Int16At(pln, 16), 400);
    EXPECT_EQ(Int16At(pln, 49), 250);
    EXPECT_EQ(Int16At(pln, 23), 60);
    EXPECT_EQ(Int16At(pln, 3), 250);  // typed values stay
    EXPECT_EQ(Int16At(pln, 70), 99);  // slots without a box stay
    EXPECT_EQ(Int16At(pln2, 28), 140);
    EXPECT_EQ(Int16At(pln2, 51), 613);
    EXPECT_EQ(Int16At(pln2, 52), 10);
    EXPECT_EQ(Int16At(pln2, 57), -45);
    EXPECT_EQ(Int16At(pln2, 58), 4);
    EXPECT_FALSE(ts->definitions.LiveCalibrationSave);
    // Without the live flag the window writes the typed values only.
    ts->core.SettingsAccess = true;
    // The 10 is only in memory. Closing writes the boxes, which hold the saved 322, so the file
    // keeps its bytes and the live position goes back to 322.
    ts->core.XLinePosition = 10;
    auto* w = ShowDefinitionWindow(*ts, DefinitionWindow::form1);
    w->close();
    EXPECT_EQ(ts.ReadFile("PLN"), pln);
    EXPECT_FLOAT_EQ(ts->core.XLinePosition, 322);
}

TEST(Calibration, EdgeSpreadMustBeNegative) {
    // With an edge spread of 0 or more the trace never stops above the stone: the window says
    // so when the box is left and when it closes, and writes nothing until it is mended.
    TestStation ts(false);
    const QByteArray before = Int16Record({{0, 100}, {48, -1}});
    ts.WriteFile("PLN", before);
    ts->core.SettingsAccess = true;
    auto* w = OpenWindow<form1>(*ts, DefinitionWindow::form1);
    ASSERT_NE(w, nullptr);
    for (const QString text : {"0", "4"}) {
        SCOPED_TRACE(text.toStdString());
        ts.Prompts().History.clear();
        TypeInto(Box(w, 48), text);
        EXPECT_FALSE(w->CheckBoxRange(48));
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("must be negative"));
        EXPECT_FALSE(w->close());
        // One message came from CheckBoxRange and the second from the refused close, so each way
        // of leaving the box says it.
        EXPECT_EQ(ts.Prompts().History.size(), 2u);
        EXPECT_EQ(ts.ReadFile("PLN"), before);
    }
    TypeInto(Box(w, 48), "-2");
    EXPECT_TRUE(w->CheckBoxRange(48));
    EXPECT_TRUE(w->close());
    EXPECT_EQ(Int16At(ts.ReadFile("PLN"), 48), -2);
    EXPECT_EQ(ts->definitions.Calibration1[48], -2);
}

TEST(Calibration, GaugeExampleRecalibratesTheSideCamera) {
    TestStation ts(false);
    ts.WriteFile("PLN", Int16Record({{0, 100}, {3, 250}}));
    ts.WriteFile("PLN2", Int16Record({{0, 100}}));
    ApplyStartupSettings(*ts);
    ASSERT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 100);
    ts->stonemodel.Plans.Diameter[0] = 650;
    auto* g = OpenWindow<txtnm>(*ts, DefinitionWindow::txtnm);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Text1->text(), "6.500");
    EXPECT_EQ(g->Text2->text(), "6.500");
    TypeInto(g->Text2, "6.45");
    // The answer is queued before the click, because the question is asked and answered while the
    // click is handled.
    ts.Prompts().Answers = {PromptAnswer::Yes};
    QTest::mouseClick(g->Command1, Qt::LeftButton);
    ASSERT_FALSE(ts.Prompts().History.empty());
    const auto& q = ts.Prompts().History.back();
    EXPECT_EQ(q.Text, "Stop !!! Do you want to calibrate your new diameter as 6.45 instead of 6.5???");
    EXPECT_EQ(q.Title, "Critical");
    EXPECT_EQ(q.Buttons, PromptButtons::YesNo);
    EXPECT_TRUE(g->Outcome.Calibrated);
    EXPECT_EQ(g->Outcome.Whole, 100);
    // The diameter is held in hundredths, so 650 means 6.5. The factor changes by the ratio of the
    // shown size to the typed one: 100 * 6.5 / 6.45 = 100.7752, which is 100 and 77.52 hundredths.
    // The record takes whole numbers, so 78 is stored and the factor in use is 100.78.
    EXPECT_NEAR(g->Outcome.Hundredths, 77.52, 0.005);
    EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 100.78);
    const QByteArray pln = ts.ReadFile("PLN");
    // Slots are stored low byte first. The length 4 is needed because the bytes include zeros,
    // where a plain string would end.
    EXPECT_EQ(pln.mid(0, 4), QByteArray("\x64\x00\x4E\x00", 4));  // 100, 78
    EXPECT_EQ(Int16At(pln, 3), 250);
}

TEST(Calibration, GaugeThatCannotTakeEffectChangesNothing) {
    struct Case {
        QString text;
        int calibrationSet;
        bool asks;  // the question comes (and is answered Yes)
        QString asked;
    };
    const Case cases[] = {
        {"abc", 0, false, ""},  {"-6.45", 0, false, ""},
        {"6.45", 3, false, ""}, {"0", 0, true, "4"},  // 0 becomes 4 before the question
        {"120", 0, true, "4"},
    };
    for (const auto& c : cases) {
        TestStation ts(false);
        // Slot 35 gives set 3 a factor of its own, 90, so a refusal in that set is checked against
        // 90 and not against the 100 of set 0.
        const QByteArray pln = Int16Record({{0, 100}, {35, 90}});
        ts.WriteFile("PLN", pln);
        ts.WriteFile("PLN2", Int16Record({{0, 100}, {30, static_cast<int>(c.calibrationSet)}}));
        ApplyStartupSettings(*ts);
        const double before = ts->definitions.PixelsPerMm;
        ts->stonemodel.Plans.Diameter[0] = 650;
        // Yes is ready in every case, so where nothing changes the refusal is the reason and not
        // the answer.
        ts.Prompts().Answers = {PromptAnswer::Yes};
        const GaugeOutcome out = CalibrateGaugeDiameter(*ts, c.text);
        EXPECT_EQ(out.Calibrated, c.asks) << c.text.toStdString();
        ASSERT_FALSE(ts.Prompts().History.empty());
        if (c.asks) {
            EXPECT_TRUE(ts.Prompts().History.back().Text.contains(" as " + c.asked + " instead of "));
            // Both asking cases end with 4 as the diameter: 100 * 6.5 / 4 = 162.5.
            EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 162.5);
        } else {
            EXPECT_EQ(ts.Prompts().History.back().Title, "Cal");
            EXPECT_EQ(ts.ReadFile("PLN"), pln);
            EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, before);
        }
    }
}

TEST(Calibration, GaugeAnsweredNoChangesNothing) {
    TestStation ts(false);
    const QByteArray pln = Int16Record({{0, 100}});
    ts.WriteFile("PLN", pln);
    ApplyStartupSettings(*ts);
    ts->stonemodel.Plans.Diameter[0] = 650;
    ts.Prompts().Answers = {PromptAnswer::No};
    // With Yes the same input would store 78 in slot 1, as above, so the unchanged file comes from
    // the answer alone.
    EXPECT_FALSE(CalibrateGaugeDiameter(*ts, "6.45").Calibrated);
    EXPECT_EQ(ts.ReadFile("PLN"), pln);
    EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 100);
}

}  // namespace
