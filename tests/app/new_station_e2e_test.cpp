// What a new program folder holds: every shape key gives the usual plan of its cut from the
// shape's own tables, with no message; the overlay and weight box have colours one can see.
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "definitions/definitions_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

TEST(NewStation, EveryShapeKeyGivesTheUsualPlanOfItsCutWithNoMessage) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // A new folder holds no planning export: start-up's problem list says so, once, and nothing else.
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.endsWith(
        "Test.txt is absent !!! Please export from the outside planning program"));
    ts.Prompts().History.clear();
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;  // F2 to F8 as well
    // The first standard set of each shape: the proportions the shape key itself sets (the
    // Princess's crown at 22 degrees, where a plan's crown angle begins at 20). For the step
    // shapes (Baguette on) the pavilion value is the pavilion depth in per cent.
    struct Case {
        Qt::Key key;
        int16_t shape;
        double pavilion, crown, crownHeight, girdle;
    } cases[] = {
        {Qt::Key_F1, 1, 40.8, 34.5, 15, 3.5},   {Qt::Key_F2, 2, 41, 34.5, 14.4, 5},
        {Qt::Key_F3, 3, 41, 34.5, 14.4, 5},     {Qt::Key_F4, 4, 41, 34.5, 14.4, 5},
        {Qt::Key_F5, 5, 41, 34.5, 14.4, 5},     {Qt::Key_F6, 6, 41, 22, 8, 2.5},
        {Qt::Key_F7, 7, 45.3, 40, 13, 2},       {Qt::Key_F8, 8, 49.5, 40, 14.3, 2},
        {Qt::Key_F9, 9, 41, 34, 12, 4},         {Qt::Key_F10, 10, 40, 31, 10.9, 2.5},
        {Qt::Key_F11, 11, 41.2, 35, 14.4, 4.2}, {Qt::Key_F12, 12, 40, 34, 12.9, 3.6},
    };
    const auto& p = st.stonemodel.Plans;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        ts.Prompts().History.clear();
        QTest::keyClick(&GetMain1(st), c.key);
        EXPECT_TRUE(ts.Prompts().History.empty()) << ts.Prompts().History[0].Text.toStdString();
        EXPECT_EQ(p.ShapeType[0], c.shape);
        EXPECT_DOUBLE_EQ(p.BottomAngle[0], c.pavilion);
        EXPECT_FLOAT_EQ(p.TopAngle[0], c.crown);
        EXPECT_DOUBLE_EQ(p.CrownHeight[0], c.crownHeight);
        EXPECT_DOUBLE_EQ(p.Girdle[0], c.girdle);
        // Graded with the shape's own class table, every proportion lies in its EX band.
        EXPECT_EQ(st.stonemodel.OverallCutClass, 5);
    }
    UnloadMainWindow(st);
}

TEST(NewStation, TheOverlayAndTheWeightBoxHaveColoursOneCanSee) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // Palette colours that are neither black nor the video's see-through magenta (13).
    for (GeneralSlot slot :
         {GeneralSlot::FirstPlanColour, GeneralSlot::FirstPassColour, GeneralSlot::XLineColour,
          GeneralSlot::PositionLineColour, GeneralSlot::CrossColour}) {
        const double c = Setting(st, slot);
        EXPECT_TRUE(c > 0 && c <= 15 && c != 13) << SlotIndex(slot);
    }
    // The guide lines show before any stone is loaded.
    for (int i = 0; i < 6; ++i) {
        const OverlayColor& o = st.measurement.OverlayColorTable[i];
        EXPECT_GT(o.Opacity, 0) << i;
        EXPECT_NE(o.Color, 0u) << i;
        EXPECT_NE(o.Color, 0xFF00FFu) << i;
    }
    // The weight box: text and back colours apart.
    QLineEdit* weight = GetAuto_Form3(st).ScWeight;
    EXPECT_NE(weight->palette().color(QPalette::Text), weight->palette().color(QPalette::Base));
    UnloadMainWindow(st);
}
