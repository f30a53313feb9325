// The fitting workspace on the running station: the view snapshots through the "LASER" label and
// "Map3d" > "&refresh all views", and a rough opened through the hidden "3D&Mapping" > "L&oad"
// and saved through "&Rough" > "&Save 3D File".
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "test_support.h"

namespace {

// The eight snapshot files, each with the shape's outline drawn on white.
void ExpectEightSnapshots(TestStation& ts) {
    std::vector<QImage> pictures;
    for (int n = 0; n <= 7; ++n) {
        const QImage p(ts->FilePath("p" + QString::number(n) + ".bmp"));
        ASSERT_FALSE(p.isNull()) << n;
        EXPECT_EQ(p.size(), QSize(FittingDisplayWidth, FittingDisplayHeight));
        int dark = 0;
        for (int y = 0; y < p.height(); ++y)
            for (int x = 0; x < p.width(); ++x) dark += qGreen(p.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100) << "p" << n << ".bmp holds no outline";
        pictures.push_back(p);
    }
    EXPECT_NE(pictures[0], pictures[1]);  // top and front differ
}

void RemoveSnapshots(TestStation& ts) {
    for (int n = 0; n <= 7; ++n) QFile::remove(ts->FilePath("p" + QString::number(n) + ".bmp"));
}

}  // namespace

TEST(FittingEndToEnd, LaserAndRefreshAllViewsWriteTheSnapshotsOfTheCurrentPlan) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    main1& w = GetMain1(*ts);
    // The current plan an oval (F4, with fancy shapes on): a Brilliant's shape has no facets of
    // its own to draw.
    ts->definitions.GeneralSettings[SlotIndex(GeneralSlot::Fancy)] = 1;
    HandleShortcutKey(*ts, 115, 0);
    const int type = ts->stonemodel.Plans.ShapeType[ts->stonemodel.PlanSlot];
    RemoveSnapshots(ts);
    QTest::mouseClick(w.Label3, Qt::LeftButton);
    ExpectEightSnapshots(ts);
    ASSERT_TRUE(ts->mapping3d.Fitting && ts->mapping3d.Fitting->Shape);
    RemoveSnapshots(ts);
    convertto_Click(*ts);
    EXPECT_EQ(ts->mapping3d.Fitting->Shape->ShapeType(),
              ts->stonemodel.Plans.ShapeType[ts->stonemodel.PlanSlot]);
    EXPECT_GE(type, 1);
    MainMenuItem(*ts, "mnuMap3dRefresh")->trigger();
    ExpectEightSnapshots(ts);
}

TEST(FittingEndToEnd, ARoughOpenedThroughLoadIsSavedThroughSave3DFile) {
    TestStation ts;
    ASSERT_TRUE(LoadMainWindow(*ts));
    // A rough in a folder the operator chose in the main window's file dialog.
    clsObject rough;
    rough.PlaneHeight = 5;
    rough.ObjectName = "chosen";
    for (int i = 0; i < 7; ++i) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(30 - 5 * i);
        for (auto [x, z] : {std::pair{-20, -25}, {22, -25}, {22, 24}, {-20, 24}}) p->AddPoint(x, z);
        rough.Planes().push_back(p);
    }
    const QString folder = ts->FilePath("roughs/stone1");
    QDir().mkpath(folder);
    ASSERT_TRUE(rough.SaveToFile(QDir(folder).filePath("1.3dd")));
    ts->core.MainDialogFile = QDir(folder).filePath("0.jpg");
    MainMenuItem(*ts, "mnuMapLoad")->trigger();
    ASSERT_TRUE(ts->mapping3d.Fitting && ts->mapping3d.Fitting->Rough);
    QFile::remove(ts->FilePath("1.3dd"));
    MainMenuItem(*ts, "mnuSave3D")->trigger();
    clsObject back;
    ASSERT_TRUE(back.LoadFromFile(ts->FilePath("1.3dd"))) << back.StatusText().toStdString();
    EXPECT_EQ(back.FileBytes(), rough.FileBytes());
}
