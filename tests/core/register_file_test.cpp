#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/register/register_file.h"
#include "register_test_support.h"
#include "core/register/register_services.h"

namespace {

const QString DefaultsMessage =
    "Unable to restore backup registry\r\nDefault registry going to load\r\nCalibrate once again";

TEST(RegisterFile, MissingRegisterBecomesTheTemplate) {
    TestStation ts;
    Station& st = *ts;
    StartRegister(st);
    const QByteArray bytes = ts.ReadFile(RegisterName);
    ASSERT_TRUE(bytes.endsWith("[ 211 ] Chk_oldCard~0\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 212);
    EXPECT_EQ(bytes.count('\n'), 212);
    const auto lines = RegisterLines(bytes);
    ASSERT_EQ(lines.size(), 212);
    EXPECT_EQ(lines[0], "[ 0  ] M1_SPEED~1080");
    EXPECT_EQ(lines[9], "[ 9  ] MODE_CUT~1");
    EXPECT_EQ(lines[10], "[ 10 ] MODE_ZOET~0");
    EXPECT_EQ(lines[20], "[ 20 ] M4steps~1000");
    EXPECT_EQ(lines[31], "?");
    EXPECT_EQ(lines[71], "[ 70 ] CRN_H_MM~0.618");
    EXPECT_EQ(lines[86], "[ 85 ] ACT_AVG~0.00");
    EXPECT_EQ(lines[100], "[ 100 ] UG~2.988");
    EXPECT_EQ(lines[189], "[ 188 ] ADJUST_CRN_ANG~0");
    // Line 149 names the default cycle file, which the upgrade wrote first, by its path in the
    // program folder.
    const QString cycle = DefaultCycleFilePath(st);
    EXPECT_EQ(QString::fromLatin1(lines[149]), "[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS");
    ASSERT_TRUE(QFileInfo::exists(cycle));
    const QByteArray rows = ts.ReadFile("System/OrvDefault.CYS");
    EXPECT_TRUE(
        rows.startsWith("Start Bruting Cycles\r\n\r\nTotal Cycles ~ 8\r\n\r\nCycle No ~1\r\n"
                        "Pixels    ~1000\r\nM1        ~0.3\r\nM2        ~1\r\n"));
    EXPECT_TRUE(
        rows.contains("Cycle No ~8\r\nPixels    ~1\r\nM1        ~2\r\nM2        ~0.02\r\n"
                      "OffTime   ~100000\r\nFeed_Step ~16\r\n\r\nEnd Cycle\r\n"));
    // The fresh register loads and shows without a restore or a message, and stays as it was.
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(st.core.RestoreStage, 0);
    EXPECT_EQ(st.core.RegisterLineCount, 212);
    EXPECT_EQ(ts.ReadFile(RegisterName), bytes);
    EXPECT_FALSE(QFileInfo::exists(st.FilePath(BackupName)));
}

TEST(RegisterFile, ShortRegisterKeepsItsLinesAndGainsTheTemplateTail) {
    for (const char* fixture : {"old149.OVK", "reg211.OVK"}) {
        SCOPED_TRACE(fixture);
        TestStation ts;
        Station& st = *ts;
        const QByteArray old = RegisterFixture(fixture);
        ts.WriteFile(RegisterName, old);
        UpgradeRegister(st);
        const QByteArray now = ts.ReadFile(RegisterName);
        ASSERT_TRUE(now.startsWith(old));
        const auto lines = RegisterLines(now);
        ASSERT_EQ(lines.size(), 212);
        const QStringList tmpl = reg::TemplateLines(st);
        const int n = RegisterLines(old).size();
        for (int i = n; i < 212; ++i) EXPECT_EQ(QString::fromLatin1(lines[i]), tmpl[i]) << i;
    }
}

TEST(RegisterFile, LongRegisterIsReplacedByItsBackup) {
    TestStation ts;
    Station& st = *ts;
    const QByteArray long213 = RegisterFixture("reg213.OVK");
    ts.WriteFile(RegisterName, long213);
    ts.WriteFile(BackupName, RegisterFixture("backup_good.OVK"));
    UpgradeRegister(st);
    EXPECT_EQ(ts.ReadFile(RegisterName), long213);  // the upgrade adds nothing to 213 lines
    LoadRegister(st);
    EXPECT_EQ(ts.ReadFile(RegisterName), RegisterFixture("backup_good.OVK"));
    EXPECT_EQ(ts.ReadFile(BackupName), RegisterFixture("backup_good.OVK"));
    EXPECT_EQ(st.core.RestoreStage, 1);
    EXPECT_EQ(RegisterValue(st, 0), "999");
    // The operator's file is kept beside it, and the restore is said once.
    EXPECT_EQ(ts.ReadFile("System/Regis.OVK.bad"), long213);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("was put back"));
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("\"System/Regis.OVK.bad\""));
}

TEST(RegisterFile, WithNoUsableBackupTheDefaultLinesAreWrittenOnce) {
    struct Case {
        const char* Name;
        const char* Backup;  // null: no backup file
    };
    for (const Case& c : {Case{"no backup", nullptr}, Case{"bad backup", "reg213.OVK"}}) {
        SCOPED_TRACE(c.Name);
        TestStation ts;
        Station& st = *ts;
        ts.WriteFile(RegisterName, RegisterFixture("reg213.OVK"));
        if (c.Backup) ts.WriteFile(BackupName, RegisterFixture(c.Backup));
        StartRegister(st);
        EXPECT_EQ(InformationShown(st), DefaultsMessage);
        EXPECT_TRUE(ts.Prompts().History.empty());
        EXPECT_EQ(st.core.RestoreStage, 2);
        const QByteArray bytes = ts.ReadFile(RegisterName);
        const auto lines = RegisterLines(bytes);
        ASSERT_EQ(lines.size(), 212);
        EXPECT_EQ(lines[6], "[ 6  ] ZOET_TIME~4");
        EXPECT_EQ(lines[20], "[ 20 ] M4Steps~10000");
        EXPECT_EQ(lines[115], "[ 115 ] FEED_STEP_MULTI~0.209");
        EXPECT_EQ(lines[198], "[ 198 ] Weight_Label~1");
        EXPECT_EQ(lines[211], "[ 211 ] Chk_oldCard~0");
        EXPECT_EQ(ts.ReadFile(BackupName), bytes);
        // The key text of the default lines survives a save.
        ASSERT_TRUE(SaveRegister(st));
        EXPECT_EQ(RegisterLines(ts.ReadFile(RegisterName))[20], "[ 20 ] M4Steps~10000");
    }
}

TEST(RegisterFile, LoadDefaultAfterARestoreWritesTheDefaultLinesDespiteABackup) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    ts.WriteFile(BackupName, RegisterFixture("backup_good.OVK"));
    StartRegister(st);
    RestoreRegister(st);  // the first restore of the run takes the backup
    EXPECT_EQ(ts.ReadFile(RegisterName), RegisterFixture("backup_good.OVK"));
    EXPECT_EQ(ts.Prompts().History.size(), 0u);
    RestoreRegister(st);  // a later one writes the built-in lines
    EXPECT_EQ(RegisterLines(ts.ReadFile(RegisterName))[20], "[ 20 ] M4Steps~10000");
    EXPECT_EQ(InformationShown(st), DefaultsMessage);
    EXPECT_EQ(st.core.RestoreStage, 2);
}

TEST(RegisterFile, ACommaInsideAValueIsKept) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    StartRegister(st);
    EXPECT_EQ(st.core.RegisterLineCount, 212);
    EXPECT_EQ(st.core.RestoreStage, 0);
    EXPECT_EQ(RegisterValue(st, 150), "/data/programs/a,b.STS");
    ASSERT_TRUE(SaveRegister(st));
    StartRegister(st);  // the next start
    EXPECT_EQ(st.core.RestoreStage, 0);
    EXPECT_EQ(RegisterLines(ts.ReadFile(RegisterName))[150],
              "[ 150 ] BRUTING_PROGRAM_FILE~/data/programs/a,b.STS");
}

TEST(RegisterFile, AnEmptyLineDoesNotShiftTheLaterLines) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("empty_line.OVK"));
    StartRegister(st);
    const auto lines = RegisterLines(ts.ReadFile(RegisterName));
    ASSERT_EQ(lines.size(), 212);
    EXPECT_EQ(lines[30], "[ 30 ] DIAMETER_CALIBER~");
    EXPECT_EQ(lines[31], "100");
    EXPECT_EQ(lines[193], "[ 193 ] LAST_RECORD~88");
    EXPECT_EQ(lines[211], "[ 211 ] Chk_oldCard~0");
    EXPECT_EQ(RegisterValue(st, 193), "88");
    EXPECT_EQ(st.core.RestoreStage, 0);
}

TEST(RegisterFile, AReadOnlyRegisterIsNotOverwrittenWhenTheOperatorGivesUp) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    StartRegister(st);
    SetRegisterValue(st, 136, "0");
    QFile::setPermissions(st.FilePath(RegisterName), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    ts.Prompts().Answers = {PromptAnswer::Ok, PromptAnswer::Cancel};
    EXPECT_FALSE(SaveRegister(st));
    const auto& h = ts.Prompts().History;
    ASSERT_EQ(h.size(), 3u);
    const QString text =
        "Please Remove Read-Only Property of \r\nAll Files and folders From Mirtal\r\nThen press OK";
    EXPECT_EQ(h[0].Text, text);
    EXPECT_EQ(h[0].Buttons, PromptButtons::OkCancel);
    EXPECT_EQ(h[1].Text, text);
    EXPECT_TRUE(h[2].Text.startsWith("Settings not saved"));
    EXPECT_EQ(ts.ReadFile(RegisterName), RegisterFixture("custom.OVK"));
    EXPECT_EQ(RegisterValue(st, 136), "0");  // the values in memory stay
    // Writable again, OK saves.
    QFile::setPermissions(st.FilePath(RegisterName), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_TRUE(SaveRegister(st));
    EXPECT_EQ(RegisterLines(ts.ReadFile(RegisterName))[136], "[ 136 ] ALWAYS_RESET_TIME~0");
}

TEST(RegisterFile, NothingLoadedIsNeverWrittenOverTheFile) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
    EXPECT_FALSE(SaveRegister(st));
    EXPECT_EQ(ts.ReadFile(RegisterName), RegisterFixture("custom.OVK"));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.startsWith("Settings not saved"));
}

}  // namespace
