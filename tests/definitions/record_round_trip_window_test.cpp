#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "def_fixtures.h"

namespace {

// Each window opened on an odd record and closed without an edit leaves the bytes as they were,
// whatever its display rule makes of them, even when the shape tables may be written.
TEST(RecordRoundTrip, OpeningAndClosingNeverChangesAFile) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QByteArray text(40, ' ');
    text.replace(0, 8, QByteArray("AB\xE9\x81 x  "));  // an accented byte and a byte with no character
    text.replace(8, 8, QByteArray("COMPANY9"));
    struct Case {
        DefinitionWindow which;
        QString file;
        QByteArray bytes;
    };
    const Case cases[] = {
        {DefinitionWindow::CLRS, "CLRS", Int16Record({{0, -32768}, {1, 32767}, {92, -1}, {99, 1234}})},
        {DefinitionWindow::form1, "PLN", Int16Record({{0, 0}, {26, 1}, {27, 2}, {60, -5}})},
        {DefinitionWindow::rec2, "PLN2", Int16Record({{30, 3}, {51, 77}, {57, -9}, {98, 3}})},
        // -150 shows empty, 40.123456789012345 has more digits than its box shows, NaN.
        {DefinitionWindow::clas, "clas",
         DoubleRecord({{9, -150}, {10, 40.123456789012345}, {11, nan}, {90, 5.5}})},
        {DefinitionWindow::mxmn1, "mxmn1", DoubleRecord({{0, -100}, {8, 1.0 / 3}, {99, 7}})},
        {DefinitionWindow::set0, "set0", DoubleRecord({{0, 0}, {1, -3}, {48, 99.99}, {80, 1}})},
        {DefinitionWindow::pet0, "pet0", DoubleRecord({{72, 0}, {73, -1}, {60, 12.345678901234567}})},
        {DefinitionWindow::filldef, "comp.cfg", text},
        {DefinitionWindow::filldef, "comp.cfg", text + QByteArray(80, 'Z')},  // more records kept
    };
    for (const auto& c : cases) {
        TestStation ts(false);
        ts.WriteFile("CLRS", Int16Record({{24, 1}}));  // "Allow": shape tables are written
        ts->definitions.GeneralSettings[24] = 1;
        if (c.file != "CLRS")
            ts.WriteFile(c.file, c.bytes);
        else
            ts.WriteFile("CLRS", c.bytes);
        ts->core.SettingsAccess = true;
        QWidget* w = ShowDefinitionWindow(*ts, c.which);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->close());
        EXPECT_EQ(ts.ReadFile(c.file), c.bytes) << c.file.toStdString();
        EXPECT_TRUE(ts.Prompts().History.empty()) << c.file.toStdString();
    }
}

TEST(RecordRoundTrip, DisplayRulesShowButDoNotRewrite) {
    TestStation ts(false);
    ts.WriteFile("clas", DoubleRecord({{9, -99}, {10, -98.5}}));
    ts.WriteFile("set0", DoubleRecord({{0, -3}, {1, 0}, {2, 41}}));
    ts.WriteFile("CLRS", Int16Record({{24, 1}}));
    ts->definitions.GeneralSettings[24] = 1;
    ts->core.SettingsAccess = true;
    auto* c = ShowDefinitionWindow(*ts, DefinitionWindow::clas);
    EXPECT_EQ(Box(c, 9)->text(), "");
    EXPECT_EQ(Box(c, 10)->text(), "-98.5");
    c->close();
    // In effect the empty box counts 0 (then widened); the file keeps -99.
    EXPECT_NEAR(ts->definitions.CutClassTable.PavilionAngle[0], -0.02, 1e-12);
    EXPECT_EQ(DoubleAt(ts.ReadFile("clas"), 9), -99);

    auto* s = ShowDefinitionWindow(*ts, DefinitionWindow::set0);
    EXPECT_EQ(Box(s, 0)->text(), "2");
    EXPECT_EQ(Box(s, 1)->text(), "2");
    EXPECT_EQ(Box(s, 2)->text(), "41");
    s->close();
    EXPECT_EQ(ts->definitions.StandardsTable[0].PavilionAngle, 2);
    EXPECT_EQ(DoubleAt(ts.ReadFile("set0"), 0), -3);
    // An edited box is written as typed.
    s = ShowDefinitionWindow(*ts, DefinitionWindow::set0);
    TypeInto(Box(s, 0), "40.5");
    s->close();
    EXPECT_EQ(DoubleAt(ts.ReadFile("set0"), 0), 40.5);
    EXPECT_EQ(DoubleAt(ts.ReadFile("set0"), 1), 0);
}

TEST(RecordRoundTrip, ShortAndMissingFilesInAWindow) {
    TestStation ts(false);
    ts->core.SettingsAccess = true;
    // A short file is kept aside before a new record is started.
    ts.WriteFile("PLN2", QByteArray("\x01\x02\x03", 3));
    auto* w = ShowDefinitionWindow(*ts, DefinitionWindow::rec2);
    EXPECT_EQ(ts.ReadFile("PLN2.bak"), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(ts.ReadFile("PLN2"), QByteArray(200, '\0'));
    w->close();
    // A missing file is created only when the operator agrees.
    ts.Prompts().Answers = {PromptAnswer::Cancel};
    w = ShowDefinitionWindow(*ts, DefinitionWindow::CLRS);
    EXPECT_EQ(ts.Prompts().History.back().Text, "The file CLRS does not exist. Do you want to create it?");
    EXPECT_EQ(ts.Prompts().History.back().Title, "Create File?");
    EXPECT_EQ(Box(w, 0)->text(), "");
    TypeInto(Box(w, 24), "1");
    w->close();
    EXPECT_FALSE(QFile::exists(ts->FilePath("CLRS")));
    // No record was read: closing applies nothing, not even what was typed over nothing.
    EXPECT_EQ(ts->definitions.GeneralSettings[24], 0);
    EXPECT_EQ(ts->core.MachineModel, 0);
    ts.Prompts().Answers = {PromptAnswer::Ok};
    w = ShowDefinitionWindow(*ts, DefinitionWindow::CLRS);
    EXPECT_EQ(ts.ReadFile("CLRS"), QByteArray(200, '\0'));
    w->close();
}

TEST(RecordRoundTrip, PartialTailIsNeverShownNorTouched) {
    TestStation ts(false);
    const QByteArray bytes = Int16Record({{3, 42}}) + QByteArray("tail", 4);
    ts.WriteFile("CLRS", bytes);
    ts->core.SettingsAccess = true;
    auto* w = ShowDefinitionWindow(*ts, DefinitionWindow::CLRS);
    EXPECT_EQ(Box(w, 3)->text(), "42");
    TypeInto(Box(w, 3), "43");
    w->close();
    QByteArray expected = bytes;
    expected[6] = 43;
    EXPECT_EQ(ts.ReadFile("CLRS"), expected);
}

}  // namespace

// A calibration window whose record could not be read, or was started afresh, applies nothing
// when it closes: the calibration in force stays (never 1 pixel per millimetre).
TEST(RecordRoundTrip, CalibrationWindowsApplyNothingTheyCouldNotRead) {
    struct Case {
        const char* Kind;
        DefinitionWindow Window;
        const char* File;
    };
    for (const Case& c :
         {Case{"folder", DefinitionWindow::form1, "PLN"}, Case{"short", DefinitionWindow::form1, "PLN"},
          Case{"empty", DefinitionWindow::form1, "PLN"}, Case{"folder", DefinitionWindow::rec2, "PLN2"},
          Case{"short", DefinitionWindow::rec2, "PLN2"}, Case{"empty", DefinitionWindow::rec2, "PLN2"}}) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.File);
        TestStation ts;  // seeded: calibrated for the simulated camera
        ApplyStartupSettings(*ts);
        ts.Prompts().History.clear();
        const double ppm = ts->definitions.PixelsPerMm, topPpm = ts->definitions.SecondViewPixelsPerMm;
        const float xLine = ts->core.XLinePosition;
        const QString path = ts->FilePath(c.File);
        QFile::remove(path);
        QByteArray bytes;
        if (QString(c.Kind) == "folder") QDir().mkpath(path);
        if (QString(c.Kind) == "short") bytes = QByteArray("\x05\x00\x07", 3);
        if (QString(c.Kind) != "folder") ts.WriteFile(c.File, bytes);
        ts.Prompts().Answers = {PromptAnswer::Cancel};  // an empty file: no new record
        QWidget* w = ShowDefinitionWindow(*ts, c.Window);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->close());
        EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, ppm);
        EXPECT_DOUBLE_EQ(ts->definitions.SecondViewPixelsPerMm, topPpm);
        EXPECT_EQ(ts->core.XLinePosition, xLine);
        if (QString(c.Kind) == "empty") {
            // Asked before anything is written; the answer was no.
            EXPECT_TRUE(ts.Prompts().History.back().Text.contains("is empty"));
            EXPECT_EQ(ts.ReadFile(c.File), QByteArray());
        }
        if (QString(c.Kind) == "short") {
            EXPECT_EQ(ts.ReadFile(QString(c.File) + ".bak"), bytes);
        }
    }
}
