// The toolbar window's fit results list and fit button, as the station connects them to the
// fitting workspace: keys, click, double click and Image13. The window is never shown, so the
// clicks come as its list's signals and the button's click().
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/rough_model.h"
#include "measurement/cover_windows.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

TEST(FittingToolbarWindow, TheResultsListKeysAndTheFitButton) {
    TestStation ts;
    Station& st = *ts;
    main14& w = FittingToolbarWindow(st);
    EXPECT_EQ(&w, &FittingToolbarWindow(st));
    st.stonemodel.UserWeight = 0;
    // Insert twice: "Shape Ref" and a fit of yield 1 each, one line each.
    QTest::keyClick(w.lstResults, Qt::Key_Insert);
    QTest::keyClick(w.lstResults, Qt::Key_Insert);
    ASSERT_EQ(w.lstResults->count(), 2);
    EXPECT_EQ(w.lstResults->item(0)->data(Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(w.lstResults->item(0)->text().endsWith("100.00%"));
    // A click selects and enables Restore and Delete of the fitting window.
    w.lstResults->item(1)->setSelected(true);
    emit w.lstResults->itemClicked(w.lstResults->item(1));
    ASSERT_TRUE(st.mapping3d.FitResultList[1].Selected);
    EXPECT_TRUE(st.mapping3d.Fitting->F.RestoreEnabled);
    QTest::keyClick(w.lstResults, Qt::Key_Delete);
    ASSERT_EQ(w.lstResults->count(), 1);
    EXPECT_EQ(w.lstResults->item(0)->data(Qt::UserRole).toInt(), 1);
    // "C" with two Yes answers clears the list.
    ts.Prompts().Answers = {PromptAnswer::Yes, PromptAnswer::Yes};
    QTest::keyClick(w.lstResults, Qt::Key_C);
    EXPECT_EQ(w.lstResults->count(), 0);

    // The fit button on a rough: the sweep's lines, best first.
    auto rough = std::make_shared<clsObject>();
    rough->PlaneHeight = 5;
    for (int i = 0; i < 12; ++i) {
        auto p = std::make_shared<clsPlane>();
        p->SetY(40 - 5 * i);
        for (auto [x, z] : {std::pair{-40, -40}, {40, -40}, {40, 40}, {-40, 40}}) p->AddPoint(x, z);
        rough->Planes().push_back(p);
    }
    FittingWorkspace& ws = *st.mapping3d.Fitting;
    ws.Rough = rough;
    NewRough(st);
    auto& d = st.definitions;
    d.AutoPlanPresets.MinLength = 1.0;
    d.AutoPlanPresets.MaxLength = 1.3f;
    auto& p = st.stonemodel.Plans;
    const int k = st.stonemodel.PlanSlot;
    p.ShapeType[k] = 4;
    p.AspectRatio[k] = 1.1;
    p.Diameter[k] = fitplan::DiameterOf(st, 4, 1.1, 0.4);
    ws.Fitter->PumpIntervalMs = 0;
    w.Check1->setChecked(true);
    w.Image13->click();
    EXPECT_EQ(w.lstResults->count(), 14);
    EXPECT_TRUE(st.mapping3d.StraightFitFlag);
    // A double click restores the line's fit into the plan.
    w.lstResults->item(0)->setSelected(true);
    const auto& best = ws.Results[static_cast<size_t>(w.lstResults->item(0)->data(Qt::UserRole).toInt() - 1)];
    p.Diameter[k] = 1;
    emit w.lstResults->itemDoubleClicked(w.lstResults->item(0));
    EXPECT_NEAR(p.Diameter[k], fitplan::DiameterOf(st, 4, best.AspectRatio, best.Enlargement), 1e-3);
}
