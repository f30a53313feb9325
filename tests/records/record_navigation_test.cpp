// Bringing saved stones back: by number, stepping, searching, and the Data operations.
#include <cmath>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

// Title of the question the search asks for each hit. Titles are compared whole, so the double
// space before the bracket counts.
const QString FoundTitle = "Found!! Want to Load ?  [Select [No] to search ahead]";

// A station holding the fixture stone, its data file named "stones.dpf". The members after ts
// refer into it, so ts has to be declared first.
struct NavStation {
    TestStation ts;
    Station& st = *ts;
    ScriptedPrompts& prompts = ts.Prompts();
    NavStation() {
        fixtures::SetRecordStone(st);
        st.definitions.FileDefinition.DataFileName = "stones";
        auto& g = st.definitions.GeneralSettings;
        g[26] = 0;  // no Auto-In
        g[34] = 0;  // no "ORACLE.BAT"
        // With 0 here saving asks first; the test of the menu operations sets it to 1.
        g[44] = 0;
        g[45] = 0;
    }
    // A record of the fixture stone packed with these identity values and diameter (pixels).
    QByteArray Packed(const QString& kapan, const QString& lot, const QString& serial, double diameter) {
        // The pack takes the identity from the Entry Window's boxes and the diameter from plan 0,
        // so both are lent to it and put back. A test can therefore build its file before or after
        // it sets the working stone. The write buffer is left holding the last record packed.
        auto& boxes = st.records.Entry.TxtEntries;
        const auto kept = boxes;
        const double keptDiameter = st.stonemodel.Plans.Diameter[0];
        boxes[4] = kapan, boxes[5] = lot, boxes[6] = serial;
        st.stonemodel.Plans.Diameter[0] = diameter;
        PackResultRecord(st);
        boxes = kept;
        st.stonemodel.Plans.Diameter[0] = keptDiameter;
        return st.records.ResultWriteBuffer.Bytes();
    }
    // Records 1..n of one kapan and lot, record i with serial i and diameter 500 + 10 i.
    void WriteRecords(int n) {
        // The file is written in one piece from records laid end to end; record 3, for example,
        // has serial 3 and diameter 530.
        QByteArray all;
        for (int i = 1; i <= n; ++i) all += Packed("K1", "L1", QString::number(i), 500 + 10 * i);
        ts.WriteFile("stones.dpf", all);
    }
    // The working stone's diameter as a record number of WriteRecords, 0 for the stone before.
    int LoadedRecord() const {
        // The working diameter is assigned and never computed, so comparing it exactly is sound. A
        // loaded diameter has been through the record's text and is rounded: 520 gives (520 - 500)
        // / 10 = 2.
        const double d = st.stonemodel.Plans.Diameter[0];
        return d == WorkingDiameter ? 0 : static_cast<int>(std::lround((d - 500) / 10));
    }
    // Gives the stone a diameter no record has. The fixture's own 650 would read as record 15.
    void SetWorkingStone() {
        st.stonemodel.Plans.Diameter[0] = WorkingDiameter;
        st.records.CurrentRecordNumber = 0;
    }
    std::vector<QString> Titles() const {
        std::vector<QString> t;
        for (const auto& a : prompts.History) t.push_back(a.Title);
        return t;
    }
    // Lies below 510, the diameter of record 1, so it cannot be taken for a loaded record.
    static constexpr double WorkingDiameter = 444;
};

}  // namespace

TEST(RecordNavigation, GotoPreviousAndNextByTheRecordNumberBox) {
    struct Case {
        const char* box;
        char key;  // '<' previous, '>' next, 'G' go
        int loaded;
        const char* boxAfter;
    };
    // A step from an end record stays on it: back from 1 loads 1, on from 5 loads 5. An empty box
    // counts as 0, so on from it loads 1. Go accepts blanks around the number and leaves them in
    // the box.
    const Case cases[] = {
        {"1", '<', 1, "1"},  {"5", '>', 5, "5"}, {"0", '>', 1, "1"},  {"3", '<', 2, "2"},
        {"3", '>', 4, "4"},  {"", '>', 1, "1"},  {"2", 'G', 2, "2"},  {" 5 ", 'G', 5, " 5 "},
        {"6", 'G', 0, "6"},  {"0", 'G', 0, "0"},
        // A step that leads outside the file reads nothing and leaves the box as it was: it never
        // shows a number that names no record.
        {"-1", '>', 0, "-1"}, {"0", '<', 0, "0"}, {"9", '>', 0, "9"},
    };
    for (const Case& c : cases) {
        NavStation s;
        s.WriteRecords(5);
        s.SetWorkingStone();
        s.st.records.Entry.TxtRec1 = c.box;
        // A stale count, so that the 5 expected below must have come from the file.
        s.st.records.DataFileRecordCount = 99;
        if (c.key == '<') PreviousResultRecord(s.st);
        if (c.key == '>') NextResultRecord(s.st);
        if (c.key == 'G') GotoResultRecord(s.st);
        const std::string what = std::string(c.box) + " " + c.key;
        EXPECT_EQ(s.LoadedRecord(), c.loaded) << what;
        // The number follows the stone: where nothing was loaded it keeps the 0 of
        // SetWorkingStone.
        EXPECT_EQ(s.st.records.CurrentRecordNumber, c.loaded) << what;
        EXPECT_EQ(s.st.records.Entry.TxtRec1, c.boxAfter) << what;
        // The count (which the count label shows) is refreshed whatever was loaded.
        EXPECT_EQ(s.st.records.DataFileRecordCount, 5) << what;
        EXPECT_EQ(s.st.records.Entry.TotalRecMin1, "1") << what;
        // A number outside the file is passed over in silence; text that is no whole number brings
        // a prompt, as BadBoxesAndFilesLoadNothing shows.
        EXPECT_TRUE(s.prompts.History.empty()) << what;
    }
}

TEST(RecordNavigation, TheEntryWindowsLoadStepsBackAndOnFromWhereTheFirstStepLed) {
    struct Case {
        const char* box;
        int loaded;
        const char* boxAfter;
    };
    // From 0 (no record shown) back leads to -1 and on again to 0: no record is read; from 3 the
    // pair comes back to 3.
    const Case cases[] = {{"0", 0, "0"}, {"3", 3, "3"}, {"5", 5, "5"}};
    for (const Case& c : cases) {
        NavStation s;
        s.WriteRecords(5);
        s.SetWorkingStone();
        s.st.records.Entry.TxtRec1 = c.box;
        // The pair is not the same as a call of PreviousResultRecord and then NextResultRecord.
        // From 0 the first of those leaves the box at 0, and the second would load record 1. Here
        // the second step counts on from -1 and reads nothing. From 3 the steps are 2 and 3; had
        // the second started from the old box, it would end on 4.
        StepBackAndOnResultRecord(s.st);
        EXPECT_EQ(s.LoadedRecord(), c.loaded) << c.box;
        EXPECT_EQ(s.st.records.Entry.TxtRec1, c.boxAfter) << c.box;
        EXPECT_EQ(s.st.records.DataFileRecordCount, 5) << c.box;
    }
}

TEST(RecordNavigation, ALoadedRecordBringsItsStoneBack) {
    NavStation s;
    s.WriteRecords(3);
    s.SetWorkingStone();
    // Differs from the 41 degrees packed into the records, so the load has to restore it.
    s.st.stonemodel.Plans.BottomAngle[0] = 30;
    s.st.records.Entry.TxtRec1 = "2";
    s.st.measurement.FrozenFlag = 1;
    GotoResultRecord(s.st);
    EXPECT_DOUBLE_EQ(s.st.stonemodel.Plans.Diameter[0], 520);
    EXPECT_DOUBLE_EQ(s.st.stonemodel.Plans.BottomAngle[0], 41);
    // The record's identity goes to Particulars, while the box for the serial was left at the
    // fixture's "5".
    EXPECT_EQ(s.st.records.Particulars.Serial, "2");
    EXPECT_EQ(s.st.records.DataFileRecordCount, 3);
    EXPECT_EQ(s.st.measurement.FrozenFlag, 0);  // live video again
    // The Entry Window's boxes keep what the operator typed.
    EXPECT_EQ(s.st.records.Entry.TxtEntries[4], "k7a");
}

TEST(RecordNavigation, BadBoxesAndFilesLoadNothing) {
    {  // text that is no whole number: told, nothing loaded
        for (const char* box : {"abc", "2.5"}) {
            NavStation s;
            s.WriteRecords(3);
            s.SetWorkingStone();
            s.st.records.Entry.TxtRec1 = box;
            GotoResultRecord(s.st);
            NextResultRecord(s.st);
            EXPECT_EQ(s.LoadedRecord(), 0) << box;
            // One prompt from each of the two calls. "2.5" is refused and not cut to 2.
            ASSERT_EQ(s.prompts.History.size(), 2u) << box;
            EXPECT_TRUE(s.prompts.History[0].Text.contains("not a whole number")) << box;
            EXPECT_EQ(s.st.records.Entry.TxtRec1, box);
        }
    }
    {  // no data file: count 0, nothing loaded, nothing asked
        // WriteRecords is not called here, so the program folder has no "stones.dpf".
        NavStation s;
        s.SetWorkingStone();
        s.st.records.Entry.TxtRec1 = "1";
        GotoResultRecord(s.st);
        NextResultRecord(s.st);
        PreviousResultRecord(s.st);
        EXPECT_EQ(s.LoadedRecord(), 0);
        EXPECT_EQ(s.st.records.DataFileRecordCount, 0);
        EXPECT_EQ(s.st.records.Entry.TxtRec1, "1");
        EXPECT_TRUE(s.prompts.History.empty());
    }
    {  // a damaged record: told, the working stone stays
        NavStation s;
        s.WriteRecords(2);
        QByteArray data = s.ts.ReadFile("stones.dpf");
        // A record is 251 fields of 8 bytes, 2008 in all, so this index falls in record 2. The
        // last two bytes of its field 100, at 806 and 807, are a line end; the second is
        // overwritten. The file keeps its length, so the damage shows in the content alone.
        data[2008 + 100 * 8 + 7] = 'x';  // record 2 loses a line end
        s.ts.WriteFile("stones.dpf", data);
        s.SetWorkingStone();
        s.st.records.Entry.TxtRec1 = "2";
        GotoResultRecord(s.st);
        EXPECT_EQ(s.LoadedRecord(), 0);
        EXPECT_EQ(s.st.records.CurrentRecordNumber, 0);
        ASSERT_EQ(s.prompts.History.size(), 1u);
        EXPECT_TRUE(s.prompts.History[0].Text.contains("damaged"));
    }
}

TEST(RecordSearch, EmptyKeysOfferEveryRecordInOrderAndDecliningKeepsTheWorkingStone) {
    NavStation s;
    s.WriteRecords(3);
    s.SetWorkingStone();
    // Names none of the three records, so a search that set the number while offering hits would
    // be noticed.
    s.st.records.CurrentRecordNumber = 7;
    auto& boxes = s.st.records.Entry.TxtEntries;
    // A key of blanks, an empty key and serial 0 each match whatever the record holds.
    boxes[4] = "  ", boxes[5] = "", boxes[6] = "0";
    s.prompts.Answers = {PromptAnswer::No, PromptAnswer::No, PromptAnswer::No};
    FindResultRecord(s.st);
    ASSERT_EQ(s.Titles(), (std::vector<QString>{FoundTitle, FoundTitle, FoundTitle, "not found"}));
    // The diameter of 510 pixels is 5.10 mm at 100 pixels a millimetre, and kapan and lot are
    // shown padded to 8 characters.
    EXPECT_EQ(s.prompts.History[0].Text.toStdString(),
              "Record_no = 1 of 3   [Brilliant]\r\nKapan = K1      \r\nLotno = L1      \r\nSerno = 1\r\n"
              "Dia   = 5.10mm  and Wgt=0.1830Cts");
    EXPECT_TRUE(s.prompts.History[2].Text.startsWith("Record_no = 3 of 3"));
    EXPECT_EQ(s.prompts.History[0].Buttons, PromptButtons::YesNo);
    const auto& notFound = s.prompts.History[3];
    EXPECT_EQ(notFound.Text, "not Found!");
    EXPECT_EQ(notFound.Buttons, PromptButtons::OkCancel);
    EXPECT_EQ(notFound.DefaultButton, PromptAnswer::Cancel);
    // Declining the hits leaves both the stone and its record number as they were before the
    // search.
    EXPECT_EQ(s.LoadedRecord(), 0);
    EXPECT_EQ(s.st.records.CurrentRecordNumber, 7);
}

TEST(RecordSearch, KeysFollowTheStoreRuleAndYesLoadsTheHit) {
    struct Case {
        const char* kapan;
        const char* lot;
        const char* serial;
        int offered;  // the first record offered
    };
    // 1: AB/L1/3, 2: ABCDEFG (typed with 8 characters)/L1/5, 3: AB/L2/text, 4: AB/L2/5
    const Case cases[] = {
        {" ab", "l1", "0", 1}, {"abcdefgh", "", "", 2}, {"ABCDEFGH", "l1", "5", 2},
        {"ab", "l2", "5", 3},  {"", "", "3", 1},        {"ab", "L1", "5", 0},
    };
    // Keys are compared as they are stored: without leading blanks, in capitals and cut to 7
    // characters, so "abcdefgh" finds ABCDEFG. The match is on the whole key: "ab" with lot L1 and
    // serial 5 does not find record 2. A record whose serial is text is offered for a numeric
    // serial too, so ab/l2/5 stops at record 3 before it reaches the exact match in record 4.
    for (const Case& c : cases) {
        NavStation s;
        // The diameters keep to the rule of WriteRecords, 500 + 10 i, so that LoadedRecord can
        // name these records too.
        s.ts.WriteFile("stones.dpf", s.Packed("AB", "L1", "3", 510) + s.Packed("abcdefgh", "l1", "5", 520) +
                                         s.Packed("AB", "L2", "xy", 530) + s.Packed("AB", "L2", "5", 540));
        s.SetWorkingStone();
        auto& boxes = s.st.records.Entry.TxtEntries;
        boxes[4] = c.kapan, boxes[5] = c.lot, boxes[6] = c.serial;
        // One Yes is enough: the first hit is loaded and the search ends there, with a single
        // question in the history.
        s.prompts.Answers = {PromptAnswer::Yes};
        FindResultRecord(s.st);
        const std::string what = std::string(c.kapan) + "/" + c.lot + "/" + c.serial;
        EXPECT_EQ(s.LoadedRecord(), c.offered) << what;
        EXPECT_EQ(s.st.records.CurrentRecordNumber, c.offered) << what;
        if (c.offered > 0) {
            EXPECT_EQ(s.Titles(), std::vector<QString>{FoundTitle}) << what;
            EXPECT_TRUE(s.prompts.History[0].Text.startsWith(QString("Record_no = %1 of 4").arg(c.offered)))
                << what;
        } else {
            EXPECT_EQ(s.Titles(), std::vector<QString>{"not found"}) << what;
        }
    }
}

TEST(DataOperations, EachClearsTheCommandLockAndHandsTheDispatcherItsKey) {
    struct Case {
        void (*operation)(Station&);
        int key;
        int loaded;
    };
    // With "2" in the box, Next loads 3 and Go loads 2. Load searches for k1/l1/1 and finds record
    // 1. Save brings no stone back, so the working diameter stays and reads as 0.
    const Case cases[] = {
        {SaveRecordFromMenu, 'D', 0},
        {LoadRecordFromMenu, 'D', 1},
        {NextRecordFromMenu, 'D', 3},
        {GotoRecordFromMenu, '1', 2},
    };
    for (const Case& c : cases) {
        NavStation s;
        s.WriteRecords(3);
        s.SetWorkingStone();
        s.st.definitions.GeneralSettings[44] = 1;  // save without asking
        s.st.records.Entry.TxtRec1 = "2";
        auto& boxes = s.st.records.Entry.TxtEntries;
        boxes[4] = "k1", boxes[5] = "l1", boxes[6] = "1";
        s.prompts.Answers = {PromptAnswer::Yes};  // the search's first hit, or the replace question
        std::vector<int> keys;
        // Starts as true, so the check below also fails if no key arrives. The lock is read inside
        // the callback because it has to be clear at the moment the key is handed on, not merely
        // when the operation returns.
        bool lockedAtKey = true;
        RecordDispatchedKeys(s.st, [&](int key, int) {
            keys.push_back(key);
            lockedAtKey = s.st.core.CommandLock;
        }, DispatchedKeys::Characters);
        s.st.core.CommandLock = true;
        c.operation(s.st);
        EXPECT_EQ(keys, std::vector<int>{c.key});
        EXPECT_FALSE(lockedAtKey);
        EXPECT_EQ(s.LoadedRecord(), c.loaded);
        if (c.operation == SaveRecordFromMenu) {
            // The stone replaced record 1, which holds its kapan, lot and serial.
            EXPECT_EQ(s.st.records.CurrentRecordNumber, 1);
            // Still three records: the stone was written over record 1 and not appended.
            EXPECT_EQ(s.ts.ReadFile("stones.dpf").size(), 3 * 2008);
        }
    }
}
