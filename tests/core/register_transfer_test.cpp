#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/register/auto_form12.h"
#include "register_test_support.h"
#include "core/register/register_services.h"

namespace {

TEST(RegisterTransfer, ShowingTheValuesShowsTheOffTimeAgain) {
    // The scroll bar already holds the register's off time, so no change of its value runs the
    // side panel's handler: the show runs it once itself.
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    StartRegister(st);
    auto* offTime = Holder<QScrollBar>(st, 'S', "OffTime");
    auto* shown = Holder<QLineEdit>(st, 'S', "OfftimeVal");
    ASSERT_TRUE(offTime && shown);
    shown->setText("stale");
    ShowRegisterValues(st);
    EXPECT_EQ(shown->text(), QString::number(offTime->value()));
}

TEST(RegisterTransfer, ValuesAppearInTheirHolders) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    StartRegister(st);
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->value(), 1200);
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->maximum(), 1500);
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MTwo")->maximum(), 300);
    EXPECT_EQ(Holder<QScrollBar>(st, 'E', "ScFeedUp")->value(), 7);
    EXPECT_EQ(Holder<QScrollBar>(st, 'E', "ScFeedDown")->value(), 2);
    EXPECT_EQ(Holder<QScrollBar>(st, 'E', "ScFeedDown")->maximum(), 6);
    EXPECT_EQ(Holder<QLineEdit>(st, 'E', "TxtFeedUp")->text(), "7");
    EXPECT_EQ(Holder<QScrollBar>(st, 'L', "ScrBright")->value(), 120);
    EXPECT_EQ(Holder<QLineEdit>(st, 'E', "TxtProgram")->text(), "/data/programs/a,b.STS");
    EXPECT_EQ(Holder<QLineEdit>(st, 'E', "TxtLastRecord")->text(), "57");
    EXPECT_EQ(Holder<QLineEdit>(st, 'S', "ScDia")->text(), "5.123");
    // Line 116 is shown after line 54 and has the last word in the first main box.
    EXPECT_EQ(Holder<QLineEdit>(st, 'S', "ScMainP(0)")->text(), "5.000");
    EXPECT_EQ(Holder<QLineEdit>(st, 'S', "ScMainP(1)")->text(), "41.0");
    EXPECT_EQ(Holder<QLineEdit>(st, 'S', "ScMainTbl")->text(), "57.30");
    EXPECT_EQ(Holder<QComboBox>(st, 'S', "MoveStep")->currentIndex(), 4);
    EXPECT_FLOAT_EQ(st.core.MoveStepSize, 10.0f);
    EXPECT_FLOAT_EQ(st.core.FineStep, 1.0f);
    EXPECT_EQ(st.core.OverlayStyle, 2);
    EXPECT_EQ(Holder<GuideLine>(st, 'G', "Lines(0)")->BorderColor(), 255);
    EXPECT_EQ(Holder<GuideLine>(st, 'G', "Lines(1)")->BorderColor(), 33023);
    EXPECT_EQ(Holder<GuideLine>(st, 'G', "ViewLines(0)")->BorderStyle(), 3);
    EXPECT_EQ(Holder<QLineEdit>(st, 'V', "TxtZeroPixel")->text(), "7");
    EXPECT_EQ(Holder<QLineEdit>(st, 'V', "TxtVideoS(0)")->text(), "576");
    EXPECT_EQ(Holder<QLineEdit>(st, 'A', "ADJPara(0)")->text(), "3");
    EXPECT_EQ(Holder<QLineEdit>(st, 'D', "Rat11")->text(), "10");
    EXPECT_EQ(Holder<QLabel>(st, 'B', "ScStartTime")->text(), "10:15:00");
    EXPECT_EQ(Holder<QProgressBar>(st, 'B', "ZTime")->value(), 12);
    EXPECT_EQ(RegisterHolderWindow(st, 'B')->property("MotoCnt1").toInt(), -3);
    EXPECT_TRUE(Holder<QCheckBox>(st, 'E', "chkwtlabel")->isChecked());
    // "Cutting Mode" is not offered: the bruting panel's CUT box and list are off.
    EXPECT_FALSE(Holder<QCheckBox>(st, 'B', "ModeCut")->isChecked());
    EXPECT_FALSE(Holder<QCheckBox>(st, 'B', "ModeCut")->isEnabled());
    EXPECT_FALSE(Holder<QComboBox>(st, 'B', "OpnCut")->isEnabled());
    EXPECT_EQ(st.core.CuttingModeOff, 1);
    // The cycle file's name shows on the bruting panel.
    EXPECT_EQ(Holder<QLabel>(st, 'B', "LBCyCle")->text(), "default");
    // The register's time limits are the maxima of the side panel's time scroll bars.
    EXPECT_EQ(Holder<QScrollBar>(st, 'S', "OffTime")->maximum(), 60);
    EXPECT_EQ(Holder<QScrollBar>(st, 'S', "ZoetTime")->maximum(), 250);
}

TEST(RegisterTransfer, ValuesComeBackUnchangedThroughASave) {
    TestStation ts;
    const QByteArray original = RegisterFixture("custom.OVK");
    ts.WriteFile(RegisterName, original);
    {
        Station& st = *ts;
        StartRegister(st);
        ASSERT_TRUE(SaveRegister(st));
    }
    EXPECT_EQ(ts.ReadFile(RegisterName), original) << RegisterDiff(ts.ReadFile(RegisterName), original);
    // A new station on the same folder: load and save again.
    Station second(ts->ProgramFolder(), Platform::CreateSimulated());
    WireStation(second);
    StartRegister(second);
    EXPECT_EQ(Holder<QScrollBar>(second, 'B', "MOne")->value(), 1200);
    ASSERT_TRUE(SaveRegister(second));
    EXPECT_EQ(ts.ReadFile(RegisterName), original) << RegisterDiff(ts.ReadFile(RegisterName), original);
}

TEST(RegisterTransfer, EditedHolderValuesReachTheFile) {
    TestStation ts;
    Station& st = *ts;
    StartRegister(st);
    Holder<QScrollBar>(st, 'B', "MOne")->setValue(1234);
    Holder<QLineEdit>(st, 'E', "TxtM4Steps")->setText("4321");
    Holder<QCheckBox>(st, 'E', "CHKSDiamond")->setChecked(true);
    Holder<QComboBox>(st, 'B', "OpnZoet")->setCurrentIndex(0);
    Holder<GuideLine>(st, 'G', "Lines(5)")->SetBorderColor(65280);
    Holder<QLineEdit>(st, 'S', "ScMainP(0)")->setText("6.500");
    SetHeldValue(st, RegisterLine::MotorCounter3, "17");  // the run keeps its motor counters
    ASSERT_TRUE(SaveRegister(st));
    const auto lines = RegisterLines(ts.ReadFile(RegisterName));
    ASSERT_EQ(lines.size(), 212);
    EXPECT_EQ(lines[0], "[ 0  ] M1_SPEED~1234");
    EXPECT_EQ(lines[13], "[ 13 ] OPN_ZOET~0");
    EXPECT_EQ(lines[20], "[ 20 ] M4steps~4321");
    EXPECT_EQ(lines[47], "[ 47 ] M3_POSITION~17");
    EXPECT_EQ(lines[116], "[ 116 ] DIAMETER_RQR~6.500");
    EXPECT_EQ(lines[207], "[ 207 ] CROWN_LINE_COLOR~65280");
    EXPECT_EQ(lines[210], "[ 210 ] SMALL_DIAMOND~1");
    // The lines no window holds keep their text.
    EXPECT_EQ(lines[144], "[ 144 ] MOVE_STYLE~True");
    EXPECT_EQ(lines[137], "[ 137 ] REAL_TIME~TRUE");
}

TEST(RegisterTransfer, ASpeedAboveThePreviousMaximumShowsWithoutARestore) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("speedmax1000.OVK"));
    StartRegister(st);
    ASSERT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->maximum(), 1000);
    ts.WriteFile(RegisterName, RegisterFixture("speed1400.OVK"));
    LoadRegister(st);
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->maximum(), 1500);
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->value(), 1400);
    EXPECT_EQ(st.core.RestoreStage, 0);
    for (const auto& a : ts.Prompts().History) ADD_FAILURE() << a.Text.toStdString();
    EXPECT_EQ(ts.ReadFile(RegisterName), RegisterFixture("speed1400.OVK"));
}

TEST(RegisterTransfer, AValueAHolderCannotTakeIsReportedAndReplacesNothing) {
    TestStation ts;
    Station& st = *ts;
    QByteArray bytes = RegisterFixture("custom.OVK");
    bytes.replace("[ 0  ] M1_SPEED~1200", "[ 0  ] M1_SPEED~9000");
    bytes.replace("[ 9  ] MODE_CUT~0", "[ 9  ] MODE_CUT~yes");
    ts.WriteFile(RegisterName, bytes);
    ts.WriteFile(BackupName, RegisterFixture("backup_good.OVK"));
    StartRegister(st);
    EXPECT_EQ(st.core.RestoreStage, 0);
    EXPECT_EQ(ts.ReadFile(RegisterName), bytes);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    const QString text = ts.Prompts().History[0].Text;
    EXPECT_TRUE(text.contains("0 \"9000\" (outside 1..1500)")) << text.toStdString();
    EXPECT_TRUE(text.contains("9 \"yes\"")) << text.toStdString();
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MOne")->value(), 1500);
    EXPECT_EQ(Holder<QScrollBar>(st, 'B', "MTwo")->value(), 113);
}

}  // namespace
