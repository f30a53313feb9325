#include <QCheckBox>
#include <QDir>
#include <sys/stat.h>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <set>

#include "core/register/register_transfer.h"
#include "register_test_support.h"
#include "core/register/register_services.h"

namespace {

// Every held value, by line.
QStringList HeldValues(Station& st) {
    QStringList out;
    for (int line = 0; line < 212; ++line) {
        const reg::Holder* h = reg::HolderOfLine(line);
        out << (h ? reg::HolderText(st, *h) : QString());
    }
    return out;
}

const int BrutingLines[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  18,  19,
                            20,  21,  52,  53,  115, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130,
                            131, 132, 133, 134, 135, 139, 140, 141, 142, 145, 146, 147, 148, 151, 152, 199};

struct ProgramFixture {
    TestStation ts;
    Station& st = *ts;
    ProgramFixture() {
        ts.WriteFile(RegisterName, RegisterFixture("custom.OVK"));
        ts.WriteFile(BackupName, RegisterFixture("backup_good.OVK"));
        StartRegister(st);
    }
};

TEST(BrutingProgram, ACopyOfARegisterAppliesExactlyTheBrutingLines) {
    ProgramFixture f;
    const QStringList before = HeldValues(f.st);
    const QString path = RegisterFixturePath("program.STS");
    ASSERT_TRUE(LoadBrutingProgram(f.st, path));
    EXPECT_TRUE(f.ts.Prompts().History.empty());
    const QStringList after = HeldValues(f.st);
    QStringList program;
    for (const auto& l : RegisterLines(RegisterFixture("program.STS")))
        program << QString::fromLatin1(l.mid(l.indexOf('~') + 1));
    const std::set<int> bruting(std::begin(BrutingLines), std::end(BrutingLines));
    for (int line = 0; line < 212; ++line) {
        if (!reg::HolderOfLine(line)) continue;
        if (line == 150) {
            EXPECT_EQ(after[line], path);
        } else if (bruting.count(line)) {
            EXPECT_EQ(after[line], program[line]) << "line " << line;
        } else {
            EXPECT_EQ(after[line], before[line]) << "line " << line;
        }
    }
    EXPECT_EQ(Holder<QScrollBar>(f.st, 'B', "MOne")->maximum(), 1200);
    EXPECT_EQ(Holder<QScrollBar>(f.st, 'B', "MTwo")->minimum(), 5);
    EXPECT_EQ(Holder<QScrollBar>(f.st, 'S', "OffTime")->maximum(), 90);
    EXPECT_EQ(Holder<QScrollBar>(f.st, 'E', "ScFeedDown")->maximum(), 8);
    EXPECT_FLOAT_EQ(f.st.core.MoveStepSize, 10.0f);
    EXPECT_EQ(RegisterValue(f.st, 136), "1");  // line 136 of a program has no effect
    EXPECT_EQ(f.st.core.OverlayStyle, 2);
    EXPECT_EQ(f.st.core.ProgramValues.size(), 212);
    // The next save writes the applied values and the program's path.
    ASSERT_TRUE(SaveRegister(f.st));
    const auto lines = RegisterLines(f.ts.ReadFile(RegisterName));
    EXPECT_EQ(lines[0], "[ 0  ] M1_SPEED~900");
    EXPECT_EQ(QString::fromLatin1(lines[150]), "[ 150 ] BRUTING_PROGRAM_FILE~" + path);
    EXPECT_EQ(lines[16], "[ 16 ] BRIGHTNESS~120");
}

TEST(BrutingProgram, ABadFileChangesNothing) {
    struct Case {
        const char* File;
        const char* Says;
    };
    for (const Case& c :
         {Case{"program100.STS", "has 100 lines"}, Case{"program_word.STS", "Line 0 \"fast\""},
          Case{"program_range.STS", "Line 0 \"1300\": outside 10..1200"},
          Case{"missing.STS", "could not be read"}}) {
        SCOPED_TRACE(c.File);
        ProgramFixture f;
        const QStringList before = HeldValues(f.st);
        const QByteArray registerBytes = f.ts.ReadFile(RegisterName);
        EXPECT_FALSE(LoadBrutingProgram(f.st, RegisterFixturePath(c.File)));
        EXPECT_EQ(HeldValues(f.st), before);
        EXPECT_EQ(Holder<QLineEdit>(f.st, 'E', "TxtProgram")->text(), "/data/programs/a,b.STS");
        EXPECT_EQ(f.st.core.RestoreStage, 0);
        EXPECT_EQ(f.ts.ReadFile(RegisterName), registerBytes);
        ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
        EXPECT_TRUE(f.ts.Prompts().History[0].Text.contains(c.Says))
            << f.ts.Prompts().History[0].Text.toStdString();
        EXPECT_EQ(f.ts.Prompts().History[0].Title, "Load My Settings");
    }
}

}  // namespace

namespace {
// A copy of program.STS with one line's value replaced.
QByteArray ProgramWith(int line, const QByteArray& value) {
    auto lines = RegisterLines(RegisterFixture("program.STS"));
    lines[line] = lines[line].left(lines[line].indexOf('~') + 1) + value;
    QByteArray out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}
}  // namespace

TEST(BrutingProgram, EveryNumericLineIsCheckedWithItsRange) {
    struct Case {
        int Line;
        QByteArray Value;
        const char* Says;
    };
    const QByteArray huge(5000, '9');
    for (const Case& c :
         {Case{19, "2", "outside 0..1"}, Case{20, "many", "not a number"},
          Case{21, "99999999", "outside 0..100000"}, Case{21, "1.5", "not a whole number"},
          Case{52, "-3", "outside"}, Case{53, "x", "not a number"}, Case{115, "0", "outside"},
          Case{124, "1e9", "outside"}, Case{125, "fast", "not a number"},
          Case{128, "12.5", "not a whole number"}, Case{131, "nan", "not a number"},
          Case{133, "eight", "not a number"}, Case{139, "inf", "not a number"}, Case{145, "", "not a number"},
          Case{151, "40000", "outside"}, Case{20, huge, "not a number"}}) {
        SCOPED_TRACE(std::to_string(c.Line) + " " + c.Value.left(20).toStdString());
        ProgramFixture f;
        const QStringList before = HeldValues(f.st);
        f.ts.WriteFile("bad.STS", ProgramWith(c.Line, c.Value));
        EXPECT_FALSE(LoadBrutingProgram(f.st, f.st.FilePath("bad.STS")));
        EXPECT_EQ(HeldValues(f.st), before);
        ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
        const QString text = f.ts.Prompts().History[0].Text;
        EXPECT_TRUE(text.contains(QString("Line %1 ").arg(c.Line))) << text.toStdString();
        EXPECT_TRUE(text.contains(c.Says)) << text.toStdString();
        EXPECT_LT(text.size(), 400);  // a long value is quoted as an excerpt
    }
}

TEST(BrutingProgram, AFileThatIsNoFileIsRefusedAtOnce) {
    for (const char* kind : {"folder", "pipe", "10 MB", "empty"}) {
        SCOPED_TRACE(kind);
        ProgramFixture f;
        const QStringList before = HeldValues(f.st);
        const QString path = f.st.FilePath("odd.STS");
        if (QString(kind) == "folder") QDir().mkpath(path);
        if (QString(kind) == "pipe") {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        }
        if (QString(kind) == "10 MB") f.ts.WriteFile("odd.STS", QByteArray(10 * 1024 * 1024, '7'));
        if (QString(kind) == "empty") f.ts.WriteFile("odd.STS", QByteArray());
        EXPECT_FALSE(LoadBrutingProgram(f.st, path));
        EXPECT_EQ(HeldValues(f.st), before);
        ASSERT_EQ(f.ts.Prompts().History.size(), 1u);
        const QString text = f.ts.Prompts().History[0].Text;
        EXPECT_TRUE(text.contains("odd.STS")) << text.toStdString();
        const char* why = QString(kind) == "folder"  ? "folder"
                          : QString(kind) == "pipe"  ? "not a regular file"
                          : QString(kind) == "10 MB" ? "bytes long"
                                                     : "lines";
        EXPECT_TRUE(text.contains(why)) << text.toStdString();
        EXPECT_LT(f.ts.Prompts().History[0].Text.size(), 400);
    }
}
