// The jobs the keys start on the bruting panel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>

#include "bruting/auto_form5.h"
#include "bruting/bruting_services.h"
#include "test_support.h"

TEST(BrutingJobs, AJobTicksItsModeAloneAndChoosesItsOption) {
    struct Case {
        const char* what;
        BrutingMode mode;
        int option;
        bool cutEnabled;
        bool cut, zoet;       // the boxes after
        int opnCut, opnZoet;  // the option lists after
    } cases[] = {
        {"CUT forward", BrutingMode::Cut, 1, true, true, false, 1, 0},
        {"CUT reverse", BrutingMode::Cut, 2, true, true, false, 2, 0},
        {"ZOET", BrutingMode::Zoet, 1, true, false, true, 0, 1},
        // A disabled CUT box is still ticked and its option chosen; the job goes no further.
        {"CUT, box disabled", BrutingMode::Cut, 2, false, true, false, 2, 0},
        {"ZOET, CUT box disabled", BrutingMode::Zoet, 1, false, false, true, 0, 1},
    };
    for (const Case& c : cases) {
        TestStation ts;
        Auto_Form5& b = GetAuto_Form5(*ts);
        // Every box ticked beforehand, the option lists at their first entries.
        for (QCheckBox* box : {b.ModeAuto, b.ModeCut, b.ModeZoet}) box->setChecked(true);
        b.OpnCut->setCurrentIndex(0);
        b.OpnZoet->setCurrentIndex(0);
        b.ModeCut->setEnabled(c.cutEnabled);
        StartBrutingJob(*ts, c.mode, c.option);
        EXPECT_FALSE(b.ModeAuto->isChecked()) << c.what;
        EXPECT_EQ(b.ModeCut->isChecked(), c.cut) << c.what;
        EXPECT_EQ(b.ModeZoet->isChecked(), c.zoet) << c.what;
        EXPECT_EQ(b.OpnCut->currentIndex(), c.opnCut) << c.what;
        EXPECT_EQ(b.OpnZoet->currentIndex(), c.opnZoet) << c.what;
    }
}
