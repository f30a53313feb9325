#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/menu_actions.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

TEST(SmallServices, InformationBoxAndOverlayDevice) {
    TestStation ts(false);
    ShowInformation(*ts, "first");
    ShowInformation(*ts, "second");
    ASSERT_EQ(ts.Prompts().History.size(), 2u);
    EXPECT_EQ(ts.Prompts().History[1].Text, "second");
    EXPECT_EQ(ts.Prompts().History[1].Title, "Girvomat Information");
    EXPECT_EQ(ts.Prompts().History[1].Icon, PromptIcon::Information);
    EXPECT_EQ(MciCommand("freeze vb  wait "), "");
}

TEST(SmallServices, UserBatchRunsFromTheProgramFolderAndAMissingOneIsReportedOnce) {
    TestStation ts(false);
    RunUserBatch(*ts);
    RunUserBatch(*ts);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("your.bat"));
    ts.WriteFile("your.bat", "echo ran > ran.txt\n");
    RunUserBatch(*ts);
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(ts->FilePath("ran.txt")); }, 10000));
}

TEST(SmallServices, AboutBox) {
    TestStation ts(false);
    abou box(*ts);
    EXPECT_EQ(box.windowTitle(), "ABOUT US");
    EXPECT_EQ(box.VerDetails->text(), QString("Version: %1.%2.%3")
                                          .arg(STATION_VERSION_MAJOR)
                                          .arg(STATION_VERSION_MINOR)
                                          .arg(STATION_VERSION_PATCH));
    EXPECT_TRUE(box.Text5->text().startsWith("Date: "));
    EXPECT_TRUE(box.Text5->isReadOnly());
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
