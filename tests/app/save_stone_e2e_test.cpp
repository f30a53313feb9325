// An operator saves the stone with Ctrl+3 (report 0 saves it first) and the next start-up
// continues with it.
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main1.h"
#include "test_support.h"

namespace {

QByteArray FieldOf(const QByteArray& record, int i) { return record.mid(i * 8, 8); }

}  // namespace

TEST(SaveStoneEndToEnd, CtrlThreeSavesTheStoneAsRecordOneAndTheRestartRestoresIt) {
    TestStation ts;
    ts.WriteFile("comp.cfg", QByteArray("STONES  ACME    JOHN    STD     .       ", 40));
    double savedDiameter = 0;
    {
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        st.core.DelayNanosPerCount = 0;
        auto& boxes = st.records.Entry.TxtEntries;
        boxes[4] = "k9", boxes[5] = "l3", boxes[6] = "12";
        st.stonemodel.Plans.Diameter[0] = 512;
        auto& prompts = ts.Prompts();
        prompts.History.clear();
        prompts.Answers = {PromptAnswer::Yes};

        QTest::keyClick(&GetMain1(st), Qt::Key_3, Qt::ControlModifier);

        ASSERT_FALSE(prompts.History.empty());
        EXPECT_EQ(prompts.History[0].Text, "Save ?");
        EXPECT_EQ(prompts.History[0].Title, "Save");
        const QByteArray data = ts.ReadFile("STONES.dpf");
        ASSERT_EQ(data.size(), 2008);
        EXPECT_EQ(FieldOf(data, 92), "1       ");
        EXPECT_EQ(FieldOf(data, 0), "K9      ");
        EXPECT_EQ(FieldOf(data, 2), "12      ");
        EXPECT_EQ(st.records.CurrentRecordNumber, 1);
        // The data file's database twin is made from the shipped empty "DBF.MDB", and backed up.
        EXPECT_TRUE(ts.ReadFile("STONES.mdb").startsWith("SQLite format 3"));
        EXPECT_EQ(ts.ReadFile("zov/STONES.MDB"), ts.ReadFile("DBF.MDB"));
        const QByteArray handOff = ts.ReadFile("orvik.tmp");
        EXPECT_EQ(FieldOf(handOff, 0), "K9      ");
        EXPECT_EQ(FieldOf(handOff, 92), "1       ");
        savedDiameter = st.stonemodel.Plans.Diameter[0];
        UnloadMainWindow(st);
        // The unload hands the stone off once more, naming the record after it.
        EXPECT_EQ(FieldOf(ts.ReadFile("orvik.tmp"), 92), "2       ");
    }
    ts.St = std::make_unique<Station>(ts.Folder.path(), Platform::CreateSimulated());
    Station& next = *ts;
    ASSERT_TRUE(LoadMainWindow(next));
    EXPECT_EQ(next.records.Particulars.Kapan, "K9      ");
    EXPECT_EQ(next.records.Particulars.Serial, "12");
    EXPECT_NEAR(next.stonemodel.Plans.Diameter[0], savedDiameter, 1e-6);
    UnloadMainWindow(next);
}
