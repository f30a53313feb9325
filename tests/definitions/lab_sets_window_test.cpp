// The lab sets window: groups of per-shape files copied between a lab folder and the program
// folder.
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

#include "definitions/lab_sets.h"
#include "definitions/window_show.h"
#include "test_support.h"

namespace {

// Drives the lab window as an operator would and checks the files it leaves on disk. SetUp turns
// settings access on before it opens the window; each test then writes files into the station's
// folder, names a lab, and calls Press to choose a group and click a command. Results are read
// back from the folder and from the recorded prompts.
struct LabFixture : ::testing::Test {
    TestStation ts{false};
    labo* w = nullptr;
    void SetUp() override {
        ts->core.SettingsAccess = true;
        w = &ShowSingleWindow<labo>(*ts);
    }
    void Press(int group, int button) {
        w->Option1[group]->setChecked(true);
        QTest::mouseClick(w->Command1[button], Qt::LeftButton);
    }
};

TEST_F(LabFixture, SaveCriticalsToANewLabMakesItsFolderAndCopiesTheFilesThereAre) {
    for (const char* name : {"crit", "crit_m", "crit_t"}) ts.WriteFile(name, QByteArray(name) + " table");
    ts.WriteFile("pet0", "not in this group");
    w->Text1->setText("LabA");
    // Group 3 is the critical tables; button 1 saves to the lab and button 0 loads from it.
    Press(3, 1);
    EXPECT_TRUE(QFileInfo(ts.Folder.filePath("LabA")).isDir());
    for (const char* name : {"crit", "crit_m", "crit_t"})
        EXPECT_EQ(ts.ReadFile(QString("LabA/") + name), QByteArray(name) + " table");
    // Exactly three: pet0 exists but belongs to another group, and the absent crit_p must not
    // become an empty file.
    EXPECT_EQ(QDir(ts.Folder.filePath("LabA")).entryList(QDir::Files).size(), 3);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    const auto& told = ts.Prompts().History[0];
    EXPECT_EQ(told.Title, "Successful");
    EXPECT_TRUE(
        told.Text.startsWith("Successful Saving\nCopied: crit, crit_m, crit_t\nNot there, skipped: crit_p"))
        << told.Text.toStdString();
}

TEST_F(LabFixture, LoadHotKeysCopiesTheTenAutoPlanFilesOverTheProgramFolders) {
    const QStringList names = LabGroupFiles(LabGroup::HotKeys);
    // Pinned by hand because the loops below both write and check through this list, so a wrong
    // name in it would go unnoticed.
    ASSERT_EQ(names, QStringList({"pet0", "pet0_m", "pet0_p", "pet0_o", "pet0_h", "pet0_r", "pet0_b",
                                  "pet0_t", "pet0_n", "pet0_w"}));
    for (const QString& n : names) ts.WriteFile("GIA/" + n, ("lab " + n).toLatin1());
    // An existing file, so the load has to overwrite and not just create.
    ts.WriteFile("pet0", "old");
    ts.WriteFile("GIA/clas", "another group");
    w->ChooseFolder(ts.Folder.filePath("GIA"));
    EXPECT_EQ(w->Text1->text(), "GIA");
    EXPECT_EQ(w->windowTitle(), "GIA");
    Press(1, 0);
    for (const QString& n : names) EXPECT_EQ(ts.ReadFile(n), ("lab " + n).toLatin1()) << n.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ts.Folder.filePath("clas")));
    EXPECT_TRUE(ts.Prompts().History.back().Text.startsWith("Successful Loading "));
}

TEST_F(LabFixture, AMissingOrNonPlainLabNameCopiesNothing) {
    ts.WriteFile("crit", "kept");
    w->Text1->setText("NoSuchLab");
    Press(0, 0);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "There is no such directory ! try Again ");
    EXPECT_EQ(ts.Prompts().History[0].Title, "No Directory");
    for (const char* bad : {"../x", "a/b", ".."}) {
        w->Text1->setText(bad);
        Press(0, 1);
        EXPECT_TRUE(ts.Prompts().History.back().Text.contains("plain folder name")) << bad;
    }
    EXPECT_FALSE(QFileInfo::exists(ts.Folder.filePath("../x")));
    // Catches a folder made before the name is refused, such as "a" from "a/b".
    EXPECT_EQ(QDir(ts.Folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
}

}  // namespace
