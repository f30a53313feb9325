// The marking parameters of "\para.txt", the position display's wrap and "\last.txt".
#include <gtest/gtest.h>

#include "marking_fixture.h"

namespace {

// 32 items, one a line; item k holds 1000 + k unless given.
QByteArray ParaFile(std::map<int, QByteArray> values, int count = 32) {
    QByteArray out;
    for (int k = 1; k <= count; ++k)
        out += (values.count(k) ? values[k] : QByteArray::number(1000 + k)) + "\r\n";
    return out;
}

}  // namespace

TEST(MarkingParameters, TheItemsGoWhereTheyBelong) {
    MarkingStation ms;
    Station& st = ms.st;
    ms.ts.WriteFile("para.txt", ParaFile({{17, "0.25"}, {19, "1"}, {21, "0"}, {23, "1"}, {29, "1"}}));
    LoadMarkingParameters(st);
    const auto& p = st.marking.Parameters;
    EXPECT_EQ(p.LaserOnDelay, 1001);
    EXPECT_EQ(st.core.StepDelay[1], 1007);
    EXPECT_EQ(st.core.StepDelay[2], 1009);
    EXPECT_EQ(p.HeightHomePosition, 1011);
    EXPECT_EQ(p.FocusHomePosition, 1013);
    EXPECT_EQ(p.HeightStepsPerMicron, 1015);
    EXPECT_EQ(p.FocusStepsPerMicron, 0.25f);
    EXPECT_EQ(st.core.AxisInversion[1], 0) << "item 21 replaces item 19";
    EXPECT_EQ(st.core.AxisInversion[2], 1);
    EXPECT_EQ(p.StartOffset, 1025);
    EXPECT_EQ(p.PointGap, 1027);
    EXPECT_EQ(st.core.LaserPolarity, 1);
    EXPECT_EQ(p.AdjustEnable, 1031);
    EXPECT_EQ(st.marking.StatusText, "Resetting Parameters ");
    EXPECT_TRUE(ms.Messages().empty());
    // Polarity 1: the laser stays off, so bit 64 is now set.
    EXPECT_EQ(st.core.OutputPortByte & 64, 64);
    EXPECT_FALSE(LaserBitOn(st));

    ms.ts.WriteFile("para.txt", ParaFile({{19, "0"}, {21, "1"}}));
    LoadMarkingParameters(st);
    EXPECT_EQ(st.core.AxisInversion[1], 1);
}

TEST(MarkingParameters, TheSeededFileGivesTheDefaultsAndAQuotedCommaIsPartOfItsItem) {
    MarkingStation ms;
    Station& st = ms.st;
    st.marking.Parameters.PointGap = 1;
    st.core.StepDelay[1] = 1;
    LoadMarkingParameters(st);  // the seeded "para.txt": every other item is a quoted text
    EXPECT_TRUE(ms.Messages().empty());
    EXPECT_EQ(st.marking.Parameters.PointGap, 500);
    EXPECT_EQ(st.core.StepDelay[1], 10);
    EXPECT_EQ(st.marking.Parameters.HeightHomePosition, -6700);
    EXPECT_EQ(st.core.LaserPolarity, 0);

    // Item 2 as a quoted text holding a comma counts as one item: item 7 is still 44.
    ms.ts.WriteFile("para.txt", "3,\"a, b\"\r\n" + ParaFile({{7, "44"}}).mid(12));
    LoadMarkingParameters(st);
    EXPECT_EQ(st.marking.Parameters.LaserOnDelay, 3);
    EXPECT_EQ(st.core.StepDelay[1], 44);
}

TEST(MarkingParameters, WithMarkingOffTheDefaultsStayDespiteAFile) {
    MarkingStation ms;
    Station& st = ms.st;
    st.core.MarkingOption = 0;
    ms.ts.WriteFile("para.txt", ParaFile({}));
    LoadMarkingParameters(st);
    EXPECT_EQ(st.marking.Parameters.LaserOnDelay, 10);
    EXPECT_EQ(st.marking.Parameters.PointGap, 500);
    EXPECT_EQ(st.core.StepDelay[2], 10);
    EXPECT_TRUE(st.marking.StatusText.isEmpty());
    EXPECT_TRUE(ms.Messages().empty());
}

TEST(MarkingParameters, AMissingShortOrBadFileIsToldAndWhatWasReadBeforeStays) {
    struct Case {
        const char* name;
        QByteArray file;  // empty: no file
        double laserOnDelay, pointGap;
        const char* told;
    } cases[] = {
        {"missing", "", 7, 9, "\"para.txt\" is missing"},
        {"short", ParaFile({}, 20), 1001, 9, "it holds only 20 of its 32 items"},
        {"not a number", ParaFile({{11, "far"}}), 1001, 9, "its item 11 (\"far\") is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        st.marking.Parameters.LaserOnDelay = 7;
        st.marking.Parameters.PointGap = 9;
        QFile::remove(st.FilePath("para.txt"));
        if (!c.file.isEmpty()) ms.ts.WriteFile("para.txt", c.file);
        LoadMarkingParameters(st);
        EXPECT_EQ(st.marking.Parameters.LaserOnDelay, c.laserOnDelay);
        EXPECT_EQ(st.marking.Parameters.PointGap, c.pointGap);
        const auto messages = ms.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].contains(c.told)) << messages[0].toStdString();
    }
}

TEST(MarkingPosition, TheAngleWrapsOnceEachWay) {
    for (int option : {0, 1}) {
        MarkingStation ms;
        Station& st = ms.st;
        st.core.MarkingOption = static_cast<int16_t>(option);
        int shown = 0;
        st.seams.MarkingRefresh = [&shown] { ++shown; };
        const std::pair<double, double> cases[] = {{-10, 350}, {365, 5}, {720, 360}, {359, 359}, {0, 0}};
        for (const auto& [angle, wrapped] : cases) {
            st.marking.Position.MarkAngle = angle;
            ShowMarkingPosition(st);
            EXPECT_EQ(st.marking.Position.MarkAngle, wrapped) << angle;
        }
        EXPECT_EQ(shown, option == 1 ? 5 : 0) << "the marking windows show it only with marking on";
    }
}

TEST(MarkingPosition, TheManualWindowsMessageLineRepeatsTheStatusLine) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        MarkingStation ms;
        Station& st = ms.st;
        st.core.MarkingOption = static_cast<int16_t>(option);
        st.marking.Panel.Message = "Marking Table";
        ShowMarkingStatus(st, "Motor Parked");
        EXPECT_EQ(st.marking.Panel.Message, "Marking Table") << "the status line alone does not copy";
        ShowMarkingPosition(st);
        EXPECT_EQ(st.marking.Panel.Message, option == 1 ? "Motor Parked" : "Marking Table");
        // Hidden, the status line still holds its text, but shows none: the message line keeps its
        // own.
        HideMarkingStatus(st);
        st.marking.Panel.Message = "Marking Table";
        ShowMarkingPosition(st);
        EXPECT_EQ(st.marking.StatusText, "Motor Parked");
        EXPECT_EQ(st.marking.Panel.Message, "Marking Table");
    }
}

TEST(LastPositionFile, TheDelaysAreWrittenOnlyOnceSet) {
    MarkingStation ms;
    Station& st = ms.st;
    st.marking.Position = {12, -3.5, 0};
    st.marking.FocusOffset = 2;
    ASSERT_TRUE(WriteLastPositionFile(st));
    EXPECT_EQ(ms.ts.ReadFile("last.txt"), " 12           -3.5           0             2 \r\n");
    st.marking.MarkingDelay = 20;
    st.marking.MotorDelay = 30;
    ASSERT_TRUE(WriteLastPositionFile(st));
    EXPECT_EQ(ms.ts.ReadFile("last.txt"),
              " 12           -3.5           0             2             20            30 \r\n");
}

namespace {

// The seeded "para.txt" with the value of one of its lines changed: item 1 stands on line 1,
// item 7 on line 3 and item 9 on line 4.
QByteArray SeededParaWith(MarkingStation& ms, int line, const QByteArray& value) {
    QList<QByteArray> lines = ms.ts.ReadFile("para.txt").split('\n');
    QByteArray& l = lines[line - 1];
    l = value + l.mid(l.indexOf(','));
    return lines.join('\n');
}

// The longest stretch, in counts of Delay, that the laser stood lit without a step: the waits asked
// while the laser was on (by the port byte or by the last port write), counted from the laser's
// coming on or from the last step, as the step record and the port writes tell them apart.
struct LitCounts {
    Station& st;
    int64_t longest = 0, current = 0, stepsSeen = 0;
    explicit LitCounts(Station& s) : st(s) {
        st.seams.DelayAsked = [this](int32_t n) {
            const auto& w = st.core.PortWrites.Entries;
            const bool lit = LaserBitOn(st) || (!w.empty() && PortByteLaserOn(st, w.back().Value));
            if (st.core.Steps.Total != stepsSeen || !lit) current = 0;
            stepsSeen = st.core.Steps.Total;
            if (lit) current += n;
            longest = std::max(longest, current);
        };
    }
};

}  // namespace

TEST(MarkingParameters, AWaitWithTheLaserLitIsHeldWithinTheDeadmansBoundWhereTheFileIsRead) {
    // At 50 ns a count, a wait the laser stays lit through lasts at most 1 s, half the deadman's
    // 2 s: item 1 (the laser-on wait, 500 counts each) at most 40000, items 7 and 9 (the waits
    // after a height and a focus step) at most 20 000 000 counts. A value past it is named with its
    // line and the value used; the run then stands lit at most that wait and the few base delays
    // (5 counts) beside it. The line marked goes 90 degrees (180 rotation steps) with 20 height
    // steps and 10 focus steps, so that each axis steps lit.
    struct Case {
        const char* name;
        int line;
        const char* value;
        bool turn;          // an '8' turn rather than a marking run
        double laserOnDelay, heightDelay, focusDelay;
        int64_t longestLit;  // counts: the longest wait lit without a step, by hand
        const char* told;
    } cases[] = {
        // 6 base delays (the laser-on writes and four more), then 40000 x 500.
        {"item 1 at its bound", 1, "40000", false, 40000, 10, 10, 20000030, ""},
        {"item 1 past it", 1, "120000", false, 40000, 10, 10, 20000030,
         "\"para.txt\": line 1, item 1 \"120000\" (the laser-on wait, a wait of 3 s) would keep the laser lit longer "
         "than it may stay without a step: 40000 is used, a wait of 1 s"},
        {"item 1, the largest number", 1, "1.7e308", false, 40000, 10, 10, 20000030,
         "\"para.txt\": line 1, item 1 \"1.7e308\" (the laser-on wait, a wait of 4.25e+303 s) would keep the laser lit "
         "longer than it may stay without a step: 40000 is used, a wait of 1 s"},
        // The '8' turn: the laser-on writes (2 base delays), the wait, its first step.
        {"item 1 past it, an '8' turn", 1, "120000", true, 40000, 10, 10, 20000010,
         "\"para.txt\": line 1, item 1 \"120000\" (the laser-on wait, a wait of 3 s) would keep the laser lit longer "
         "than it may stay without a step: 40000 is used, a wait of 1 s"},
        // Just past the bound: the value's wait is named with the digits that tell it from the bound's.
        {"item 1 just past it", 1, "40001", false, 40000, 10, 10, 20000030,
         "\"para.txt\": line 1, item 1 \"40001\" (the laser-on wait, a wait of 1.000025 s) would keep the laser "
         "lit longer than it may stay without a step: 40000 is used, a wait of 1 s"},
        // After a height step: its wait, then a base delay before the next step.
        {"item 7 at its bound", 3, "20000000", false, 10, 20000000, 10, 20000005, ""},
        {"item 7 past it", 3, "60000000", false, 10, 20000000, 10, 20000005,
         "\"para.txt\": line 3, item 7 \"60000000\" (the wait after a height step, a wait of 3 s) would keep the laser "
         "lit longer than it may stay without a step: 20000000 is used, a wait of 1 s"},
        {"item 7 just past it", 3, "20000001", false, 10, 20000000, 10, 20000005,
         "\"para.txt\": line 3, item 7 \"20000001\" (the wait after a height step, a wait of 1.00000005 s) would "
         "keep the laser lit longer than it may stay without a step: 20000000 is used, a wait of 1 s"},
        // After a focus step: its wait alone.
        {"item 9 at its bound", 4, "20000000", false, 10, 10, 20000000, 20000000, ""},
        {"item 9 past it", 4, "2147483647", false, 10, 10, 20000000, 20000000,
         "\"para.txt\": line 4, item 9 \"2147483647\" (the wait after a focus step, a wait of 107 s) would keep the "
         "laser lit longer than it may stay without a step: 20000000 is used, a wait of 1 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkingStation ms;
        Station& st = ms.st;
        st.core.DelayNanosPerCount = 50;
        ms.ts.WriteFile("para.txt", SeededParaWith(ms, c.line, c.value));
        LoadMarkingParameters(st);
        EXPECT_EQ(st.marking.Parameters.LaserOnDelay, c.laserOnDelay);
        EXPECT_EQ(st.core.StepDelay[1], c.heightDelay);
        EXPECT_EQ(st.core.StepDelay[2], c.focusDelay);
        const std::vector<QString> told = ms.Messages();
        if (*c.told)
            EXPECT_EQ(told, std::vector<QString>{c.told});
        else
            EXPECT_TRUE(told.empty()) << told.front().toStdString();

        // The run, its waits counted but not waited.
        st.core.StartupDoneFlag = true;
        st.core.DelayNanosPerCount = 0;
        st.definitions.PixelsPerMm = 100;
        st.stonemodel.Plans.Diameter[0] = 600;
        ms.Homed(0, 0, 1000);
        ms.WriteMarkFile({{1000, 0, 0}, {1050, 50, 90}});
        LitCounts lit(st);
        c.turn ? RotateAndMark(st) : RunMarking(st);
        EXPECT_EQ(lit.longest, c.longestLit);
        EXPECT_LE(lit.longest * 50, std::chrono::nanoseconds(LaserDeadmanBound).count());
        if (!c.turn) {
            EXPECT_EQ(ms.StepsOf(2).size(), 40u) << "20 lit height steps and 20 back";
            EXPECT_EQ(st.marking.StatusText, "Marking OVER");
        }
        EXPECT_FALSE(ms.LaserOnSteps().empty());
        EXPECT_FALSE(LaserBitOn(st));
    }
}

TEST(MarkingParameters, ANegativeLitWaitIsNamedAndNoWaitIsUsed) {
    // A wait below 0 is no wait: 0 stands in its place, and the operator is told which line.
    const std::pair<int, int> items[] = {{1, 1}, {3, 7}, {4, 9}};
    for (const auto& [line, item] : items) {
        SCOPED_TRACE(item);
        MarkingStation ms;
        Station& st = ms.st;
        ms.ts.WriteFile("para.txt", SeededParaWith(ms, line, "-0.5"));
        LoadMarkingParameters(st);
        const double used = item == 1 ? st.marking.Parameters.LaserOnDelay : st.core.StepDelay[item == 7 ? 1 : 2];
        EXPECT_EQ(used, 0);
        const char* what = item == 1 ? "the laser-on wait" : item == 7 ? "the wait after a height step"
                                                                     : "the wait after a focus step";
        EXPECT_EQ(ms.Messages(), std::vector<QString>{QString("\"para.txt\": line %1, item %2 \"-0.5\" (%3) is below "
                                                              "0: 0 is used, no wait")
                                                          .arg(line)
                                                          .arg(item)
                                                          .arg(what)});
    }
}

TEST(MarkingParameters, WhatTheFileTellsIsSaidOnceARun) {
    // Every homing reads "para.txt" again (the Home button twice): a value past its bound is told
    // at the first reading only; a file that tells something else is told again.
    MarkingStation ms;
    Station& st = ms.st;
    st.core.DelayNanosPerCount = 50;
    st.platform.SimPort->HeightHome = st.platform.SimPort->FocusHome = true;
    ms.Homed();
    ms.ts.WriteFile("para.txt", SeededParaWith(ms, 3, "60000000"));
    LoadMarkingParameters(st);
    HomeTwice(st);
    LoadMarkingParameters(st);
    EXPECT_EQ(ms.Messages().size(), 1u);
    EXPECT_EQ(st.core.StepDelay[1], 20000000) << "held to its bound at every reading";
    ms.ts.WriteFile("para.txt", SeededParaWith(ms, 4, "60000000"));
    HomeMarkingAxes(st);
    const auto told = ms.Messages();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].contains("item 9")) << told[1].toStdString();
}
