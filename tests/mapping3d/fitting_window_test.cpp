// The fitting window, never shown (so its buttons are pressed with click()): its controls show the workspace
// and its buttons and menus run the workspace's commands.
#include <QTest>
#include <gtest/gtest.h>

#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/frm_shape_fitter.h"
#include "test_support.h"

TEST(FittingWindow, ItLoadsTheWorkspaceAndItsControlsRunTheCommands) {
    TestStation ts;
    Station& st = *ts;
    frmShapeFitter& w = st.windows.Get<frmShapeFitter>(st);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Fitting - ORVIK");
    ASSERT_TRUE(FittingWorkspaceLoaded(st));
    EXPECT_EQ(w.findChild<QLineEdit*>("txtDensity")->text(), "10");
    EXPECT_EQ(w.cboShapeType->count(), 11);
    EXPECT_EQ(w.cboShapeType->itemText(10), "Tril");
    EXPECT_EQ(w.cboShapeType->itemData(10).toInt(), 11);
    // "Hide &Results" twice: the results frame again, and its caption.
    w.hidere->trigger();
    EXPECT_EQ(w.hidere->text(), "Show &Results");
    EXPECT_FALSE(st.mapping3d.Fitting->F.FittingFrame);
    w.hidere->trigger();
    EXPECT_EQ(w.hidere->text(), "Hide &Results");
    EXPECT_TRUE(st.mapping3d.Fitting->F.FittingFrame);
    // "&Image Settings" shows the settings frame, its "OK" hides it.
    w.mnuSettings->trigger();
    EXPECT_TRUE(st.mapping3d.Fitting->F.SettingsFrame);
    w.cmdSettingsOK->click();
    EXPECT_FALSE(st.mapping3d.Fitting->F.SettingsFrame);
    // The lock boxes and the options set the fitter's bits.
    for (QCheckBox* b : {w.chkLockShift[0], w.chkLockShift[1], w.chkLockShift[2], w.chkLockRot[0],
                         w.chkLockRot[1], w.chkLockRot[2]})
        b->click();
    EXPECT_EQ(st.mapping3d.Fitting->Fitter->LockOptions, 63);
    w.optFitOption[1]->click();
    EXPECT_EQ(st.mapping3d.Fitting->Fitter->FitOptions, 1 | 2 | 8);
    w.chkFitWhilePos->click();
    EXPECT_EQ(w.chkPosFWP->isChecked(), w.chkFitWhilePos->isChecked());
    // "Save" stores the shape as a fit; a preset option turns the view.
    w.cmdShapeSave->click();
    EXPECT_EQ(st.mapping3d.FitResultList.size(), 1u);
    w.OPTPRESET[2]->click();
    EXPECT_EQ(w.scrViewRotX->value(), -90);
    EXPECT_EQ(st.core.ViewAngle, 90);
    // A radius that is not a number is refused in the status panel.
    w.txtRadius->setFocus();
    QTest::keyClicks(w.txtRadius, "x");
    emit w.txtRadius->editingFinished();
    EXPECT_EQ(st.mapping3d.Fitting->F.Status, "Enter a numeric value");
    EXPECT_EQ(ts.Prompts().Beeps, 1);
}
