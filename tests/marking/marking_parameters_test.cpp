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
