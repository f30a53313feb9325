// Bruting cycle files: the reader, the default writer and the fallback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/app_services.h"
#include "core/register/auto_form10.h"
#include "core/register/register_services.h"
#include "platform/platform_services.h"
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
              "[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS");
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
                  "[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS");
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

namespace {

// Stations on one program folder of a given name, made empty in a temporary folder: each Start is
// a start of the station there, its register loaded as start-up loads it.
struct NamedFolder {
    QTemporaryDir top, user;
    QString folder;
    explicit NamedFolder(const QString& name) : folder(top.filePath(name)) { QDir().mkpath(folder); }
    std::unique_ptr<Station> Start() {
        auto st = std::make_unique<Station>(folder, Platform::CreateSimulated());
        WireStation(*st);
        st->seams.UserSettingsFile = user.filePath("station.conf");
        StartRegister(*st);
        return st;
    }
    QByteArray RegisterLine149() const {
        QFile f(folder + "/" + RegisterName);
        return f.open(QIODevice::ReadOnly) ? RegisterLines(f.readAll()).value(149) : QByteArray();
    }
};

ScriptedPrompts& PromptsOf(Station& st) { return static_cast<ScriptedPrompts&>(*st.platform.Ask); }

}  // namespace

// A program folder named in letters Windows-1252 has no code for (a home folder in Greek or
// Japanese) keeps its cycle file: the register names a cycle file inside the folder by its path
// there, so that the default file, and the operator's own cycle, are found at every start.
TEST(CycleFile, AProgramFolderNamedInAnyLettersKeepsItsCycleFileFromStartToStart) {
    for (const QString& name : {QString("\u03a9"), QString("\u65e5\u672c"), QString("St\u00e4tion")}) {
        SCOPED_TRACE(name.toStdString());
        NamedFolder f(name);
        {
            const auto st = f.Start();
            EXPECT_TRUE(PromptsOf(*st).History.empty()) << PromptsOf(*st).History.front().Text.toStdString();
            EXPECT_EQ(HeldRegisterText(*st, RegisterLine::BrutingCycleFile), f.folder + "/System/OrvDefault.CYS");
            EXPECT_EQ(f.RegisterLine149(), "[ 149 ] BRUTING_CYCLE_FILE~System/OrvDefault.CYS");
            // The operator's own cycle (three rows) chosen and saved.
            QDir().mkpath(f.folder + "/Cycles");
            QFile mine(f.folder + "/Cycles/mine.CYS");
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write(CycleFixture("creator.CYS"));
            mine.close();
            ASSERT_FALSE(RefuseCycleFilePath(*st, mine.fileName()));
            SetHeldRegisterText(*st, RegisterLine::BrutingCycleFile, mine.fileName());
            ASSERT_TRUE(SaveRegister(*st));
            EXPECT_EQ(f.RegisterLine149(), "[ 149 ] BRUTING_CYCLE_FILE~Cycles/mine.CYS");
        }
        const auto again = f.Start();
        EXPECT_TRUE(PromptsOf(*again).History.empty()) << PromptsOf(*again).History.front().Text.toStdString();
        EXPECT_EQ(again->core.Cycle.Count, 3);
        EXPECT_EQ(again->core.Cycle.Threshold[0], 40);
        EXPECT_EQ(HeldRegisterText(*again, RegisterLine::BrutingCycleFile), f.folder + "/Cycles/mine.CYS");
    }
}

// The register's text of each cycle file chosen: inside the program folder its path there (also
// reached through a link to the folder, or typed relative), outside it its whole path; a path
// the register cannot hold is refused with a word, never turned into another.
TEST(CycleFile, APathTheRegisterCannotHoldIsRefusedWhenChosenAndNeverTurnedIntoAnother) {
    NamedFolder f("\u03a9");
    const auto st = f.Start();
    ASSERT_TRUE(QFile::link(f.folder, f.top.filePath("link")));
    ASSERT_TRUE(QDir().mkpath(f.folder + "/Cycles"));
    struct Case {
        QString Path;
        QString Text;  // the register's; empty: refused
        QString Named;  // what the refusal names
    };
    const Case cases[] = {
        {f.folder + "/Cycles/mine.CYS", "Cycles/mine.CYS", ""},
        {"Cycles/mine.CYS", "Cycles/mine.CYS", ""},
        {f.top.filePath("link/Cycles/mine.CYS"), "Cycles/mine.CYS", ""},
        {f.top.filePath("plain/mine.CYS"), f.top.filePath("plain/mine.CYS"), ""},
        {f.top.filePath("\u03a9 2/mine.CYS"), "", "\"\u03a9\", a character Windows-1252 has no code for"},
        {f.folder + "/Cycles/\u65e5.CYS", "", "keeps it as \"Cycles/\u65e5.CYS\", which holds \"\u65e5\""},
        {f.top.filePath("a\nb.CYS"), "", "a line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        QString text = "-", why;
        EXPECT_EQ(CycleFileRegisterText(*st, c.Path, text, &why), !c.Text.isEmpty()) << why.toStdString();
        if (c.Text.isEmpty())
            EXPECT_TRUE(why.contains(c.Named)) << why.toStdString();
        else
            EXPECT_EQ(text, c.Text);
    }

    // Chosen in the register editor, or typed into its box and saved: refused with its word, and
    // the register, the box and the cycle in force keep the file the register names.
    const QByteArray line = f.RegisterLine149();
    const QString outside = f.top.filePath("\u03a9 2/mine.CYS");
    QDir().mkpath(f.top.filePath("\u03a9 2"));
    QFile mine(outside);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(CycleFixture("creator.CYS"));
    mine.close();
    Auto_Form10& editor = st->windows.Get<Auto_Form10>(*st);
    PromptsOf(*st).History.clear();
    editor.UsePickedSettingsFile(1, outside);
    ASSERT_EQ(PromptsOf(*st).History.size(), 1u);
    EXPECT_TRUE(PromptsOf(*st).History[0].Text.contains("cannot be the bruting cycle file"));
    EXPECT_EQ(editor.TxtCycle->text(), f.folder + "/System/OrvDefault.CYS");
    EXPECT_EQ(st->core.Cycle.Count, 8);
    // Typed, the bruting panel names it as the typing goes (its caption also goes into the run's
    // log); refused as the typing ends, the panel names the file the box shows again.
    const QString kept = f.folder + "/System/OrvDefault.CYS";
    editor.TxtCycle->setText(outside);
    EXPECT_EQ(st->bruting.Look.CycleCaption, "mine");
    QTest::keyClick(editor.TxtCycle, Qt::Key_Return);
    ASSERT_EQ(PromptsOf(*st).History.size(), 2u);
    EXPECT_TRUE(PromptsOf(*st).History[1].Text.contains("cannot be the bruting cycle file"));
    EXPECT_EQ(editor.TxtCycle->text(), kept);
    EXPECT_EQ(st->bruting.Look.CycleCaption, "OrvDefault");
    EXPECT_EQ(st->bruting.Look.CycleTip, kept);
    // Typed and saved before the typing ended: refused at the save, the same way.
    editor.TxtCycle->setText(outside);
    EXPECT_TRUE(SaveRegister(*st));
    ASSERT_EQ(PromptsOf(*st).History.size(), 3u);
    EXPECT_TRUE(PromptsOf(*st).History[2].Text.contains("The register keeps \"" + kept + "\""))
        << PromptsOf(*st).History[2].Text.toStdString();
    EXPECT_EQ(editor.TxtCycle->text(), kept);
    EXPECT_EQ(st->bruting.Look.CycleCaption, "OrvDefault");
    EXPECT_EQ(st->bruting.Look.CycleTip, kept);
    EXPECT_EQ(f.RegisterLine149(), line);
}
