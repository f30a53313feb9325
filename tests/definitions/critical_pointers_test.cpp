// Pointer and combination files, the pointer grid's order and the critical check.
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "definitions/critical_pointers.h"
#include "test_support.h"

namespace {

PointerRow Row(const char* a, const char* b, const char* c, const char* d, const char* e, const char* f) {
    return {a, b, c, d, e, f};
}

TEST(CriticalPointers, FileRowsComeBackAscendingInTheirUsualText) {
    TestStation ts(false);
    ts.WriteFile("Pointers/_57.pnt", "0.70,0.9,5.6,5.9,1,5\r\n0.30,0.50,4.2,4.40,3,6\r\n1.5,2,7,7.5,1,4\r\n");
    PointerRows rows;
    const FileReadOutcome read = ReadPointerFile(ts->FilePath("Pointers/_57.pnt"), rows);
    EXPECT_TRUE(read.Problem.isEmpty());
    SortPointerRows(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], Row("0.3", "0.5", "4.2", "4.4", "3", "6"));
    EXPECT_EQ(rows[1], Row("0.7", "0.9", "5.6", "5.9", "1", "5"));
    EXPECT_EQ(rows[2][0], "1.5");

    const QString out = ts->FilePath("Pointers/E~VS1_57.pnt");
    ASSERT_TRUE(WritePointerRows(out, rows, nullptr));
    EXPECT_EQ(ts.ReadFile("Pointers/E~VS1_57.pnt"),
              "0.3,0.5,4.2,4.4,3,6\r\n0.7,0.9,5.6,5.9,1,5\r\n1.5,2,7,7.5,1,4\r\n");
}

TEST(CriticalPointers, FilesCutShortOrNotNumbersAreNamedWithTheRowsBeforeThem) {
    TestStation ts(false);
    struct Case {
        QByteArray Bytes;
        size_t Rows;
        bool Problem;
    } cases[] = {
        {"0.3,0.5,4.2,4.4,3,6\r\n0.7,0.9,5.6\r\n", 1, true},        // ends inside the second row
        {"0.3,0.5,4.2,4.4,3,6\r\n0.7,x,5.6,5.9,1,5\r\n", 1, true},  // an item that is no number
        {"0.3,0.5,4.2,4.4,3,6", 1, false},                          // no last line end: whole
        {"", 0, false},
    };
    for (const Case& c : cases) {
        ts.WriteFile("Pointers/_m.pnt", c.Bytes);
        PointerRows rows;
        const FileReadOutcome read = ReadPointerFile(ts->FilePath("Pointers/_m.pnt"), rows);
        EXPECT_EQ(rows.size(), c.Rows) << c.Bytes.toStdString();
        EXPECT_EQ(!read.Problem.isEmpty(), c.Problem) << c.Bytes.toStdString();
        EXPECT_FALSE(read.Missing);
    }
    PointerRows rows;
    EXPECT_TRUE(ReadPointerFile(ts->FilePath("Pointers/_p.pnt"), rows).Missing);
}

TEST(CriticalPointers, AddingARowComparesWgtMinTextsExactly) {
    PointerRows rows{Row("0.5", "0.7", "4", "5", "1", "5")};
    int asked = 0;
    auto no = [&asked] {
        ++asked;
        return false;
    };
    // 0.50 is not the text 0.5: both rows stay and both show 0.5 once sorted.
    EXPECT_EQ(AddPointerRow(rows, Row("0.50", "0.6", "4", "5", "1", "5"), no), PointerAdd::Added);
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "0.5");
    EXPECT_EQ(rows[1][0], "0.5");
    // The same text asks; No changes nothing, Yes replaces the first such row.
    EXPECT_EQ(AddPointerRow(rows, Row("0.5", "0.8", "4", "5", "1", "5"), no), PointerAdd::Declined);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(AddPointerRow(rows, Row("0.5", "0.8", "4", "5", "1", "5"), [] { return true; }),
              PointerAdd::Added);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][1], "0.8");
    // An empty or non-numeric box adds nothing.
    for (const PointerRow& bad : {Row("", "1", "1", "1", "1", "1"), Row("1", "1", "1", "1", "1", "abc")})
        EXPECT_EQ(AddPointerRow(rows, bad, no), PointerAdd::NotNumeric);
    EXPECT_EQ(rows.size(), 2u);
}

TEST(CriticalPointers, CombinationsOverlappingInColourAndClarityAreRefused) {
    std::vector<CombinationRow> rows{{"E#F", "VVS1"}, {"G#H", "SI1#SI2"}};
    // E lies in E#F and VS1 inside VVS1.
    EXPECT_EQ(AddCombination(rows, "D#E", "VS1"), CombinationAdd::Overlaps);
    // A copy of the first row ends silently, a copy of a later row overlaps.
    EXPECT_EQ(AddCombination(rows, "E#F", "VVS1"), CombinationAdd::CopyOfFirst);
    EXPECT_EQ(AddCombination(rows, "G#H", "SI1#SI2"), CombinationAdd::Overlaps);
    // Colour from one row and clarity from another still overlap.
    EXPECT_EQ(AddCombination(rows, "F", "SI2"), CombinationAdd::Overlaps);
    EXPECT_EQ(AddCombination(rows, "D", ""), CombinationAdd::Empty);
    // A combination names its pointer file: it stays one plain file-name part.
    for (const char* bad : {"../x", "D/E", "D\\E"})
        EXPECT_EQ(AddCombination(rows, bad, "IF"), CombinationAdd::NotPlain) << bad;
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(AddCombination(rows, "D", "IF"), CombinationAdd::Added);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], (CombinationRow{"D", "IF"}));
}

TEST(CriticalPointers, CombinationFileGivesListEntriesAndStopsTheGridAtALineWithoutTilde) {
    TestStation ts(false);
    ts.WriteFile("Pointers/_57.pls", "d#E#F~IF#VVS1\r\nG~SI1\r\nbroken\r\nH~I1\r\n");
    QStringList entries;
    std::vector<CombinationRow> rows;
    const FileReadOutcome read = ReadCombinationFile(ts->FilePath("Pointers/_57.pls"), entries, rows);
    EXPECT_EQ(entries, QStringList({"D#E#F~IF#VVS1", "G~SI1", "BROKEN", "H~I1"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (CombinationRow{"d#E#F", "IF#VVS1"}));
    EXPECT_FALSE(read.Problem.isEmpty());
    // Entry 0 stands for the base table; a combination names its own file.
    FillShapeSuffixes(*ts);
    EXPECT_EQ(PointerFileName("_57", "_57", 0), "_57");
    EXPECT_EQ(PointerFileName("_57", "d#E#F~IF#VVS1", 1), "D#E#F~IF#VVS1_57");
    EXPECT_EQ(CombinationFilePath(*ts, 8), ts->FilePath("Pointers/_T.pls"));
}

TEST(CriticalPointers, SepPntListTakesTheFirstEntryAfterBothHits) {
    const QStringList entries = {"_57", "D#E#F~IF#VVS1", "G#H~SI1#SI2"};
    struct Case {
        const char *Colour, *Clarity;
        int Entry;
    } cases[] = {
        {"e", "vvs1", 1}, {"H", "SI2", 2}, {"G", "IF", 2},  // the hits need not be in one entry
        {"", "IF", 0},    {"Z", "IF", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SepPntList(entries, c.Colour, c.Clarity), c.Entry) << c.Colour << c.Clarity;
}

TEST(CriticalPointers, BaddaSetsTheFlagsFromTheBandsAroundTheWeight) {
    TestStation ts(false);
    Station& st = *ts;
    const PointerRows rows{Row("0.3", "0.5", "4.2", "4.4", "3", "6"),
                           Row("0.7", "0.9", "5.6", "5.9", "1", "5")};
    st.definitions.PixelsPerMm = 100;
    st.stonemodel.PlanSlot = 0;
    struct Case {
        double Weight, DiameterPx;
        int16_t Cut;
        std::array<int16_t, 3> Flags;
    } cases[] = {
        {0.3, 999, 99, {1, 0, 0}},  // exactly Wgt. Min: weight only
        {0.9, 999, 99, {1, 0, 0}},  // exactly Wgt. Max
        {0.6, 430, 5, {0, 0, 0}},   // between the bands: the lower band's row holds
        {0.6, 500, 7, {0, 1, 1}},  {0.6, 430, 19, {0, 0, 0}},  // IDEAL counts as 5
        {0.6, 430, 9, {0, 0, 1}},                              // a class row's code stays itself
        {1.2, 570, 5, {0, 0, 0}},                              // above every band: the last row
        {1.2, 430, 19, {0, 1, 0}}, {1.2, 570, 9, {0, 0, 1}},
        {0.1, 1, 99, {0, 0, 0}},  // below the first band: nothing
    };
    for (const Case& c : cases) {
        st.core.CriticalFlags = {1, 1, 1};
        st.stonemodel.Plans.Weight[0] = c.Weight;
        st.stonemodel.Plans.Diameter[0] = c.DiameterPx;
        st.stonemodel.OverallCutClass = c.Cut;
        badda(st, rows);
        EXPECT_EQ(st.core.CriticalFlags, c.Flags) << c.Weight << " " << c.DiameterPx << " " << c.Cut;
        EXPECT_TRUE(st.core.CriticalFlagsChecked);
    }
    st.core.CriticalFlags = {1, 1, 1};
    badda(st, {});
    EXPECT_EQ(st.core.CriticalFlags, (std::array<int16_t, 3>{0, 0, 0}));
}

}  // namespace
