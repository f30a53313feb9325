// Start-up on a program folder whose settings files are damaged: each loader falls back to its
// documented defaults (or the register's backup), start-up names the file in one message and
// reaches its main window, and no stored file is changed unless the message says so.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "bruting/auto_form5.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/register/register_file.h"
#include "definitions/definitions_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"
#include "core/register/register_services.h"
#include "app/app_services.h"
#include "test_paths.h"

namespace {

enum class Fault {
    Missing,
    Empty,
    OneByteShort,
    CutAtALineEnd,  // the first 100 lines, each with its CR LF
    Garbage,
    Folder,
    Pipe,
    Unreadable,  // a link to itself: every open fails
    TenMegabytes
};

const char* FaultName(Fault f) {
    switch (f) {
    case Fault::Missing: return "missing";
    case Fault::Empty: return "empty";
    case Fault::OneByteShort: return "one byte short";
    case Fault::CutAtALineEnd: return "cut at a line end";
    case Fault::Garbage: return "garbage";
    case Fault::Folder: return "a folder";
    case Fault::Pipe: return "a named pipe";
    case Fault::Unreadable: return "unreadable";
    case Fault::TenMegabytes: return "10 MB";
    }
    return "";
}

QByteArray GarbageBytes(int n) {
    QRandomGenerator gen(7);
    QByteArray b(n, '\0');
    for (char& c : b) c = static_cast<char>(gen.bounded(256));
    return b;
}

// 10 MB of short lines, the shape that made line handling quadratic.
QByteArray TenMegabytes() {
    QByteArray line = "[ 7  ] OFF_TIME~1\r\n";
    QByteArray b;
    b.reserve(10 * 1024 * 1024 + line.size());
    while (b.size() < 10 * 1024 * 1024) b += line;
    return b;
}

void Damage(TestStation& ts, const QString& name, Fault f) {
    const QString path = ts->FilePath(name);
    const QByteArray old = ts.ReadFile(name);
    QFile::remove(path);
    switch (f) {
    case Fault::Missing: break;
    case Fault::Empty: ts.WriteFile(name, QByteArray()); break;
    case Fault::OneByteShort: ts.WriteFile(name, old.left(old.size() - 1)); break;
    case Fault::CutAtALineEnd: {
        qsizetype at = 0;
        for (int line = 0; line < 100 && at >= 0; ++line) at = old.indexOf("\r\n", at) + 2;
        ts.WriteFile(name, old.left(at));
        break;
    }
    case Fault::Garbage: ts.WriteFile(name, GarbageBytes(4096)); break;
    case Fault::Folder: QDir().mkpath(path); break;
    case Fault::Pipe: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0); break;
    case Fault::Unreadable:
        ASSERT_EQ(symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(),
                          QFile::encodeName(path).constData()),
                  0);
        break;
    case Fault::TenMegabytes: ts.WriteFile(name, TenMegabytes()); break;
    }
}

// The settings files of a program folder, as bytes (regular files only).
const char* const SettingsFiles[] = {"CLRS",
                                     "PLN",
                                     "PLN2",
                                     "clas",
                                     "mxmn1",
                                     "set0",
                                     "pet0",
                                     "comp.cfg",
                                     "winpos.txt",
                                     "diam_.txt",
                                     "station.ini",
                                     "System/OrvDefault.CYS",
                                     "System/Regis.OVK",
                                     "System/RegBACK.OVK"};

std::map<QString, QByteArray> Snapshot(TestStation& ts) {
    std::map<QString, QByteArray> files;
    for (const char* name : SettingsFiles)
        if (QFileInfo(ts->FilePath(name)).isFile()) files[name] = ts.ReadFile(name);
    return files;
}

// Messages asked so far that name the file.
int MessagesNaming(TestStation& ts, const QString& name) {
    int n = 0;
    for (const auto& a : ts.Prompts().History)
        if (a.Text.contains('"' + QDir::toNativeSeparators(name) + '"')) ++n;
    return n;
}

std::string AllAsked(TestStation& ts) {
    std::string out;
    for (const auto& a : ts.Prompts().History) out += a.Text.left(600).toStdString() + "\n---\n";
    return out;
}

struct Case {
    Fault F;
    bool Named;  // the start-up message names the file
};

// Starts a station on a folder where `name` has the fault; checks the one message, the main
// window and the stored files. check() then looks at the values in force.
template <typename Check>
void StartWithFault(const QString& name, const Case& c, Check check,
                    const std::function<void(TestStation&)>& prepare = {}) {
    SCOPED_TRACE(std::string(FaultName(c.F)) + " " + name.toStdString());
    TestStation ts;
    if (prepare) prepare(ts);
    Damage(ts, name, c.F);
    auto before = Snapshot(ts);
    ASSERT_TRUE(LoadMainWindow(*ts));
    ASSERT_TRUE(ts->windows.Find<main1>() && ts->windows.Find<main1>()->isVisible());
    // At most one message (a damaged file may name others it leads to, such as the tables of a
    // shape it chooses); it names the file when the file could not be used.
    EXPECT_LE(ts.Prompts().History.size(), 1u) << AllAsked(ts);
    EXPECT_EQ(MessagesNaming(ts, name), c.Named ? 1 : 0) << AllAsked(ts);
    const auto after = Snapshot(ts);
    for (const auto& [file, bytes] : before) {
        const auto it = after.find(file);
        if (file == name && it != after.end() && it->second != bytes) {
            // Restored: the message says so and the old file is kept beside it.
            ASSERT_EQ(ts.Prompts().History.size(), 1u);
            EXPECT_TRUE(ts.Prompts().History[0].Text.contains(".bad"));
            EXPECT_EQ(ts.ReadFile(file + ".bad"), bytes);
            continue;
        }
        ASSERT_TRUE(it != after.end()) << file.toStdString() << " is gone";
        EXPECT_TRUE(it->second == bytes) << file.toStdString() << " changed";
    }
    check(ts);
    UnloadMainWindow(*ts);
}

}  // namespace

TEST(BadFiles, CalibrationRecordKeepsPixelsPerMillimetreWhenUnreadable) {
    // The simulated camera's calibration gives its own factor; a record that cannot be read
    // leaves the documented 100 pixels per millimetre, never 1.
    for (const Case& c :
         {Case{Fault::Missing, true}, Case{Fault::Empty, true}, Case{Fault::OneByteShort, true},
          Case{Fault::Folder, true}, Case{Fault::Pipe, true}}) {
        StartWithFault("PLN", c, [](TestStation& ts) { EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 100); });
    }
    // A 10 MB file is no settings file; garbage is a record: record 1 is read and nothing is said.
    StartWithFault("PLN", Case{Fault::TenMegabytes, true},
                   [](TestStation& ts) { EXPECT_DOUBLE_EQ(ts->definitions.PixelsPerMm, 100); });
    StartWithFault("PLN", Case{Fault::Garbage, false}, [](TestStation&) {});
}

// Each file by itself: a start for each fault.
class OtherRecordFiles : public ::testing::TestWithParam<const char*> {};

TEST_P(OtherRecordFiles, AreNamedAndKeepTheirBytes) {
    // Garbage is a record: record 1 is read.
    for (const Case& c :
         {Case{Fault::Missing, true}, Case{Fault::Empty, true}, Case{Fault::OneByteShort, true},
          Case{Fault::Garbage, false}, Case{Fault::Folder, true}, Case{Fault::Pipe, true},
          Case{Fault::TenMegabytes, true}})
        StartWithFault(GetParam(), c, [](TestStation&) {});
}

INSTANTIATE_TEST_SUITE_P(BadFiles, OtherRecordFiles, ::testing::Values("CLRS", "PLN2", "clas", "comp.cfg"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return CaseName(info.param); });

TEST(BadFiles, LayoutFileNeverMakesAWindowLargerThanTheScreen) {
    for (const Case& c :
         {Case{Fault::Missing, false}, Case{Fault::Empty, false}, Case{Fault::OneByteShort, false},
          Case{Fault::Garbage, true}, Case{Fault::Folder, true}, Case{Fault::Pipe, true},
          Case{Fault::TenMegabytes, true}})
        StartWithFault("winpos.txt", c, [](TestStation& ts) {
            const QRect screen = ts->windows.Find<main1>()->screen()->availableGeometry();
            EXPECT_LE(ts->windows.Find<main1>()->width(), screen.width());
            EXPECT_LE(ts->windows.Find<main1>()->height(), screen.height());
        });
}

TEST(BadFiles, ControllerFileLeavesTheLinkSettingsAlone) {
    // "diam_.txt" names the controller port and the counts per turn; without it there are none.
    for (const Case& c : {Case{Fault::Missing, false}, Case{Fault::Empty, false}, Case{Fault::Folder, true},
                          Case{Fault::Pipe, true}, Case{Fault::TenMegabytes, true}})
        StartWithFault("diam_.txt", c, [](TestStation&) {});
}

TEST(BadFiles, DamagedRegisterIsRestoredFromItsBackupAndKept) {
    // A station that has run before: the operator's register (M1 speed 1200) and its backup.
    auto prepare = [](TestStation& ts) {
        UpgradeRegister(*ts);
        QByteArray reg = ts.ReadFile("System/Regis.OVK");
        reg.replace("M1_SPEED~1080", "M1_SPEED~1200");
        ts.WriteFile("System/Regis.OVK", reg);
        ts.WriteFile("System/RegBACK.OVK", reg);
    };
    auto restored = [](TestStation& ts) {
        EXPECT_EQ(RegisterValue(*ts, 0), "1200");
        EXPECT_EQ(ts->core.RegisterLineCount, reg::LineCount);
    };
    // Cut at a line end is no older register: older ones have 149 or 211 lines.
    for (const Case& c : {Case{Fault::Empty, true}, Case{Fault::CutAtALineEnd, true},
                          Case{Fault::Garbage, true}, Case{Fault::TenMegabytes, true}})
        StartWithFault("System/Regis.OVK", c, restored, prepare);
    // The last line end missing loses nothing: the register is whole and stays as it is.
    StartWithFault("System/Regis.OVK", Case{Fault::OneByteShort, false}, restored, prepare);
    // A folder, a pipe or a file that cannot be read is named and left alone; the backup's settings
    // are used.
    for (const Case& c : {Case{Fault::Folder, true}, Case{Fault::Pipe, true}, Case{Fault::Unreadable, true}})
        StartWithFault("System/Regis.OVK", c, restored, prepare);
}

TEST(BadFiles, TruncatedRegisterWithoutBackupKeepsItsLinesAndIsNamed) {
    TestStation ts;
    UpgradeRegister(*ts);
    QByteArray reg = ts.ReadFile("System/Regis.OVK");
    reg.replace("M1_SPEED~1080", "M1_SPEED~1200");
    // Cut inside line 100.
    const QByteArray cut = reg.left(reg.indexOf("[ 100 ]") + 5);
    ts.WriteFile("System/Regis.OVK", cut);
    ASSERT_TRUE(LoadMainWindow(*ts));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    const QString text = ts.Prompts().History[0].Text;
    EXPECT_TRUE(text.contains("cut short after 100 whole lines of 212")) << text.toStdString();
    EXPECT_FALSE(text.contains("no \"~\"")) << text.toStdString();  // the cut line is not kept
    EXPECT_EQ(ts.ReadFile("System/Regis.OVK.bad"), cut);
    EXPECT_EQ(RegisterValue(*ts, 0), "1200");
    EXPECT_EQ(ts->core.RegisterLineCount, reg::LineCount);
    UnloadMainWindow(*ts);
}

TEST(BadFiles, LinesWithoutTildeAreNamedKeptAndSavedWithTheirLabel) {
    TestStation ts;
    UpgradeRegister(*ts);
    QByteArray reg = ts.ReadFile("System/Regis.OVK");
    reg.replace("[ 14 ] FRONTLIGHT~10", "FRONTLIGHT 12");
    reg.replace("[ 23 ] ROT_X~0.00", "0.25");
    ts.WriteFile("System/Regis.OVK", reg);
    ASSERT_TRUE(LoadMainWindow(*ts));
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("lines 14, 23 have no \"~\""));
    EXPECT_EQ(RegisterValue(*ts, 23), "0.25");
    ASSERT_TRUE(SaveRegister(*ts));
    const QByteArray saved = ts.ReadFile("System/Regis.OVK");
    EXPECT_TRUE(saved.contains("\r\n[ 14 ] FRONTLIGHT~FRONTLIGHT 12\r\n"));
    EXPECT_TRUE(saved.contains("\r\n[ 23 ] ROT_X~0.25\r\n"));
    UnloadMainWindow(*ts);
}

TEST(BadFiles, ACycleFileWithLettersIsNamedOnceAndTheDefaultCycleRuns) {
    TestStation ts;
    UpgradeRegister(*ts);
    QFile fixture(QString(STATION_TEST_DATA) + "/cycle/letters.CYS");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray own = fixture.readAll();
    ts.WriteFile("Cycles/mine.CYS", own);
    QByteArray reg = ts.ReadFile("System/Regis.OVK");
    reg.replace("BRUTING_CYCLE_FILE~System/OrvDefault.CYS", "BRUTING_CYCLE_FILE~Cycles/mine.CYS");
    ts.WriteFile("System/Regis.OVK", reg);
    ASSERT_TRUE(LoadMainWindow(*ts));
    // Start-up loads the cycle file twice: the message names it once.
    ASSERT_EQ(ts.Prompts().History.size(), 1u) << AllAsked(ts);
    EXPECT_EQ(ts.Prompts().History[0].Text.count("mine.CYS"), 1);
    EXPECT_EQ(ts->core.Cycle.Count, 8);
    EXPECT_EQ(ts->core.Cycle.Threshold[0], 1000);
    EXPECT_EQ(ts.ReadFile("Cycles/mine.CYS"), own);
    EXPECT_EQ(HeldRegisterText(*ts, RegisterLine::BrutingCycleFile), DefaultCycleFilePath(*ts));
    UnloadMainWindow(*ts);
}

TEST(BadFiles, ADamagedDefaultCycleFileIsKeptAsBadAndTheDefaultWrittenInItsPlace) {
    QFile fixture(QString(STATION_TEST_DATA) + "/cycle/default.CYS");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray rows = fixture.readAll();
    auto withValue = [&](const QByteArray& value) {
        QByteArray b = rows;
        b.replace("M1        ~0.5", "M1        ~" + value);
        return b;
    };
    const QString name = "System/OrvDefault.CYS";
    // The default cycle runs, the operator's rows are kept beside the new default file.
    auto defaultCycleRuns = [&](TestStation& ts) {
        EXPECT_EQ(ts->core.Cycle.Count, 8);
        EXPECT_EQ(ts->core.Cycle.Threshold[0], 1000);
        EXPECT_EQ(ts.ReadFile(name), rows);
        EXPECT_EQ(HeldRegisterText(*ts, RegisterLine::BrutingCycleFile), DefaultCycleFilePath(*ts));
    };
    auto operatorsRows = [&](TestStation& ts) { ts.WriteFile(name, rows); };
    for (const Case& c :
         {Case{Fault::Empty, true}, Case{Fault::Garbage, true}, Case{Fault::TenMegabytes, true}})
        StartWithFault(name, c, defaultCycleRuns, operatorsRows);
    for (const Case& c : {Case{Fault::Pipe, true}, Case{Fault::Folder, true}})
        StartWithFault(
            name, c,
            [&](TestStation& ts) {
                defaultCycleRuns(ts);
                const QFileInfo bad(ts->FilePath(name + ".bad"));
                EXPECT_TRUE(bad.exists() && !bad.isFile());
                EXPECT_TRUE(ts.Prompts().History[0].Text.contains(".bad"));
            },
            operatorsRows);
    // Texts no cycle holds: Windows-1252 letters, NaN, infinity, a threshold out of range.
    for (const QByteArray& bytes : {withValue("0,5 \xb5m"), withValue("NaN"), withValue("inf"),
                                    QByteArray(rows).replace("Pixels    ~1000", "Pixels    ~1e12")}) {
        SCOPED_TRACE(bytes.mid(60, 80).toStdString());
        TestStation ts;
        ts.WriteFile(name, bytes);
        ASSERT_TRUE(LoadMainWindow(*ts));
        ASSERT_EQ(ts.Prompts().History.size(), 1u) << AllAsked(ts);
        EXPECT_EQ(MessagesNaming(ts, name), 1) << AllAsked(ts);
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("\"System/OrvDefault.CYS.bad\""));
        EXPECT_EQ(ts.ReadFile(name + ".bad"), bytes);
        defaultCycleRuns(ts);
        UnloadMainWindow(*ts);
    }
}

TEST(BadFiles, APipeInPlaceOfAPanelPictureIsNeverOpened) {
    // The bruting panel's pictures come from "images": a named pipe there would hold the
    // station for good; the button is drawn instead.
    TestStation ts;
    ASSERT_TRUE(QDir().mkpath(ts->FilePath("images")));
    ASSERT_EQ(mkfifo(QFile::encodeName(ts->FilePath("images/start_.jpg")).constData(), 0644), 0);
    ASSERT_TRUE(LoadMainWindow(*ts));
    Auto_Form5* panel = ts->windows.Find<Auto_Form5>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->BtnStart->property("Picture"), "start_");
    EXPECT_FALSE(panel->BtnStart->icon().isNull());
    UnloadMainWindow(*ts);
}

TEST(BadFiles, StaleTemporariesOfTheRegisterAreSwept) {
    TestStation ts;
    ts.WriteFile("System/Regis.OVK.a1B2c3", "half");
    ts.WriteFile("System/RegBACK.OVK.Zz9Yy8", "half");
    ts.WriteFile("System/Regis.OVK.bad", "kept");
    UpgradeRegister(*ts);
    EXPECT_FALSE(QFileInfo::exists(ts->FilePath("System/Regis.OVK.a1B2c3")));
    EXPECT_FALSE(QFileInfo::exists(ts->FilePath("System/RegBACK.OVK.Zz9Yy8")));
    EXPECT_EQ(ts.ReadFile("System/Regis.OVK.bad"), "kept");
}

TEST(BadFiles, OverlayStyleOutsideItsRangeIsNamedNotWrapped) {
    for (const char* value : {"99999999999", "-99999999999", "1e300"}) {
        TestStation ts;
        UpgradeRegister(*ts);
        QByteArray reg = ts.ReadFile("System/Regis.OVK");
        reg.replace("GRAPH_TYPE~0", QByteArray("GRAPH_TYPE~") + value);
        ts.WriteFile("System/Regis.OVK", reg);
        ASSERT_TRUE(LoadMainWindow(*ts));
        ASSERT_EQ(ts.Prompts().History.size(), 1u) << value;
        EXPECT_TRUE(ts.Prompts().History[0].Text.contains("overlay style")) << value;
        UnloadMainWindow(*ts);
    }
}

TEST(BadFiles, StationOnSeveralBadFilesReachesItsWindowWithOneMessageAndMeasures) {
    TestStation ts;
    Station& st = *ts;
    ts.WriteFile("System/Regis.OVK", TenMegabytes());
    ts.WriteFile("winpos.txt",
                 "\"main1\",0,0,1e300,1e300\r\n\"a1\",0,0,1500,1500\r\n"
                 "\"side\",-99999999999,0,999999999999999,999999999999999\r\n"
                 "\"chart\",0,0,1500,1500\r\n\"brut\",0,0,-4500,abc\r\n\"entry\",0,0,1500,1500\r\n"
                 "inf\r\n1e9\r\n");
    ts.WriteFile("PLN", QByteArray());
    ASSERT_TRUE(LoadMainWindow(st));
    main1& w = GetMain1(st);
    ASSERT_TRUE(w.isVisible());
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    const QString text = ts.Prompts().History[0].Text;
    for (const char* name : {"\"System/Regis.OVK\"", "\"winpos.txt\"", "\"PLN\""})
        EXPECT_TRUE(text.contains(name)) << name << " in " << text.toStdString();
    const QRect screen = w.screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w.geometry())) << w.width() << "x" << w.height();
    EXPECT_EQ(st.measurement.VideoOffsetX, 0);
    EXPECT_EQ(st.measurement.VideoOffsetY, 0);
    EXPECT_DOUBLE_EQ(st.definitions.PixelsPerMm, 100);
    EXPECT_EQ(ts.ReadFile("System/Regis.OVK.bad").size(), TenMegabytes().size());

    // The simulated stone is measured with the default calibration.
    const double diameter = st.platform.SimCamera->Stone().Diameter;
    ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
    EXPECT_NEAR(st.stonemodel.Plans.Diameter[0], diameter, 0.005 * diameter);
    UnloadMainWindow(st);
}

TEST(BadFiles, DefaultCalibrationIsTheRecordOfANewProgramFolder) {
    TestStation ts;
    EXPECT_EQ(ts.ReadFile("PLN"), DefaultCalibration1Record());
    EXPECT_EQ(ts.ReadFile("PLN2"), DefaultCalibration2Record());
}
