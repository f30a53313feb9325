// The result text file "out.txt" that every pack rewrites.
#include <QDir>
#include <gtest/gtest.h>

#include "records/records_services.h"
#include "record_fixture.h"
#include "test_support.h"

namespace {

// Checks "out.txt", the text file of "name#value" lines that PackResultRecord writes beside the
// record. Pack runs the station's pack, reads the file back and cuts it into lines, checking on
// the way that each ends in CR LF. The tests then look lines up by position, so the fixed count of
// 323 matters as much as the texts: one line dropped would shift all those after it.
struct TextFileStation {
    TestStation ts;
    Station& st = *ts;
    TextFileStation() { fixtures::SetRecordStone(st); }
    // Packs and returns the lines of "out.txt" (line n at index n - 1).
    QList<QByteArray> Pack() {
        PackResultRecord(st);
        const QByteArray bytes = ts.ReadFile("out.txt");
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        // The closing line feed leaves an empty last piece after the split, which is no line of
        // the file.
        lines.removeLast();
        for (QByteArray& l : lines) {
            EXPECT_TRUE(l.endsWith('\r'));
            l.chop(1);
        }
        return lines;
    }
};

}  // namespace

TEST(ResultTextFile, AlwaysHasItsLinesEvenWhenAValueCannotBeComputed) {
    TextFileStation s;
    const auto lines = s.Pack();
    ASSERT_EQ(lines.size(), 323);
    EXPECT_EQ(lines[8], "Plan_No# 0 ");
    EXPECT_EQ(lines[322], "Record_number#");

    // No mean view diameter: the girdle halves cannot be divided by it, the lines stay.
    s.st.measurement.Stats.Dia_Mean = 0;
    // Packs the same station again, so the file is rewritten. A value that cannot be computed
    // leaves its name and "#" with nothing behind.
    const auto without = s.Pack();
    ASSERT_EQ(without.size(), 323);
    EXPECT_EQ(without[221], "Ghalf_1#");
    EXPECT_EQ(without[229], "Gminima_1#");
}

TEST(ResultTextFile, LinesOfTheStone) {
    struct Case {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*Set)(Station&);
        int Line;
        QByteArray Text;
    };
    const Case cases[] = {
        {"plan 0 hidden", [](Station& st) { SetSceneMeshVisible(st, 1, false); }, 157, "2ndDiam#False"},
        {"plan 0 shown", [](Station&) {}, 157, "2ndDiam#True"},
        {"colour never set", [](Station&) {}, 82, "Color#"},
        {"girdle minimum spread",
         [](Station& st) {
             // The line shows the spread, 3.4 - 2.1 = 1.30.
             st.measurement.Stats.Grd_Min_Min = 2.1;
             st.measurement.Stats.Grd_Min_Max = 3.4;
         },
         121, "Grd_Min_Dev#1.30"},
        {"kapan of three upper and padded", [](Station& st) { st.records.Entry.TxtEntries[4] = "abc"; }, 1,
         "Kapan#ABC     "},
        {"kapan box as typed", [](Station& st) { st.records.Entry.TxtEntries[4] = "abc"; }, 312, "Kapan#abc"},
        {"size as a number", [](Station&) {}, 58, "Size#0.90"},
        {"size that is no number", [](Station& st) { st.stonemodel.SizeText = "3/4"; }, 58, "Size#3/4"},
        {"princess total height in millimetres", [](Station&) {}, 45, "Tothgt_Prin#5.165"},
        {"critical flags never checked", [](Station&) {}, 84, "Crit_wt#"},
        {"critical flags checked",
         [](Station& st) {
             st.core.CriticalFlagsChecked = true;
             st.core.CriticalFlags = {1, 0, 1};
         },
         86, "Crit_cut# 1 "},
        {"table line with a leading blank", [](Station& st) { st.records.TableLineRow = 123.4567; }, 50,
         "tlin# 123.457"},
        {"second set pavilion angle", [](Station&) {}, 262, "Bot_9#40.90"},
    };
    for (const Case& c : cases) {
        TextFileStation s;
        c.Set(s.st);
        const auto lines = s.Pack();
        // Stops the test before a short list could be indexed out of range.
        ASSERT_EQ(lines.size(), 323) << c.Name;
        EXPECT_EQ(lines[c.Line - 1], c.Text) << c.Name;
    }
}

TEST(ResultTextFile, RecordAndTextFileCarryTheSameTime) {
    TextFileStation s;
    const auto lines = s.Pack();
    const QString field28 = s.st.records.ResultWriteBuffer.Field(28);
    // If field 28 starts with 142530, this line ends in "142530" and four blanks, and the one
    // below reads 14:25:30 after its five-character label.
    EXPECT_EQ(lines[74], "Time_1#" + field28.left(6).toLatin1() + "    ");
    EXPECT_EQ(lines[69].mid(5),
              (field28.left(2) + ':' + field28.mid(2, 2) + ':' + field28.mid(4, 2)).toLatin1());
}

TEST(ResultTextFile, UnwritableFileIsReportedOnceAndThePackGoesOn) {
    TextFileStation s;
    QDir(s.st.ProgramFolder()).mkdir("out.txt");  // a folder stands where the file would go
    // Packs directly, as the fixture's Pack would try to read the file that cannot exist here.
    PackResultRecord(s.st);
    PackResultRecord(s.st);
    // Two failed writes leave one prompt in the history: the second stays silent, and the record
    // is still filled.
    EXPECT_EQ(s.ts.Prompts().History.size(), 1u);
    EXPECT_EQ(s.st.records.ResultWriteBuffer.Field(0), "K7A     ");
}
