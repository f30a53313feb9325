// The bruting panel's small controls: zoom and transparency, the guide lines and the brut line,
// the panel's safety and off-time boxes, "My Auto", the buttons handed on to the side panel, and
// the small windows "Dia Calibration", "Adjusting Para..." and the empty one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "base/numeric.h"
#include "bruting/auto_form17.h"
#include "bruting/auto_form18.h"
#include "bruting/auto_form3.h"
#include "bruting/auto_form5.h"
#include "bruting/auto_form61.h"
#include "bruting/bruting_services.h"
#include "bruting/panel_controls.h"
#include "core/commands/commands_services.h"
#include "core/register/auto_form10.h"
#include "core/register/register_services.h"
#include "definitions/definitions_services.h"
#include "side_panel_station.h"
#include "test_support.h"

namespace {

// Drives the bruting panel the way an operator would, by clicks, typed keys and focus changes, or
// by calling its handlers directly, then compares the widgets with the shared station state and
// with the side panel. SetUp writes the guide-line setting, brings the register up and only then
// prepares the side panel; tests fetch the panel afterwards through Panel(). The small
// calculations behind the boxes are also checked as plain functions over tables of cases. Each
// test gets its own station, so state carries over only between the steps of one test.
class PanelControls : public ::testing::Test {
protected:
    void SetUp() override {
        // The guide-line setting as the panel finds it when it loads.
        SetGuideLineSetting(guideLines);
        st.core.MachineModel = 1;
        UpgradeRegister(st);
        LoadRegister(st);
        side = &GetAuto_Form3(st);
        PrepareSidePanelStation(st);
    }
    Auto_Form5& Panel() { return GetAuto_Form5(st); }
    void SetGuideLineSetting(double v) {
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::TableBlocker)] = v;
    }

    TestStation ts;
    // Bound to the station that ts owns, so it has to stay declared after ts: members are
    // initialised in declaration order.
    Station& st = *ts;
    // Not owned here; null until SetUp fetches the side panel from the station.
    Auto_Form3* side = nullptr;
    // Read once, in SetUp. A derived fixture has to change it before then, since a later change no
    // longer reaches the setting.
    double guideLines = 0;
};

class PanelControlsWithGuideLines : public PanelControls {
protected:
    // Set in the constructor because gtest constructs the fixture before it calls SetUp; the
    // base's initial 0 is already in place and is overwritten here.
    PanelControlsWithGuideLines() { guideLines = 1; }
};

TEST_F(PanelControls, ZoomButtonAndItsKeyToggleTheZoomAssistance) {
    Auto_Form5& b = Panel();
    EXPECT_EQ(b.Command2->text(), "Normal");
    st.measurement.ZoomPicture = QImage(40, 20, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it is painted white first; otherwise the later check
    // for black could pass without any clearing.
    st.measurement.ZoomPicture.fill(Qt::white);
    const struct {
        const char* caption;
        bool zooming;
    } clicks[] = {{"ZOOM", true}, {"NORMAL", false}, {"ZOOM", true}};
    // The caption names the state just entered, not what the next click does. The three clicks end
    // zooming, and the picture is still black from the second one.
    for (const auto& c : clicks) {
        QTest::mouseClick(b.Command2, Qt::LeftButton);
        EXPECT_EQ(b.Command2->text(), c.caption);
        EXPECT_EQ(st.measurement.ZoomActive, c.zooming);
    }
    EXPECT_EQ(st.measurement.ZoomPicture.pixelColor(5, 5), QColor(Qt::black))
        << "NORMAL clears the zoom picture";
    // Either letter case toggles. Zoom is on after the three clicks, so the first key turns it off
    // and the second turns it on again.
    HandleCommandKey(st, 'z');
    EXPECT_EQ(b.Command2->text(), "NORMAL");
    HandleCommandKey(st, 'Z');
    EXPECT_EQ(b.Command2->text(), "ZOOM");
}

TEST_F(PanelControls, OpaqueSwitchesBetweenColourKeyAndTheDiamondOpacity) {
    Auto_Form5& b = Panel();
    // A reference into the table, so the checks below see what the panel writes there.
    auto& diamond = st.measurement.OverlayColorTable[0];
    diamond.Opacity = 70;
    diamond.Fill = 0;
    // Fill goes from 0 to 1 and the window takes its alpha from the diamond's opacity, 70. The key
    // 'o' runs the same switch back, to the colour key.
    QTest::mouseClick(b.Command3, Qt::LeftButton);
    EXPECT_EQ(diamond.Fill, 1);
    EXPECT_EQ(st.measurement.MainTransparency.Flags, 2);
    EXPECT_EQ(st.measurement.MainTransparency.Alpha, 70);
    HandleCommandKey(st, 'o');
    EXPECT_EQ(diamond.Fill, 0);
    EXPECT_EQ(st.measurement.MainTransparency.Flags, 1);
    EXPECT_EQ(st.measurement.MainTransparency.ColorKey, 0xFF00FFu);
}

TEST_F(PanelControls, MyPixKeepsBetweenOneAndTen) {
    const struct {
        const char* typed;
        // Comes back only when the typed text is no number, as "abc" gives 3; an empty box gives 1
        // even with 3 remembered.
        const char* remembered;
        const char* result;
    } cases[] = {{"0", "2", "1"},   {"10", "2", "10"}, {"10.5", "2", "1"}, {"1", "2", "1"},
                 {"abc", "3", "3"}, {"", "3", "1"},    {"-4", "2", "1"},   {"7", "2", "7"}};
    // A number outside the range becomes 1 and is not clamped to the nearer end: 10.5 gives 1, not
    // 10.
    for (const auto& c : cases) EXPECT_EQ(MyPixAfterLeaving(c.typed, c.remembered), c.result) << c.typed;

    // Typed by the operator: leaving the box applies it.
    Auto_Form5& b = Panel();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    // Focus, and with it the leaving of a box, works only in an active window, so the panel is
    // shown and activated before the typing.
    b.activateWindow();
    b.TxtMyPix->setFocus();
    // Selects the old text so that the typed digits replace it instead of being added to it.
    QTest::keyClick(b.TxtMyPix, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(b.TxtMyPix, "10.5");
    QTest::keyClick(b.TxtMyPix, Qt::Key_Return);
    EXPECT_TRUE(b.CHKMyAuto->hasFocus()) << "Enter moves on to My Auto";
    EXPECT_EQ(b.TxtMyPix->text(), "1");
}

TEST_F(PanelControls, SafetyBoxRaisesItsScrollAndRefusesText) {
    Auto_Form5& b = Panel();
    // The maximum starts below the 300 typed next. A scroll bar clamps its value to its range, so
    // it can reach 300 only once the maximum has been raised.
    b.ZoetTime->setRange(0, 250);
    b.ZoetTimeVal_text->setText("300");
    ZoetTimeVal_text_LostFocus(st, b);
    EXPECT_EQ(b.ZoetTime->maximum(), 300);
    EXPECT_EQ(b.ZoetTime->value(), 300);
    EXPECT_EQ(b.ZoetTimeVal_text->text(), "300");
    EXPECT_EQ(b.ZTime->maximum(), 300);
    EXPECT_EQ(side->TMICL->text(), num::GeneralText(num::ReadNumber(side->Mic11->text()) -
                                                    num::ReadNumber(side->ZoetTimeVal_text->text())));

    // Not a number: the remembered text comes back.
    b.ZoetTimeVal_text->setText("120");
    // The text to fall back on has to be in the box before this call: 120 is what returns after
    // the bad entry, and leaving the box makes it read-only again.
    SetValueBoxMode(st, b.ZoetTimeVal_text, 1, false);
    b.ZoetTimeVal_text->setText("12x");
    ZoetTimeVal_text_LostFocus(st, b);
    EXPECT_EQ(b.ZoetTimeVal_text->text(), "120");
    EXPECT_EQ(b.ZoetTime->value(), 120);
    EXPECT_TRUE(b.ZoetTimeVal_text->isReadOnly());

    // The off-time box: over the maximum the remembered value stays.
    b.OffTime->setRange(1, 60);
    b.OfftimeVal->setText("5");
    SetValueBoxMode(st, b.OfftimeVal, 1, false);
    b.OfftimeVal->setText("75");
    // Unlike the safety box, this one does not stretch its range: 75 is over 60, so 5 returns,
    // while 42 below is taken.
    OfftimeVal_LostFocus(st, b);
    EXPECT_EQ(b.OfftimeVal->text(), "5");
    EXPECT_EQ(b.OffTime->value(), 5);
    b.OfftimeVal->setText("42");
    OfftimeVal_LostFocus(st, b);
    EXPECT_EQ(b.OffTime->value(), 42);
}

TEST_F(PanelControls, EditorTimeLimitsBoundBothPanels) {
    Auto_Form5& b = Panel();
    auto* editor = qobject_cast<Auto_Form10*>(RegisterHolderWindow(st, 'E'));
    ASSERT_NE(editor, nullptr);
    // Setting the text is enough; the limits reach both panels without Enter or a change of focus.
    editor->TxtMaxZoetTime->setText("400");
    editor->TxtMaxOffTime->setText("90");
    EXPECT_EQ(b.ZoetTime->maximum(), 400);
    EXPECT_EQ(side->ZoetTime->maximum(), 400);
    EXPECT_EQ(b.OffTime->maximum(), 90);
    EXPECT_EQ(side->OffTime->maximum(), 90);
}

TEST_F(PanelControls, WithoutGuideLinesTheBrutLineLiesTheTargetOutsideTheGirdle) {
    Auto_Form5& b = Panel();
    // isHidden() tells whether the option itself was hidden. isVisible() would be false for each
    // option anyway, as the panel is not shown in this test.
    for (QRadioButton* option : b.Option1) EXPECT_TRUE(option->isHidden());
    auto& p = st.stonemodel.Plans;
    p.Obj_Pos_x[0] = 300;
    p.Obj_Pos_y[0] = 450;
    p.Diameter[0] = 400;
    // The safety amount has no part in the expected lines: at 0.1 pixel a micron, 20 would move
    // them by 2 pixels.
    b.ZoetTimeVal_text->setText("20");
    // Mic11 of the panel reads 1 (micron, 0.1 pixel at 100 px/mm). Upright, the line is a column
    // right of the girdle: 300 + 200 + 0.1; lying, a row above it: 450 - 200 - 0.1.
    const std::pair<double, double> cases[] = {{0, 500.1}, {90, 249.9}};
    for (auto [turn, line] : cases) {
        p.Obj_Rot_z[0] = turn;
        ZoetTimeVal_text_Enter(st, b);
        EXPECT_DOUBLE_EQ(st.core.BrutLine, line) << turn;
    }
}

TEST_F(PanelControlsWithGuideLines, GuideLineOptionsPlaceXLineAndBrutLine) {
    Auto_Form5& b = Panel();
    for (QRadioButton* option : b.Option1) EXPECT_FALSE(option->isHidden());
    auto& p = st.stonemodel.Plans;
    const double deg = num::DegreeFactor;
    // Crown height and girdle are percentages of the diameter, hence the factor 0.01 below: 15 and
    // 3 at a diameter of 400 would make 72 pixels.
    const double d = p.Diameter[0], y = p.Obj_Pos_y[0], ch = p.CrownHeight[0], g = p.Girdle[0];
    const double bottom = p.BottomAngle[0], top = p.TopAngle[0];
    const struct {
        int option;
        // The brutLine column is an offset up from the X line. A gap of 0.1 pixel square to a line
        // tilted by an angle measures 0.1 / cos(angle) vertically, so 0.2 at 60 degrees.
        double angle, rotZ, xLine, brutLine;
    } cases[] = {
        {0, 0, -180, y - (ch + g) * d * 0.01, 0.1},
        {1, bottom, 0, y - std::tan(bottom * deg) * d * 0.5, 0.1 / std::cos(bottom * deg)},
        {2, top, -180, y - g * d * 0.01 - std::tan(top * deg) * d * 0.5, 0.1 / std::cos(top * deg)},
    };
    for (const auto& c : cases) {
        PlaceGuideLine(st, c.option);
        EXPECT_EQ(st.bruting.BrutTargetOption, c.option);
        EXPECT_FLOAT_EQ(st.stonemodel.YLineAngle, static_cast<float>(c.angle)) << c.option;
        EXPECT_DOUBLE_EQ(p.Obj_Rot_z[0], c.rotZ);
        EXPECT_FLOAT_EQ(st.core.XLinePosition, static_cast<float>(c.xLine)) << c.option;
        // The panel's Mic11 reads 1 at 100 pixels per mm.
        PlaceBrutLine(st, 1);
        // Measured from the stored X line, not from the table's value, so single-precision
        // rounding of that position does not eat up the narrow tolerance. PlaceGuideLine therefore
        // has to run first.
        EXPECT_NEAR(st.core.BrutLine, st.core.XLinePosition - c.brutLine, 1e-9) << c.option;
    }
    // With no option chosen the brut line stays.
    st.bruting.BrutTargetOption = -1;
    // An arbitrary mark that would be overwritten if the line were placed.
    st.core.BrutLine = 123;
    PlaceBrutLine(st, 1);
    EXPECT_EQ(st.core.BrutLine, 123);
    // A click places the line through the refresh.
    QTest::mouseClick(b.Option1[0], Qt::LeftButton);
    EXPECT_EQ(st.bruting.BrutTargetOption, 0);
    EXPECT_EQ(st.stonemodel.YLineAngle, 0);
}

TEST_F(PanelControls, ButtonsHandTheirClickToTheSidePanel) {
    Auto_Form5& b = Panel();
    // Captions are read before the clicks, because the test asks only that each click changes the
    // side panel's own button.
    const QString plan = side->Command11->text(), rear = side->Command12->text();
    QTest::mouseClick(b.Command11, Qt::LeftButton);
    EXPECT_NE(side->Command11->text(), plan);
    QTest::mouseClick(b.Command12, Qt::LeftButton);
    EXPECT_NE(side->Command12->text(), rear);
    QTest::mouseClick(b.Command7, Qt::LeftButton);
    EXPECT_EQ(side->Command7->text(), "FLIP");
    EXPECT_EQ(st.stonemodel.Plans.Obj_Rot_z[1], 90);
}

TEST_F(PanelControls, FeedLabelDoubleClickTogglesMyAuto) {
    Auto_Form5& b = Panel();
    b.CHKMyAuto->setChecked(false);
    QTest::mouseDClick(b.tmic, Qt::LeftButton);
    EXPECT_TRUE(b.CHKMyAuto->isChecked());
    EXPECT_EQ(b.tmic->palette().color(QPalette::Text), QColor(255, 0, 0));
    // The handler called directly undoes what the real double click did; the label's colour
    // follows the box, red when checked and green when not.
    tmic_DblClick(st);
    EXPECT_FALSE(b.CHKMyAuto->isChecked());
    EXPECT_EQ(b.tmic->palette().color(QPalette::Text), QColor(0, 200, 0));
}

TEST_F(PanelControls, RightPressOnTheFeedLabelOpensTheStepListAtTheCurrentStep) {
    Auto_Form5& b = Panel();
    // A child widget counts as visible only while its window is shown, so the list could not pass
    // the check below without this.
    b.show();
    SetHeldRegisterText(st, RegisterLine::FeedMSteps, "16");
    tmic_MouseDown(st, 1, 0, 5, 5);  // a left press opens nothing
    EXPECT_FALSE(b.FeedSteps->isVisible());
    tmic_MouseDown(st, 2, 0, 5, 5);
    ASSERT_TRUE(b.FeedSteps->isVisible());
    // currentItem() is null when no entry is selected, so this stops the test before the text is
    // read.
    ASSERT_NE(b.FeedSteps->currentItem(), nullptr);
    EXPECT_EQ(b.FeedSteps->currentItem()->text(), "16");
}

// The two texts are the whole and decimal digits of one ratio, which is scaled by actual /
// measured: 10.1 * 4.4 / 4.0 = 11.11 gives "11" and "11", and 10.1 * 8 / 4 = 20.2 gives "20" and
// "2". A measured size that is zero, negative, empty or no number is refused.
TEST_F(PanelControls, CaliberCorrection) {
    const struct {
        const char *rat11, *rat12, *actual, *measured;
        bool accepted;
        const char *new11, *new12;
    } cases[] = {
        {"10", "1", "4.4", "4.0", true, "11", "11"}, {"10", "1", "8", "4", true, "20", "2"},
        {"10", "0", "4", "4", true, "10", "0"},      {"10", "1", "4.4", "0", false, "", ""},
        {"10", "1", "4.4", "", false, "", ""},       {"10", "1", "4.4", "abc", false, "", ""},
        {"10", "1", "4.4", "-2", false, "", ""},
    };
    for (const auto& c : cases) {
        QString r11, r12;
        EXPECT_EQ(CorrectCaliber(c.rat11, c.rat12, c.actual, c.measured, r11, r12), c.accepted) << c.measured;
        if (!c.accepted) continue;
        EXPECT_EQ(r11, c.new11) << c.actual << "/" << c.measured;
        EXPECT_EQ(r12, c.new12) << c.actual << "/" << c.measured;
    }
}

TEST_F(PanelControls, DiaCalibrationRefusesAMeasuredZero) {
    auto& w = st.windows.Get<Auto_Form17>(st);
    // Has to be filled before the window is shown, since both diameter boxes take their first text
    // from it.
    side->ScMainP[0]->setText("4.0");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.ScDiaMeasure->text(), "4.0");
    EXPECT_EQ(w.ScDiaActual->text(), "4.0");
    w.Rat11->setText("10");
    w.Rat12->setText("1");
    w.ScDiaActual->setText("4.4");
    QTest::keyClick(w.ScDiaActual, Qt::Key_Return);
    EXPECT_EQ(w.Rat11->text(), "11");
    EXPECT_EQ(w.Rat12->text(), "11");
    // The register keeps what the boxes hold.
    CollectRegisterValues(st);
    EXPECT_EQ(RegisterValue(st, 169), "11");

    w.ScDiaMeasure->setText("0");
    // The history may already hold prompts, so the refusal is counted as exactly one more.
    const size_t asked = ts.Prompts().History.size();
    QTest::keyClick(w.ScDiaActual, Qt::Key_Return);
    ASSERT_EQ(ts.Prompts().History.size(), asked + 1);
    EXPECT_EQ(ts.Prompts().History.back().Title, "Dia Calibration");
    EXPECT_EQ(w.Rat11->text(), "11");
    EXPECT_EQ(w.Rat12->text(), "11");
    QTest::mouseClick(w.OK, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(PanelControls, SmallWindowsOfTheMachine) {
    auto& adjust = st.windows.Get<Auto_Form18>(st);
    adjust.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&adjust));
    EXPECT_EQ(adjust.windowTitle(), "Adjusting Para...");
    QTest::mouseClick(adjust.OK, Qt::LeftButton);
    EXPECT_FALSE(adjust.isVisible());
    auto& empty = st.windows.Get<Auto_form61>(st);
    // This window is only created, never shown; title and flags can be read without that.
    EXPECT_EQ(empty.windowTitle(), "Form3");
    EXPECT_FALSE(empty.windowFlags() & Qt::WindowStaysOnTopHint);
}

}  // namespace
