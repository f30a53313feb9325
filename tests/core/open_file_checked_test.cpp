#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/file_helpers.h"
#include "test_support.h"

namespace {

TEST(OpenFileChecked, RefusesAnIllegalFileNameBeforeAnyPrompt) {
    TestStation ts;
    Station& st = *ts;
    for (const char* bad : {"my file.dat", "a;b", "x<y", "q?", "w[1]", "star*", "end]"}) {
        SCOPED_TRACE(bad);
        ts.Prompts().History.clear();
        QString name = st.FilePath(bad);
        EXPECT_FALSE(OpenFileChecked(st, name, 4, 200, 1));
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_EQ(ts.Prompts().History[0].Text, "That filename is illegal.");
        EXPECT_EQ(ts.Prompts().History[0].Title, "File Error");
        EXPECT_EQ(ts.Prompts().History[0].Icon, PromptIcon::Warning);
        EXPECT_FALSE(QFileInfo::exists(name));
    }
}

TEST(OpenFileChecked, AProgramFolderWithABlankIsNotAnIllegalName) {
    QTemporaryDir base;
    const QString folder = base.path() + "/station folder";
    QDir().mkpath(folder);
    Station st(folder, Platform::CreateSimulated());
    WireStation(st);
    QString name = st.FilePath("CLRS");
    CheckedFile f = OpenFileChecked(st, name, 4, 200, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.RecordLength, 200);
    EXPECT_TRUE(QFileInfo::exists(name));
    auto& asked = static_cast<ScriptedPrompts&>(st.Ask()).History;
    EXPECT_TRUE(asked.empty());
}

TEST(OpenFileChecked, ReplaceAndCreatePrompts) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile("old.dat", "keep");
    QString name = st.FilePath("old.dat");

    ts.Prompts().Answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(OpenFileChecked(st, name, 1, 0, 1));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "Replace contents of " + name + "?");
    EXPECT_EQ(ts.Prompts().History[0].Title, "Replace File?");
    EXPECT_EQ(ts.Prompts().History[0].Buttons, PromptButtons::OkCancel);
    EXPECT_EQ(ts.ReadFile("old.dat"), "keep");

    {  // ask 0 replaces without a question
        ts.Prompts().History.clear();
        CheckedFile f = OpenFileChecked(st, name, 1, 0, 0);
        ASSERT_TRUE(f);
        EXPECT_TRUE(ts.Prompts().History.empty());
    }
    EXPECT_EQ(ts.ReadFile("old.dat"), "");

    {  // an existing file in modes 2 to 5 opens without a question
        CheckedFile f = OpenFileChecked(st, name, 2, 0, 1);
        EXPECT_TRUE(f);
        EXPECT_TRUE(ts.Prompts().History.empty());
    }

    QString missing = st.FilePath("new.dat");
    {  // a missing file in mode 4 with ask 0 is made silently
        CheckedFile f = OpenFileChecked(st, missing, 4, 100, 0);
        EXPECT_TRUE(f);
        EXPECT_TRUE(QFileInfo::exists(missing));
    }
    QString input = st.FilePath("absent.dat");
    ts.Prompts().Answers = {PromptAnswer::Ok};
    EXPECT_FALSE(OpenFileChecked(st, input, 2, 0, 1));  // input of a missing file: nothing made
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text,
              "The file " + input + " does not exist. Do you want to create it?");
    EXPECT_EQ(ts.Prompts().History[0].Title, "Create File?");
    EXPECT_FALSE(QFileInfo::exists(input));

    ts.Prompts().History.clear();
    EXPECT_FALSE(OpenFileChecked(st, missing, 6, 0, 0));  // no such mode
    EXPECT_TRUE(ts.Prompts().History.empty());

    QString noFolder = st.FilePath("nofolder/x.dat");
    EXPECT_FALSE(OpenFileChecked(st, noFolder, 1, 0, 0));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Text, "That path doesn't exist.");
}

TEST(FileErrorText, MessagesAndDecisions) {
    struct Case {
        int Error;
        const char* Text;  // null: no message
        PromptAnswer Answer;
        int Decision;
    };
    const Case cases[] = {
        {52, "That filename is illegal.", PromptAnswer::Ok, 2},
        {54, "Can't open your file for that type of access.", PromptAnswer::Ok, 2},
        {55, "That file is already open.", PromptAnswer::Ok, 2},
        {57, "The disk is full.", PromptAnswer::Ok, 2},
        {62,
         "This file has a nonstandard end-of-file marker,or an attempt was made to read beyond "
         "the end-of-file marker.",
         PromptAnswer::Ok, 2},
        {68, "That device appears to be unavailable.", PromptAnswer::Retry, 0},
        {68, "That device appears to be unavailable.", PromptAnswer::Cancel, 2},
        {71, "The disk is not ready.", PromptAnswer::Ok, 2},
        {76, "That path doesn't exist.", PromptAnswer::Ok, 2},
        {53, nullptr, PromptAnswer::Ok, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Error);
        TestStation ts(false);
        ts.Prompts().Answers = {c.Answer};
        EXPECT_EQ(FileErrorText(*ts, c.Error), c.Decision);
        if (!c.Text) {
            EXPECT_TRUE(ts.Prompts().History.empty());
            continue;
        }
        ASSERT_EQ(ts.Prompts().History.size(), 1u);
        EXPECT_EQ(ts.Prompts().History[0].Text, c.Text);
        EXPECT_EQ(ts.Prompts().History[0].Title, "File Error");
        EXPECT_EQ(ts.Prompts().History[0].Buttons,
                  c.Error == 68 ? PromptButtons::RetryCancel : PromptButtons::Ok);
    }
}

TEST(FileHelpers, ShapeSuffixesAndAngles) {
    TestStation ts(false);
    FillShapeSuffixes(*ts);
    const auto& s = ts->core.ShapeSuffixes;
    EXPECT_EQ(s[0], "_57");
    EXPECT_EQ(s[7], "_w");
    EXPECT_EQ(s[8], "_T");
    EXPECT_EQ(s[11], "_s");
    const double pi = 3.14159265358979;
    struct Case {
        float X, Y;
        double Angle;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{-1, 0, pi}, Case{0, -5, -pi / 2}, Case{0, 0, -pi / 2},
                          Case{0, 2, pi / 2}, Case{1, 1, pi / 4}, Case{-1, -1, -3 * pi / 4}}) {
        EXPECT_NEAR(AngleOf(c.X, c.Y), c.Angle, 1e-12) << c.X << "," << c.Y;
    }
    EXPECT_LT(AngleOf(-1, -0.0001f), -pi + 0.001);
}

}  // namespace
