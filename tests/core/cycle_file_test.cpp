// Bruting cycle files: the reader, the default writer and the fallback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/register/register_services.h"
#include "register_test_support.h"
#include "test_support.h"
#include "test_paths.h"

namespace {

QByteArray CycleFixture(const QString& name) {
    QFile f(QString(STATION_TEST_DATA) + "/cycle/" + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// A station with its register loaded, as start-up leaves it.
struct CycleStation {
    TestStation ts;
    Station& st = *ts;
    CycleStation() { StartRegister(st); }
    // Puts a fixture into the program folder and returns its path.
    QString Put(const QString& fixture) {
        ts.WriteFile("Cycles/" + fixture, CycleFixture(fixture));
        return st.FilePath("Cycles/" + fixture);
    }
};

void ExpectZeroPastLastRow(const CycleTable& t) {
    const size_t n = static_cast<size_t>(t.Count);
    ASSERT_EQ(t.Threshold.size(), n + 1);
    ASSERT_EQ(t.M1Ratio.size(), n + 1);
    ASSERT_EQ(t.M2Ratio.size(), n + 1);
    ASSERT_EQ(t.OffTimeMultiplier.size(), n + 1);
    ASSERT_EQ(t.FeedSteps.size(), n + 1);
    EXPECT_EQ(t.Threshold[n], 0);
    EXPECT_EQ(t.M1Ratio[n], 0);
    EXPECT_EQ(t.M2Ratio[n], 0);
    EXPECT_EQ(t.OffTimeMultiplier[n], 0);
    EXPECT_EQ(t.FeedSteps[n], 0);
}

TEST(CycleFile, TheDefaultCycleFileIsWrittenByteForByteAndMadeCurrent) {
    CycleStation c;
    SetHeldRegisterText(c.st, RegisterLine::BrutingCycleFile, "/elsewhere/my.CYS");
    QFile::remove(DefaultCycleFilePath(c.st));
    WriteDefaultCycleFile(c.st);
    EXPECT_EQ(c.ts.ReadFile("System/OrvDefault.CYS"), CycleFixture("default.CYS"));
    EXPECT_EQ(HeldRegisterText(c.st, RegisterLine::BrutingCycleFile), DefaultCycleFilePath(c.st));
    EXPECT_EQ(QString::fromLatin1(RegisterLines(c.ts.ReadFile(RegisterName))[149]),
              "[ 149 ] BRUTING_CYCLE_FILE~" + DefaultCycleFilePath(c.st));
    const CycleTable& t = c.st.core.Cycle;
    ASSERT_EQ(t.Count, 8);
    EXPECT_EQ(t.Threshold[0], 1000);
    EXPECT_EQ(t.Threshold[7], 1);
    EXPECT_EQ(t.M2Ratio[7], 0.02);
    EXPECT_EQ(t.OffTimeMultiplier[7], 100000);
    ExpectZeroPastLastRow(t);
}

TEST(CycleFile, RowsLoadByTheirPlaceInTheBlock) {
    struct Case {
        const char* file;
        std::vector<int32_t> thresholds;
    } cases[] = {
        // The labels play no part.
        {"creator.CYS", {40, 20, 5}},
        // The count line is ignored.
        {"count-mismatch.CYS", {40, 20, 5}},
        // A file that ends after its last row without "End Cycle".
        {"no-end.CYS", {40, 20, 5}},
        // Thresholds round halves to the even neighbour.
        {"rounding.CYS", {12, 14}},
        {"default.CYS", {1000, 15, 10, 6, 4, 3, 2, 1}},
    };
    for (const Case& k : cases) {
        CycleStation c;
        const QString path = c.Put(k.file);
        LoadCycleFile(c.st, path);
        const CycleTable& t = c.st.core.Cycle;
        ASSERT_EQ(t.Count, static_cast<int32_t>(k.thresholds.size())) << k.file;
        for (size_t i = 0; i < k.thresholds.size(); ++i) EXPECT_EQ(t.Threshold[i], k.thresholds[i]) << k.file;
        ExpectZeroPastLastRow(t);
        EXPECT_TRUE(c.ts.Prompts().History.empty()) << k.file;
    }
    CycleStation c;
    LoadCycleFile(c.st, c.Put("creator.CYS"));
    const CycleTable& t = c.st.core.Cycle;
    EXPECT_EQ(t.M1Ratio[1], 1);
    EXPECT_EQ(t.M2Ratio[1], 30.5);
    EXPECT_EQ(t.OffTimeMultiplier[2], 3);
    EXPECT_EQ(t.FeedSteps[2], 2);
}

TEST(CycleFile, AFileThatIsNoCycleFallsBackToTheDefaultAndStaysAsItWas) {
    for (const char* file :
         {"letters.CYS", "empty-value.CYS", "truncated.CYS", "no-rows.CYS", "missing.CYS"}) {
        CycleStation c;
        const QString path =
            QString(file) == "missing.CYS" ? c.st.FilePath("Cycles/missing.CYS") : c.Put(file);
        const QByteArray before =
            QFileInfo::exists(path) ? c.ts.ReadFile("Cycles/" + QString(file)) : QByteArray();
        c.ts.Prompts().History.clear();
        LoadCycleFile(c.st, path);
        const CycleTable& t = c.st.core.Cycle;
        EXPECT_EQ(t.Count, 8) << file;
        EXPECT_EQ(t.Threshold[0], 1000) << file;
        ExpectZeroPastLastRow(t);
        // The operator is told which file failed; the file keeps its bytes.
        ASSERT_EQ(c.ts.Prompts().History.size(), 1u) << file;
        EXPECT_TRUE(c.ts.Prompts().History[0].Text.contains(file)) << file;
        if (!before.isEmpty()) EXPECT_EQ(c.ts.ReadFile("Cycles/" + QString(file)), before) << file;
        EXPECT_EQ(HeldRegisterText(c.st, RegisterLine::BrutingCycleFile), DefaultCycleFilePath(c.st)) << file;
    }
}

TEST(CycleFile, AnEmptyPathLoadsTheFileTxtCycleNamesAndTakesTheSpeedLimits) {
    CycleStation c;
    SetHeldRegisterText(c.st, RegisterLine::BrutingCycleFile, c.Put("creator.CYS"));
    SetHeldRegisterText(c.st, RegisterLine::M1SpeedMax, "1400");
    SetHeldRegisterText(c.st, RegisterLine::M2SpeedMin, "20");
    LoadCycleFile(c.st, QString());
    EXPECT_EQ(c.st.core.Cycle.Count, 3);
    EXPECT_EQ(c.st.core.Cycle.M1Maximum, 1400);
    EXPECT_EQ(c.st.core.Cycle.M2Minimum, 20);
    // New limits are taken even when the file fails.
    SetHeldRegisterText(c.st, RegisterLine::M1SpeedMax, "1300");
    LoadCycleFile(c.st, c.Put("letters.CYS"));
    EXPECT_EQ(c.st.core.Cycle.M1Maximum, 1300);
}

TEST(CycleFile, LoadingTheRegisterLoadsTheCycleFileItNames) {
    // A register whose cycle line names the given file.
    auto registerNaming = [](const QString& cycle) {
        QList<QByteArray> lines = RegisterLines(RegisterFixture("custom.OVK"));
        lines[149] = "[ 149 ] BRUTING_CYCLE_FILE~" + cycle.toLocal8Bit();
        return lines.join("\r\n") + "\r\n";
    };
    {
        TestStation ts;
        Station& st = *ts;
        ts.WriteFile("Cycles/creator.CYS", CycleFixture("creator.CYS"));
        ts.WriteFile(RegisterName, registerNaming(st.FilePath("Cycles/creator.CYS")));
        const QByteArray before = ts.ReadFile(RegisterName);
        StartRegister(st);
        EXPECT_EQ(st.core.Cycle.Count, 3);
        EXPECT_EQ(st.core.Cycle.Threshold[0], 40);
        EXPECT_TRUE(ts.Prompts().History.empty());
        EXPECT_EQ(ts.ReadFile(RegisterName), before);
    }
    {
        // A cycle file that is gone: told once, by name; the default cycle is in force and the
        // register saved with the default file as its cycle file.
        TestStation ts;
        Station& st = *ts;
        ts.WriteFile(RegisterName, registerNaming(st.FilePath("Cycles/gone.CYS")));
        StartRegister(st);
        EXPECT_EQ(st.core.Cycle.Count, 8);
        ExpectZeroPastLastRow(st.core.Cycle);
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("gone.CYS"));
        EXPECT_EQ(QString::fromLatin1(RegisterLines(ts.ReadFile(RegisterName))[149]),
                  "[ 149 ] BRUTING_CYCLE_FILE~" + DefaultCycleFilePath(st));
        EXPECT_EQ(ts.ReadFile("System/OrvDefault.CYS"), CycleFixture("default.CYS"));
    }
}

TEST(CycleFile, ADefaultFileThatCannotBeWrittenKeepsTxtCycleAndIsToldOnce) {
    CycleStation c;
    const QString own = c.Put("creator.CYS");
    SetHeldRegisterText(c.st, RegisterLine::BrutingCycleFile, own);
    // A folder where the default file should be: it cannot be written.
    QFile::remove(DefaultCycleFilePath(c.st));
    ASSERT_TRUE(QDir().mkpath(DefaultCycleFilePath(c.st)));
    c.ts.Prompts().History.clear();
    WriteDefaultCycleFile(c.st);
    WriteDefaultCycleFile(c.st);
    EXPECT_EQ(c.st.core.Cycle.Count, 8);
    EXPECT_EQ(HeldRegisterText(c.st, RegisterLine::BrutingCycleFile), own);
    EXPECT_EQ(c.ts.Prompts().History.size(), 1u);
}

}  // namespace

// A row whose feed gives less than one whole feed pulse at the pulses a feed step in force would
// feed nothing and its job never end: the cycle is refused where it is loaded, naming the row,
// and the cycle in force stays.
TEST(CycleFile, ARowThatFeedsLessThanOneWholePulseRefusesTheCycle) {
    const struct {
        const char* steps;    // row 2's feed steps
        const char* perStep;  // register line 135
        bool loads;
        const char* pulses = "1 pulse";  // as the refusal says line 135
    } cases[] = {
        {"0.4", "1", false},
        {"0", "1", false},
        {"0.2", "2", false, "2 pulses"},
        {"0.4", "2.5", true},  // one whole pulse
        {"1", "1", true},
    };
    for (const auto& k : cases) {
        CycleStation c;
        SetHeldRegisterText(c.st, RegisterLine::M3MoveSteps, k.perStep);
        LoadCycleFile(c.st, c.Put("creator.CYS"));
        ASSERT_EQ(c.st.core.Cycle.Count, 3);
        QByteArray text = CycleFixture("creator.CYS");
        text.replace("Feed_Step ~4", QByteArray("Feed_Step ~") + k.steps);
        c.ts.WriteFile("Cycles/fine.CYS", text);
        c.ts.Prompts().History.clear();
        LoadCycleFile(c.st, c.st.FilePath("Cycles/fine.CYS"));
        const CycleTable& t = c.st.core.Cycle;
        EXPECT_EQ(t.FeedSteps[1], k.loads ? QByteArray(k.steps).toDouble() : 4) << k.steps << " at " << k.perStep;
        if (k.loads) {
            EXPECT_TRUE(c.ts.Prompts().History.empty()) << k.steps;
            continue;
        }
        ASSERT_EQ(c.ts.Prompts().History.size(), 1u) << k.steps;
        const QString told = c.ts.Prompts().History[0].Text;
        EXPECT_TRUE(told.contains(QString("cycle 2 feeds %1 feed steps, less than one whole feed pulse at %2 a feed "
                                          "step (register line 135, M3MoveSteps)")
                                      .arg(k.steps, k.pulses)))
            << told.toStdString();
        EXPECT_TRUE(told.contains("the cycle in force stays")) << told.toStdString();
    }
}
