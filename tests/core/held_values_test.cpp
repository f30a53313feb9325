// The held register values live in the station: a station that never makes the bruting windows
// holds their lines, checks a value as their controls would, and a window made later shows them.
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QScrollBar>
#include <functional>
#include <gtest/gtest.h>

#include "core/register/register_services.h"
#include "core/register/register_transfer.h"
#include "register_test_support.h"

namespace {

// A station with the fixture register loaded, whose bruting and video holder windows are made
// only once AllowWindows is called (or, with windows, as the station makes them).
struct RegisterStation {
    TestStation ts;
    Station& st = *ts;
    std::function<QWidget*(char, bool)> makeHolder = st.events.RegisterHolder;
    explicit RegisterStation(bool windows) {
        if (!windows) st.events.RegisterHolder = [](char, bool) -> QWidget* { return nullptr; };
        ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
        StartRegister(st);
    }
    void AllowWindows() { st.events.RegisterHolder = makeHolder; }
};

TEST(HeldValues, LinesOfWindowsNotMadeAreHeldAndShownWhenTheWindowIsMade) {
    RegisterStation r(false);
    Station& st = r.st;
    EXPECT_TRUE(r.ts.Prompts().History.empty());
    EXPECT_EQ(MadeRegisterHolderWindow(st, 'B'), nullptr);
    EXPECT_EQ(MadeRegisterHolderWindow(st, 'S'), nullptr);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M1Speed), 1200);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::AutoDirection), 1);
    EXPECT_EQ(HeldRegisterText(st, RegisterLine::JobTime), "12.5");
    EXPECT_EQ(HeldRegisterText(st, RegisterLine::StartTime), "10:15:00");
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::MotorCounter1), -3);
    EXPECT_FLOAT_EQ(st.core.MoveStepSize, 10.0f);  // POS_STEP 4: the fifth step of the list, "10"

    SetHeldRegisterText(st, RegisterLine::M1Speed, "900");
    SetHeldValue(st, RegisterLine::JobTime, "42.25");
    r.AllowWindows();
    auto* mOne = Holder<QScrollBar>(st, 'B', "MOne");
    ASSERT_NE(mOne, nullptr);
    EXPECT_EQ(mOne->value(), 900);
    EXPECT_EQ(Holder<QComboBox>(st, 'B', "OpnAuto")->currentIndex(), 1);
    EXPECT_EQ(Holder<QProgressBar>(st, 'B', "ZTime")->value(), 42);
    EXPECT_EQ(HeldRegisterText(st, RegisterLine::JobTime), "42.25");
    // The panel's load puts its motor counters at 1: on the panel and held.
    EXPECT_EQ(RegisterHolderWindow(st, 'B')->property("MotoCnt3").toInt(), 1);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::MotorCounter3), 1);
    EXPECT_EQ(Holder<QComboBox>(st, 'S', "MoveStep")->currentText(), "10");

    // From now on a change on a control is the held value, and the register saves it.
    mOne->setValue(640);
    Holder<QCheckBox>(st, 'B', "ModeCut")->setChecked(true);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::M1Speed), 640);
    EXPECT_EQ(HeldRegisterNumber(st, RegisterLine::ModeCut), 1);
    CollectRegisterValues(st);
    EXPECT_EQ(RegisterValue(st, RegisterLine::M1Speed), "640");
    EXPECT_EQ(RegisterValue(st, RegisterLine::JobTime), "42.25");
}

TEST(HeldValues, AValueIsCheckedAsItsControlChecksIt) {
    // The controls: MOne 1..1500 (lines 120 and 121), OpnAuto three entries (-1 none), a mode box
    // 0 unticked, 1 ticked, 2 greyed, OFF_TIME's leading number 1..60, ZTime a single-precision
    // bar. The fixture holds 1200, 1, 0, 1 and 12.5.
    const struct {
        int Line;
        const char* Text;
        bool Taken;
        const char* Held;
    } cases[] = {
        {RegisterLine::M1Speed, "2000", false, "1500"},  // a scroll bar comes to its nearest end
        {RegisterLine::M1Speed, "0", false, "1"},        {RegisterLine::M1Speed, "fast", false, "1200"},
        {RegisterLine::AutoDirection, "3", false, "1"},  {RegisterLine::AutoDirection, "-1", true, "-1"},
        {RegisterLine::ModeCut, "2", true, "2"},         {RegisterLine::ModeCut, "3", false, "0"},
        {RegisterLine::OffTime, "12 min", true, "12"},   {RegisterLine::OffTime, "61", false, "60"},
        {RegisterLine::JobTime, "42.25", true, "42.25"}, {RegisterLine::JobTime, "half", false, "12.5"},
    };
    for (bool windows : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "line " << c.Line << " \"" << c.Text << "\""
                                            << (windows ? " shown" : " held alone"));
            RegisterStation r(windows);
            EXPECT_EQ(MadeRegisterHolderWindow(r.st, 'B') != nullptr, windows);
            QString problem;
            EXPECT_EQ(reg::SetHolder(r.st, *reg::HolderOfLine(c.Line), c.Text, &problem), c.Taken);
            EXPECT_EQ(problem.isEmpty(), c.Taken);
            EXPECT_EQ(HeldRegisterText(r.st, c.Line), c.Held);
        }
    }
}

}  // namespace
