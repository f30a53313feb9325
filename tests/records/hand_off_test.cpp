// The hand-off file "orvik.tmp" and its batch.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& b, int i) { return b.mid(i * 8, 8); }

struct HandOffStation {
    TestStation ts;
    Station& st = *ts;
    HandOffStation() { fixtures::SetRecordStone(st); }
    // An ORACLE.BAT that leaves a mark when it runs.
    void WriteBatch() { ts.WriteFile("ORACLE.BAT", "echo ran > oracle_ran.txt\n"); }
    bool BatchRan() {
        return WaitUntil([&] { return QFile::exists(st.FilePath("oracle_ran.txt")); });
    }
};

}  // namespace

TEST(HandOff, TimerTickWithAnEmptySerialWritesTheStoneAndStartsTheBatch) {
    HandOffStation h;
    h.WriteBatch();
    h.st.records.Entry.TxtEntries[6].clear();
    HandOffResultRecord(h.st);
    const QByteArray b = h.ts.ReadFile("orvik.tmp");
    ASSERT_EQ(b.size(), 2008);
    EXPECT_EQ(FieldOf(b, 2), QByteArray(8, ' '));
    EXPECT_EQ(FieldOf(b, 0), "K7A     ");
    EXPECT_EQ(FieldOf(b, 92), "1       ");
    EXPECT_TRUE(h.BatchRan());
    EXPECT_TRUE(h.ts.Prompts().History.empty());
}

TEST(HandOff, MissingBatchIsReportedOnceAndTheFileIsStillWritten) {
    HandOffStation h;
    ASSERT_TRUE(QFile::remove(h.st.FilePath("ORACLE.BAT")));  // a new folder holds one that does nothing
    HandOffResultRecord(h.st);
    HandOffResultRecord(h.st);
    EXPECT_EQ(h.ts.ReadFile("orvik.tmp").size(), 2008);
    ASSERT_EQ(h.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(h.ts.Prompts().History[0].Text.contains("ORACLE.BAT"));
}

TEST(HandOff, UnwritableFileIsReportedAndTheBatchNotStarted) {
    HandOffStation h;
    h.WriteBatch();
    QDir(h.st.ProgramFolder()).mkdir("orvik.tmp");
    HandOffResultRecord(h.st);
    HandOffResultRecord(h.st);
    ASSERT_EQ(h.ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(h.ts.Prompts().History[0].Text.contains("orvik.tmp"));
    ProcessEventsFor(300);
    EXPECT_FALSE(QFile::exists(h.st.FilePath("oracle_ran.txt")));
}

TEST(HandOff, TheNextStartUpContinuesWithTheStoneLastHandedOff) {
    HandOffStation h;
    // The stone is saved as record 7 of the data file.
    h.st.definitions.FileDefinition.DataFileName = "stones";
    auto& g = h.st.definitions.GeneralSettings;
    g[44] = 1, g[45] = 0, g[26] = 0, g[34] = 0;
    h.ts.WriteFile("stones.dpf", QByteArray(6 * 2008, ' '));
    h.st.stonemodel.Plans.Diameter[0] = 500;  // inside the picture the refresh keeps it in
    SaveResultRecord(h.st);
    ASSERT_EQ(h.st.records.CurrentRecordNumber, 7);
    EXPECT_EQ(FieldOf(h.ts.ReadFile("orvik.tmp"), 92), "7       ");
    HandOffResultRecord(h.st);  // as the unload does
    EXPECT_EQ(FieldOf(h.ts.ReadFile("orvik.tmp"), 92), "8       ");

    Station next(h.st.ProgramFolder(), Platform::CreateSimulated());
    WireStation(next);
    next.definitions.PixelsPerMm = 100;
    RestoreLastResult(next);
    EXPECT_EQ(next.records.Particulars.Kapan, "K7A     ");
    EXPECT_EQ(next.records.Particulars.Serial, "5");
    EXPECT_DOUBLE_EQ(next.stonemodel.Plans.Diameter[0], 500);
    EXPECT_DOUBLE_EQ(next.stonemodel.Plans.BottomAngle[0], 41);
    EXPECT_EQ(next.stonemodel.PlanSlot, 0);
}

TEST(HandOff, EmptyOrShortFileRestoresNothing) {
    for (int size : {0, 1500}) {
        TestStation ts;
        ts.WriteFile("orvik.tmp", QByteArray(size, ' '));
        ts->stonemodel.Plans.Diameter[0] = 384;
        RestoreLastResult(*ts);
        EXPECT_EQ(ts->stonemodel.Plans.Diameter[0], 384) << size;
        EXPECT_EQ(ts.ReadFile("orvik.tmp").size(), size);
    }
}
