// The export windows: "Save as..." onto an existing profile, "Delete Profile" with nothing
// chosen, and the supervisor password that shows "&Settings".
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "records/export_windows.h"
#include "test_support.h"

namespace {

// Runs the export dialogs on a test station whose profiles file is set in SetUp, before a test
// stores any profile. Prompts take their answers from lists filled beforehand and are recorded in
// History, which the tests then read.
class ExportWindows : public ::testing::Test {
protected:
    TestStation ts;
    Station& st = *ts;
    void SetUp() override { st.seams.ExportProfilesFile = st.FilePath("profiles.ini"); }
};

TEST_F(ExportWindows, SaveAsOntoAnExistingNameOverwritesThatProfileOnly) {
    ExportProfile a, b;
    a.Tag = "A";
    b.Tag = "B";
    ASSERT_TRUE(SaveExportProfile(st, "Alpha", a));
    ASSERT_TRUE(SaveExportProfile(st, "Beta", b));
    FrmDiaData& w = ShowStoneDataExport(st);
    ASSERT_EQ(w.CmbProfile->count(), 2);
    FrmSeting setting(st, w);
    // Beta is chosen and edited, then saved as "ALPHA" with Yes.
    setting.CmbProfile->setCurrentIndex(1);
    // Setting the index in code does not emit Qt's activated signal, so the handler is called
    // directly.
    setting.CmbProfile_Click();
    setting.TxtTag->setText("new");
    // Both answers must be in place before the trigger: the name, then Yes to overwriting. "ALPHA"
    // matches "Alpha" despite its case, so the count stays 2 and the stored spelling is kept.
    ts.Prompts().TextAnswers = {"ALPHA"};
    ts.Prompts().Answers = {PromptAnswer::Yes};
    setting.mnuSaveAs->trigger();
    EXPECT_EQ(setting.CmbProfile->count(), 2);
    EXPECT_EQ(GetProfiles(st), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(ReadExportProfile(st, "Alpha").Tag, "new");
    EXPECT_EQ(ReadExportProfile(st, "Beta").Tag, "B");
}

TEST_F(ExportWindows, DeleteWithNothingChosenIsRefused) {
    SetLastProfile(st, "Gone");
    SetSupervisorPassword(st, "pw");
    FrmDiaData& w = ShowStoneDataExport(st);
    FrmSeting setting(st, w);
    ASSERT_EQ(setting.CmbProfile->count(), 0);
    setting.mnuDelete->trigger();
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Buttons, PromptButtons::Ok);
    // The refusal leaves the remembered name alone, even though no profile is stored under it.
    EXPECT_EQ(LastProfile(st), "Gone");
    EXPECT_TRUE(SupervisorPasswordMatches(st, "pw"));
}

TEST_F(ExportWindows, SupervisorPasswordShowsSettings) {
    SetSupervisorPassword(st, "pw");
    FrmDiaData& w = ShowStoneDataExport(st);
    EXPECT_FALSE(w.mnuSettings->menuAction()->isVisible());
    FrmPassword wrong(st);
    QTest::keyClicks(wrong.Text1, "px");
    wrong.BtnOK_Click();
    EXPECT_EQ(wrong.result(), QDialog::Rejected);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Invalid Password");
    QObject operatorHand;  // its answer is given in this test, or never
    // The menu action below blocks while its modal dialog is open, so the typing is scheduled
    // first; the zero timer fires once the dialog's event loop runs.
    QTimer::singleShot(0, &operatorHand, [] {
        auto* p = qobject_cast<FrmPassword*>(QApplication::activeModalWidget());
        if (!p) return;
        QTest::keyClicks(p->Text1, "pw");
        p->BtnOK_Click();
    });
    w.mnuPassword->trigger();
    EXPECT_TRUE(w.mnuSettings->menuAction()->isVisible());
}

}  // namespace
