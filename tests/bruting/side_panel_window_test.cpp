// The operator side panel: typed main values, result boxes, job values, plan switches, keys and
// the record paste.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "records/records_services.h"
#include "core/core_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

class SidePanel : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareSidePanelStation(st);
        RecordDispatchedKeys(st, [this](int key, int) { keys.push_back(key); }, DispatchedKeys::Characters);
        panel = &GetAuto_Form3(st);
        panel->show();
        panel->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
        RefreshProportions(st);
    }
    QLineEdit* Box(const QString& name) {
        auto* b = panel->findChild<QLineEdit*>(name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    std::string Text(const QString& name) { return Box(name)->text().toStdString(); }
    // Types into a box as the operator does and leaves it with Enter.
    void Type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    TestStation ts;
    Station& st = *ts;
    Auto_Form3* panel = nullptr;
    std::vector<int16_t> keys;
};

TEST_F(SidePanel, TypedMainValuesUpdateEveryResultBox) {
    const int refreshes = st.stonemodel.RefreshCount;
    Type(panel->ScMainP[0], "6.5");
    Type(panel->ScMainP[1], "41");
    Type(panel->ScMainP[2], "34");
    Type(panel->ScMainP[3], "14.4");
    Type(panel->ScMainP[4], "3.5");
    EXPECT_GE(st.stonemodel.RefreshCount, refreshes + 5);
    const auto& p = st.stonemodel.Plans;
    EXPECT_DOUBLE_EQ(p.Diameter[0], 650);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 41);
    EXPECT_FLOAT_EQ(p.TopAngle[0], 34);
    EXPECT_NEAR(p.CrownHeight[0], 14.4, 1e-6);
    EXPECT_DOUBLE_EQ(p.Girdle[0], 3.5);

    const std::pair<const char*, const char*> expected[] = {
        {"ScDia", "6.500"},     {"ScMainP(0)", "6.500"}, {"ScBotA", "41.0"},       {"ScCrnA", "34.0"},
        {"ScCrnH", "14.4"},     {"ScGrd", "3.5"},        {"ScTbl", "57.3"},        {"ScMainTbl", "57.3"},
        {"ScTblMm", "3.725"},   {"ScTht", "61.4"},       {"ScMainTht", "61.4"},    {"ScThtMm", "3.989"},
        {"ScBotH", "43.5"},     {"ScBotHMm", "2.825"},   {"ScCrnHMm", "0.936"},    {"ScGrdMm", "0.228"},
        {"ScWeight", "1.0300"}, {"ScSpread", "-1.58"},   {"ScDeduc", "0"},         {"ScSize", "+1.0"},
        {"ScCharni", "30"},     {"Text7", "Char= 30"},   {"ScShape", "Brilliant"}, {"ScTilt", "90.00"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(Text(name), text) << name;
    // Every text of the result panel is on its control.
    for (const auto& [name, text] : st.stonemodel.Panel.Text) {
        QWidget* w = panel->ResultControl(name);
        if (auto* box = qobject_cast<QLineEdit*>(w))
            EXPECT_EQ(box->text(), text) << name.toStdString();
        else if (auto* label = qobject_cast<QLabel*>(w))
            EXPECT_EQ(label->text(), text) << name.toStdString();
        else
            ADD_FAILURE() << "no control " << name.toStdString();
    }
    EXPECT_EQ(panel->ScCutOver->palette().color(QPalette::Text), st.stonemodel.Panel.Fore.at("ScCutOver"));
}

TEST_F(SidePanel, TypedValuesGoToPlanZeroWhateverPlanIsCurrent) {
    auto& p = st.stonemodel.Plans;
    st.stonemodel.PlanSlot = 2;
    const double plan2 = p.Diameter[2];
    Type(panel->ScMainP[0], "4.2");
    EXPECT_DOUBLE_EQ(p.Diameter[0], 420);
    EXPECT_DOUBLE_EQ(p.Diameter[2], plan2);
    EXPECT_EQ(Text("ScDia"), "4.200");
}

TEST_F(SidePanel, AMainBoxWithoutANumberIsRefusedAndKeepsThePlan) {
    auto& p = st.stonemodel.Plans;
    const double before = p.BottomAngle[0];
    const QString shown = panel->ScMainP[1]->text();
    panel->ScMainP[1]->setFocus();
    panel->ScMainP[1]->setText("abc");
    QTest::keyClick(panel->ScMainP[1], Qt::Key_Return);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], before);
    EXPECT_EQ(panel->ScMainP[1]->text(), shown);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("Pavilion angle"));
}

TEST_F(SidePanel, MicronTargetSetsTheBrutingLine) {
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_y[0] = 300;
    p.Diameter[0] = 200;
    Type(panel->Mic11, "100");
    EXPECT_DOUBLE_EQ(st.core.BrutLine, 190);
    EXPECT_EQ(Text("Mic11"), "100");
    // A negative target becomes 0: the line on the plan's edge. ("-" typed goes to the command
    // keys, so the text comes from elsewhere.)
    panel->Mic11->setText("-5");
    panel->Mic11->setFocus();
    QTest::keyClick(panel->Mic11, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(st.core.BrutLine, 200);
    EXPECT_EQ(Text("Mic11"), "0");
}

TEST_F(SidePanel, NothingLeftToFeedShowsAnEmptyBarNotABusyOne) {
    struct Case {
        const char* target;
        int zoet, maximum;
    } cases[] = {{"100", 40, 60}, {"100", 100, 1}, {"30", 50, 1}};
    for (const Case& c : cases) {
        panel->Mic11->setText(c.target);
        panel->ZoetTime->setValue(c.zoet);
        EXPECT_EQ(panel->FeedPBar->minimum(), 0) << c.zoet;
        EXPECT_EQ(panel->FeedPBar->maximum(), c.maximum) << c.zoet;
        EXPECT_EQ(panel->FeedPBar->value(), 0) << c.zoet;
    }
}

TEST_F(SidePanel, JobValuesAndTheirScrollBars) {
    panel->OfftimeVal->setReadOnly(false);
    Type(panel->OfftimeVal, "0");
    EXPECT_EQ(panel->OffTime->value(), panel->OffTime->minimum());
    EXPECT_EQ(panel->OfftimeVal->text().toInt(), panel->OffTime->minimum());
    EXPECT_TRUE(panel->OfftimeVal->isReadOnly());
    // A double click unlocks the box again.
    QTest::mouseDClick(panel->OfftimeVal, Qt::LeftButton);
    EXPECT_FALSE(panel->OfftimeVal->isReadOnly());

    const int refreshes = st.stonemodel.RefreshCount;
    panel->ZoetTime->setValue(30);
    EXPECT_EQ(Text("ZoetTimeVal_text"), "30");
    EXPECT_EQ(st.stonemodel.RefreshCount, refreshes + 1);
    EXPECT_EQ(st.core.Job.Safety.Value, 30);

    panel->FeedMotorVal_text->setText("25");
    QTest::mouseClick(panel->Lreset, Qt::LeftButton);
    EXPECT_EQ(Text("FeedMotorVal_text"), "0");
}

TEST_F(SidePanel, PlanDisplaySwitches) {
    struct Case {
        const char* p;
        const char* r;
        bool clickP;
        const char* pAfter;
        const char* rAfter;
        int16_t both;
        int slot;
        bool meshVisible;
    } cases[] = {
        {"P_OFF", "R_ON", true, "P_ON", "R_ON", 1, 0, true},
        {"P_OFF", "R_OFF", true, "P_ON", "R_OFF", 0, 0, true},
        {"P_ON", "R_OFF", true, "P_OFF", "R_OFF", 0, 0, false},
        {"P_ON", "R_ON", true, "P_OFF", "R_ON", 0, 1, true},
        {"P_ON", "R_OFF", false, "P_ON", "R_ON", 1, 1, true},
        {"P_OFF", "R_OFF", false, "P_OFF", "R_ON", 0, 1, true},
        {"P_ON", "R_ON", false, "P_ON", "R_OFF", 0, 0, true},
        {"P_OFF", "R_ON", false, "P_OFF", "R_OFF", 0, 0, false},
    };
    for (const auto& c : cases) {
        st.bruting.PlanOn = QString(c.p) == "P_ON";
        st.bruting.RearPlanOn = QString(c.r) == "R_ON";
        SetSceneMeshVisible(st, 1, false);
        QTest::mouseClick(c.clickP ? panel->Command11 : panel->Command12, Qt::LeftButton);
        const std::string where = std::string(c.p) + " " + c.r + (c.clickP ? " P" : " R");
        EXPECT_EQ(panel->Command11->text(), c.pAfter) << where;
        EXPECT_EQ(panel->Command12->text(), c.rAfter) << where;
        EXPECT_EQ(st.display.AllPlansShown, c.both) << where;
        EXPECT_EQ(st.stonemodel.PlanSlot, c.slot) << where;
        EXPECT_EQ(SceneMeshVisible(st, 1), c.meshVisible) << where;
    }
}

TEST_F(SidePanel, PlanTurnButton) {
    auto& p = st.stonemodel.Plans;
    EXPECT_EQ(panel->Command7->text(), " FLIP");
    QTest::mouseClick(panel->Command7, Qt::LeftButton);
    EXPECT_EQ(panel->Command7->text(), "FLIP");
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.Obj_Rot_z[i], 90);
    QTest::mouseClick(panel->Command7, Qt::LeftButton);
    EXPECT_EQ(panel->Command7->text(), "ZER0");
    EXPECT_DOUBLE_EQ(p.Obj_Rot_z[0], -90);  // the current plan, brought into range
    EXPECT_DOUBLE_EQ(p.Obj_Rot_z[1], 270);
    EXPECT_DOUBLE_EQ(p.Obj_Rot_z[2], 270);
}

TEST_F(SidePanel, KeysReachThePanelFirst) {
    QLineEdit* box = panel->ScMainP[1];
    box->setFocus();
    box->clear();
    QTest::keyClick(box, '5');
    EXPECT_EQ(box->text(), "5");
    EXPECT_TRUE(keys.empty());
    QTest::keyClick(box, 'x');
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], 'x');
    EXPECT_EQ(box->text(), "5");

    // "d" puts the diameter box into its editing look with its text selected.
    panel->ScMainP[1]->setFocus();
    QTest::keyClick(panel->ScMainP[1], 'd');
    EXPECT_TRUE(panel->ScMainP[0]->hasFocus());
    EXPECT_EQ(panel->ScMainP[0]->palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(panel->ScMainP[0]->palette().color(QPalette::Text), QColor(230, 227, 229));
    EXPECT_EQ(panel->ScMainP[0]->selectedText(), panel->ScMainP[0]->text());
    EXPECT_EQ(st.bruting.RememberedBoxText, panel->ScMainP[0]->text());
    EXPECT_EQ(keys.size(), 1u);

    // While the probe is on the panel leaves keys alone.
    st.bruting.ProbeOn = true;
    box->setFocus();
    QTest::keyClick(box, 'x');
    EXPECT_EQ(keys.size(), 1u);
    st.bruting.ProbeOn = false;
}

TEST_F(SidePanel, WheelNotchesStepTheMainBoxesAndLeavingAppliesThem) {
    auto wheel = [](QWidget* w, int angle) {
        const QPointF c(w->width() / 2.0, w->height() / 2.0);
        QWheelEvent e(c, w->mapToGlobal(c), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &e);
    };
    struct Case {
        int box;
        const char* before;
        int angle;
        const char* after;
    } cases[] = {
        // A tenth of the box's step a notch (0.01 for the diameter box, 1 for the others).
        {0, "6.5", 120, "6.501"}, {0, "6.5", -240, "6.498"}, {1, "41", 360, "41.3"},
        {4, "3.5", -120, "3.4"},  {2, "34", 60, "34"},  // less than a notch
    };
    for (const Case& c : cases) {
        panel->ScMainP[c.box]->setText(c.before);
        wheel(panel->ScMainP[c.box], c.angle);
        EXPECT_EQ(panel->ScMainP[c.box]->text(), c.after) << c.box << " " << c.angle;
    }
    // The stepped value reaches the plan when the box is left.
    panel->ScMainP[1]->setFocus();
    panel->ScMainP[1]->setText("41");
    wheel(panel->ScMainP[1], 120);
    EXPECT_EQ(st.bruting.LastMainBox, 1);
    panel->ScMainP[2]->setFocus();
    EXPECT_NEAR(st.stonemodel.Plans.BottomAngle[0], 41.1, 1e-5);
    EXPECT_EQ(st.bruting.LastMainBox, 2);

    // Leaving the off time locks it, whether or not it was changed.
    panel->OfftimeVal->setReadOnly(false);
    panel->OfftimeVal->setFocus();
    panel->Mic11->setFocus();
    EXPECT_TRUE(panel->OfftimeVal->isReadOnly());
}

TEST_F(SidePanel, ArrowsAndIconsHandTheirKeys) {
    QTest::mouseClick(panel->Image1[1], Qt::LeftButton);
    QTest::mouseClick(panel->ArrowUp.at(3), Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, 3);
    QTest::mouseClick(panel->ArrowDown.at(43), Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, 43);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], '8');
    EXPECT_EQ(keys[1], '2');

    QTest::mouseClick(panel->Image1[0], Qt::LeftButton);
    QTest::mousePress(panel->RIRPara[2], Qt::LeftButton);
    EXPECT_EQ(keys.back(), 'D');
    // A right press on the last icon turns the table lock over with its border, also when
    // Ctrl+T set the lock (one flag).
    QTest::mousePress(panel->RIRPara[8], Qt::RightButton);
    EXPECT_EQ(keys.back(), '[');
    EXPECT_EQ(st.core.TableLock, 1);
    EXPECT_EQ(panel->RIRPara[8]->frameShape(), QFrame::Box);
    QTest::mousePress(panel->RIRPara[8], Qt::RightButton);
    EXPECT_EQ(st.core.TableLock, 0);
    st.core.TableLock = 1;  // as Ctrl+T leaves it
    QTest::mousePress(panel->RIRPara[8], Qt::RightButton);
    EXPECT_EQ(st.core.TableLock, 0);
    QTest::mouseDClick(panel->RIRPara[4], Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, EditStates::CrownHeight);
}

TEST_F(SidePanel, ResultsPictureDragStopsAtItsLimits) {
    QTest::mouseClick(panel->Image1[1], Qt::LeftButton);
    ASSERT_TRUE(panel->Param2->isVisible());
    ASSERT_FALSE(panel->Param1->isVisible());
    QWidget* pic = panel->Pic2;
    auto send = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(10, y), pic->mapToGlobal(QPointF(10, y)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(pic, &e);
    };
    send(QEvent::MouseButtonPress, 10, Qt::LeftButton);
    send(QEvent::MouseMove, 5000, Qt::LeftButton);
    EXPECT_EQ(pic->y(), 3);  // 50 twips
    send(QEvent::MouseMove, -9000, Qt::LeftButton);
    EXPECT_EQ(pic->y(), -352);  // -5280 twips
    send(QEvent::MouseButtonRelease, 10, Qt::NoButton);
    send(QEvent::MouseMove, 5000, Qt::NoButton);
    EXPECT_EQ(pic->y(), -352);
}

TEST_F(SidePanel, PageSwitchCopiesBoxes) {
    QTest::mouseClick(panel->Image1[1], Qt::LeftButton);
    panel->ScDia->setText("7.000");
    panel->ScTbl->setText("55.5");
    QTest::mouseClick(panel->Image1[0], Qt::LeftButton);
    EXPECT_TRUE(panel->Param1->isVisible());
    EXPECT_EQ(Text("ScMainP(0)"), "7.000");
    EXPECT_EQ(Text("ScMainTbl"), "55.5");
    panel->ScMainP[2]->setText("33.0");
    QTest::mouseClick(panel->Image1[1], Qt::LeftButton);
    EXPECT_EQ(Text("ScCrnA"), "33.0");
}

TEST_F(SidePanel, AlarmBlinkColoursTheWeightBox) {
    st.definitions.GeneralSettings[5] = 12;
    st.core.CriticalFlags = {1, 1, 0};
    BlinkAlarmBoxes(st);
    EXPECT_EQ(panel->ScWeight->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(panel->ScMainP[0]->palette().color(QPalette::Text), QColor(255, 0, 0));
    BlinkAlarmBoxes(st);
    EXPECT_EQ(panel->ScWeight->palette().color(QPalette::Text), QColor(0, 0, 0));
}

const char* const Sample =
    "SI3;101;2.16;63.5;1.48;0.155;8.75;3.39;0.53;15.5;35.50;1.48;43.5;41.02;0.15;4.5;1.92;56.5;0.319;0.292;0."
    "182;0.574";

TEST(RecordPaste, FieldRules) {
    struct Case {
        QString text;
        bool ok;
        const char* entry;
        double diameter;
    } cases[] = {
        {Sample, true, "SI3", 3.39},
        {QString("[lot 7] x]") + Sample, true, "SI3", 3.39},  // after the last "]"
        {"A;2;3;4;5;6;7;8.5;9;10;11;12;13;14;15;16;", true, "A", 8.5},
        {"A;2;3;4;5;6;7;8.5;9;10;11;12;13;14;15;16", false, "", 0},  // 16 has no ";"
        {"A;2;3;4;;6;7;8.5;9;10;11;12;13;14;15;16;", false, "", 0},  // empty field 5 ends it
        {"A;2;3;4;5;6;7;x;9;10;11;12;13;14;15;16;", false, "", 0},   // field 8 not a number
        {"", false, "", 0},
        {"no separators", false, "", 0},
    };
    for (const auto& c : cases) {
        PastedPlanRecord r;
        QString problem;
        EXPECT_EQ(ParsePlanRecord(c.text, r, &problem), c.ok) << c.text.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(problem.isEmpty());
            continue;
        }
        EXPECT_EQ(r.Entry, c.entry);
        EXPECT_DOUBLE_EQ(r.DiameterMm, c.diameter);
    }
    PastedPlanRecord r;
    ASSERT_TRUE(ParsePlanRecord(Sample, r));
    EXPECT_DOUBLE_EQ(r.CrownHeight, 15.5);
    EXPECT_DOUBLE_EQ(r.CrownAngle, 35.5);
    EXPECT_DOUBLE_EQ(r.PavilionAngle, 41.02);
    EXPECT_DOUBLE_EQ(r.Girdle, 4.5);
}

TEST_F(SidePanel, RecordPasteTakesWhatTheOperatorEntered) {
    auto& p = st.stonemodel.Plans;
    panel->Text10->setFocus();
    // Letters typed into the paste box stay there.
    QTest::keyClicks(panel->Text10, "SI3;");
    EXPECT_EQ(panel->Text10->text(), "SI3;");
    EXPECT_TRUE(keys.empty());

    // A record of other values than the built-in sample: those values are taken.
    panel->Text10->setText("K9;1;2;3;4;5;6;4.25;8;13.2;33.5;11;12;40.5;14;2.5;");
    const int refreshes = st.stonemodel.RefreshCount;
    QTest::keyClick(panel->Text10, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(p.Diameter[0], 425);
    EXPECT_DOUBLE_EQ(p.CrownHeight[0], 13.2);
    EXPECT_FLOAT_EQ(p.TopAngle[0], 33.5f);
    EXPECT_DOUBLE_EQ(p.BottomAngle[0], 40.5);
    EXPECT_DOUBLE_EQ(p.Girdle[0], 2.5);
    EXPECT_EQ(st.records.Entry.TxtEntries[11], "K9");
    EXPECT_TRUE(panel->Text10->text().isEmpty());
    EXPECT_EQ(st.stonemodel.RefreshCount, refreshes + 1);
    EXPECT_EQ(Text("ScDia"), "4.250");
    EXPECT_TRUE(ts.Prompts().History.empty());

    // A bad record is reported; the plan and the box keep what they hold.
    const QString bad = "K9;1;2;3;4;5;6;4.25;8;13.2;";
    panel->Text10->setText(bad);
    QTest::mouseClick(panel->Image55, Qt::LeftButton);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("Field 11"));
    EXPECT_EQ(panel->Text10->text(), bad);
    EXPECT_DOUBLE_EQ(p.Diameter[0], 425);
    EXPECT_EQ(st.stonemodel.RefreshCount, refreshes + 1);
}

TEST_F(SidePanel, ToolsAndFrames) {
    panel->MoveStep->setCurrentIndex(5);  // 12.5
    QTest::keyClick(panel->MoveStep, Qt::Key_Return);
    panel->MoveStep_Click();
    EXPECT_FLOAT_EQ(st.core.MoveStepSize, 12.5f);
    EXPECT_FLOAT_EQ(st.core.FineStep, 1.25f);

    QTest::mouseClick(panel->Label4, Qt::LeftButton);
    EXPECT_EQ(panel->Label4->text(), "Y");
    EXPECT_FALSE(panel->Frame1[0]->isVisible());
    EXPECT_FALSE(panel->Frame1[1]->isVisible());
    QTest::mouseClick(panel->Label4, Qt::LeftButton);
    EXPECT_EQ(panel->Label4->text(), "X");
    EXPECT_TRUE(panel->Frame1[1]->isVisible());

    QTest::mouseClick(panel->Label1[2], Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, EditStates::TwoClickDistance);
    EXPECT_TRUE(panel->Label2[0]->isEnabled());
    QTest::mouseClick(panel->Label1[2], Qt::LeftButton);
    EXPECT_EQ(st.core.EditState, EditStates::Position);
    EXPECT_FALSE(panel->Label2[3]->isEnabled());

    QTest::mouseClick(panel->Text4, Qt::LeftButton);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back(), ' ');
    EXPECT_EQ(Text("Text4"), "VAC ON");
    st.stonemodel.VacuumFlag = 1;
    RefreshProportions(st);
    EXPECT_EQ(Text("Text4"), "VAC OFF");
    EXPECT_EQ(panel->Text4->palette().color(QPalette::Base), QColor(Qt::red));
    EXPECT_EQ(panel->Command10->text(), "LOAD ZUZ");
}

}  // namespace

namespace {

// The switches changed with no side panel made are shown by a panel made later; its clicks
// change the state and it shows the state they leave.
TEST(SidePanelView, APanelMadeLaterShowsTheSwitchesAsTheStateHoldsThem) {
    TestStation ts;
    Station& st = *ts;
    PrepareSidePanelStation(st);
    TogglePlanButton(st);
    TurnPlans(st);
    ToggleSideZoom(st);
    ToggleSideFrames(st);
    ToggleTwoClickDistance(st);
    ASSERT_EQ(st.windows.Find<Auto_Form3>(), nullptr);

    Auto_Form3& panel = GetAuto_Form3(st);
    panel.show();
    EXPECT_EQ(panel.Command11->text(), "P_OFF");
    EXPECT_EQ(panel.Command12->text(), "R_ON");
    EXPECT_EQ(panel.Command7->text(), "FLIP");
    EXPECT_EQ(panel.Command9->text(), "ZOOM");
    EXPECT_EQ(panel.Label4->text(), "Y");
    EXPECT_FALSE(panel.Frame1[0]->isVisible());
    EXPECT_FALSE(panel.Frame1[1]->isVisible());
    for (QWidget* l : panel.Label2) EXPECT_TRUE(l->isEnabled());

    QTest::mouseClick(panel.Label4, Qt::LeftButton);
    EXPECT_TRUE(st.bruting.SideFramesShown);
    EXPECT_TRUE(panel.Frame1[1]->isVisible());
    QTest::mouseClick(panel.Command12, Qt::LeftButton);
    EXPECT_FALSE(st.bruting.RearPlanOn);
    EXPECT_EQ(panel.Command12->text(), "R_OFF");
    QTest::mouseClick(panel.Label1[2], Qt::LeftButton);
    EXPECT_FALSE(st.bruting.TwoClickOn);
    for (QWidget* l : panel.Label2) EXPECT_FALSE(l->isEnabled());
}

}  // namespace
