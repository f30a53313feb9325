// What the lower rooms tell reaches the rooms above them on a station as the program wires it.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "display/display_services.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

struct WiredStation {
    TestStation ts;
    Station& st = *ts;
    WiredStation() {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        st.definitions.PixelsPerMm = 100;
        st.measurement.ScaleHeight = 700;
    }
};

TEST(RoomEvents, ARefreshReadsTheSidePanelAndShowsItsResultsThereAndInTheView) {
    WiredStation w;
    Auto_Form3& panel = GetAuto_Form3(w.st);
    panel.FeedMotorVal_text->setText("37");
    panel.ScWeight->setText("stale");
    const int redraws = w.st.display.RedrawCount;

    RefreshProportions(w.st);

    // The feed figure typed in the panel is what the refresh computed from.
    EXPECT_EQ(w.st.core.Job.Fed.Value, 37);
    EXPECT_EQ(w.st.stonemodel.Panel.At("TxtPix"), num::Format(w.st.core.Job.Target.Value - w.st.core.Job.Safety.Value - 37, u".0"));
    EXPECT_EQ(panel.ScWeight->text(), w.st.stonemodel.Panel.At("ScWeight"));
    EXPECT_NE(panel.ScWeight->text(), "stale");
    EXPECT_EQ(w.st.display.RedrawCount, redraws + 1);
}

TEST(RoomEvents, ANewStoneShowsPlanZeroAloneInTheScene) {
    WiredStation w;
    SetSceneMeshVisible(w.st, 1, false);
    SetSceneMeshVisible(w.st, 2, true);
    ResetStoneModel(w.st);
    EXPECT_TRUE(SceneMeshVisible(w.st, 1));
    EXPECT_FALSE(SceneMeshVisible(w.st, 2));
}

TEST(RoomEvents, ClosingTheGeneralSettingsOpensTheResultDataFile) {
    WiredStation w;
    w.st.definitions.FileDefinition.DataFileName = "stones";
    ASSERT_TRUE(w.st.records.DataFilePath.isEmpty());
    FinishSettingsUnload(w.st);
    EXPECT_TRUE(w.st.records.DataFilePath.endsWith("stones.dpf")) << w.st.records.DataFilePath.toStdString();
}

}  // namespace
