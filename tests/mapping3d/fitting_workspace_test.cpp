// The fitting workspace without its window: the load and unload with the settings store, the
// view presets and snapshots, "Shape Ref", the stored fits and the results list, the fit button,
// the rough's files, the image set and the density check.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/numeric.h"
#include "core/commands/commands_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitter.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/known_solids.h"
#include "mapping3d/rough_model.h"
#include "mapping3d/shape_object.h"
#include "platform/settings_store.h"
#include "stonemodel/class_tables_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A rough of square sections 5 pixels apart from Y `top` down, half-side h.
std::shared_ptr<clsObject> SquareRough(int planes, int h, int top = 60) {
    // The spacing of 5 between the sections is also stored as PlaneHeight, so the two numbers must
    // change together. With 15 planes and the default top the sections run from Y 60 down to Y
    // -10.
    auto r = std::make_shared<clsObject>();
    r->PlaneHeight = 5;
    for (int i = 0; i < planes; ++i) {
        auto p = std::make_shared<clsPlane>();
        // Y falls as the index rises, so the first plane in the list is the highest one.
        p->SetY(top - 5 * i);
        p->AddPoint(-h, -h);
        p->AddPoint(h, -h);
        p->AddPoint(h, h);
        p->AddPoint(-h, h);
        r->Planes().push_back(p);
    }
    return r;
}

// A station after start-up defaults with calibrated views; the workspace is not loaded yet.
struct Workspace {
    // Declared first because st and p are references bound through it, and members are initialised
    // in the order they are declared.
    TestStation ts;
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;
    int refreshes = 0;  // the main window's refresh (shortcut code 1)
    // Every shortcut code that was dispatched, in order. An empty list therefore shows that
    // neither a refresh nor a shape key went out.
    std::vector<int> shortcuts;

    // Nothing here loads the workspace. A test can still put values into the store, or set the
    // start-up flag, before the first load reads them.
    Workspace() {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        fixtures::FillBrilliantClassTables(st.definitions);
        auto& d = st.definitions;
        // The two views at their own scales, so that one taken for the other shows.
        d.PixelsPerMm = 100;
        d.SecondViewPixelsPerMm = 50;
        d.SideViewCentre = {400, 300};
        d.TopViewCentre = {380, 260};
        d.AutoPlanPresets.MinLength = 1.0;
        d.AutoPlanPresets.MaxLength = 1.55f;
        st.measurement.ScaleHeight = 700;
        // The callback keeps this object's address, so a Workspace has to stay where it was
        // constructed and must not be copied or moved.
        RecordDispatchedKeys(
            st,
            [this](int code, int) {
                shortcuts.push_back(code);
                if (code == 1) ++refreshes;
            },
            DispatchedKeys::Shortcuts);
    }
    // Opens the store anew on each call. A test that saves values flushes them and lets its store
    // go before the load opens its own.
    SettingsStore Store() { return OpenFittingSettings(st); }
    FittingWorkspace& ws() { return Fitting(st); }
    // The current plan an oval of L/W 1.2 at enlargement e, at the view centres.
    void OvalPlan(double e = 0.6) {
        // The slot is looked up at the call, so a test that wants another slot sets PlanSlot
        // first.
        const int k = st.stonemodel.PlanSlot;
        p.ShapeType[k] = 4;
        p.AspectRatio[k] = 1.2;
        p.TopAngle[k] = 34;
        p.BottomAngle[k] = 41;
        p.Girdle[k] = 3;
        p.CrownHeight[k] = 15;
        p.TaperAngle[k] = 0;
        // Type 4 and ratio 1.2 are repeated here and must match the two fields set above.
        // Otherwise the enlargement worked out from this diameter would not be e.
        p.Diameter[k] = fitplan::DiameterOf(st, 4, 1.2, e);
        p.Obj_Pos_x[k] = 400;
        // A shape's ShiftY is 300 - Y - 3 % of the diameter, so this Y gives a shift of 0. X and Y
        // use the side view's centre (400, 300), while Z uses the 260 of the top view's centre.
        p.Obj_Pos_y[k] = 300 - p.Diameter[k] * 0.03;
        p.Obj_Pos_z[k] = 260;
        p.Obj_Rot_x[k] = p.Obj_Rot_y[k] = p.Obj_Rot_z[k] = 0;
    }
    // The numbers are those of the fits, counted from 1, in the order in which the lines stand.
    // Fit n is Results[n - 1].
    std::vector<int> LineIndexes() const {
        std::vector<int> v;
        for (const auto& l : st.mapping3d.FitResultList) v.push_back(l.Index);
        return v;
    }
    // Writes a rough as "1.3dd" of the folder.
    QString SaveRough(const std::shared_ptr<clsObject>& r, const QString& folder) {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath("1.3dd");
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(r->SaveToFile(path)) << r->StatusText().toStdString();
        return path;
    }
};

}  // namespace

// ---- Load and unload ----

TEST(FittingLoad, AnEmptyStoreGivesTheDefaultShapeAndOptions) {
    Workspace w;
    // Besides setting the plan, the load writes the default shape sets into the store, which is
    // what the loop over ShapeDft1 to ShapeDft12 reads back.
    LoadFittingWorkspace(w.st);
    FittingWorkspace& ws = w.ws();
    const int k = w.st.stonemodel.PlanSlot;
    EXPECT_EQ(k, 0);
    EXPECT_EQ(w.p.ShapeType[k], 0);
    EXPECT_EQ(w.p.AspectRatio[k], 1);
    EXPECT_EQ(w.p.TopAngle[k], 35);
    EXPECT_EQ(w.p.BottomAngle[k], 41);
    EXPECT_EQ(w.p.Girdle[k], 5);
    EXPECT_EQ(w.p.CrownHeight[k], 15);
    EXPECT_EQ(w.p.TaperAngle[k], 20);
    EXPECT_EQ(w.p.Obj_Rot_x[k], 0);
    // 100 x 1 + 3 + the diameter offset; side-view X at the view centre.
    EXPECT_DOUBLE_EQ(w.p.Diameter[k], 103 + Setting(w.st, GeneralSlot::DiameterOffset));
    EXPECT_EQ(w.p.Obj_Pos_x[k], 400);
    EXPECT_EQ(ws.F.Density, "10");
    // No shape key for type 0.
    EXPECT_TRUE(w.shortcuts.empty() || w.shortcuts == std::vector<int>{1});
    // Key ShapeDftN holds the name at index N - 1. The last two keys, 11 and 12, both hold "Tril".
    const char* names[12] = {"Brill", "Marqs", "Pear",  "Oval", "Heart", "Princ",
                             "Bugut", "Emrld", "Trian", "Radi", "Tril",  "Tril"};
    SettingsStore s = w.Store();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.Value("ShapeDft" + QString::number(i + 1), "Shape", ""), names[i]) << i;
    // There are more default sets in memory than the twelve names compared above.
    EXPECT_EQ(ws.DefaultSets.size(), 20u);
    // Every option on but the locks: coarse, fine, binary search and final jog.
    EXPECT_EQ(ws.Fitter->FitOptions, 15);
    EXPECT_EQ(ws.Fitter->LockOptions, 0);
    EXPECT_TRUE(ws.Fitter->FindInitialPosition);
    EXPECT_TRUE(ws.F.FittingFrame);
    EXPECT_FALSE(ws.F.SettingsFrame);
}

// One load and one unload cover three kinds of stored value: valid ones, text that is not a
// number, and a recent list with a gap in it.
TEST(FittingLoad, StoredSettingsAreReadAndWrittenBackAsTheTableSays) {
    Workspace w;
    {
        // The inner block ends the store's life before the load, so the load reads what was really
        // written and not what this object still holds.
        SettingsStore s = w.Store();
        // A stored 2 is read as -1, no option chosen, and the unload then writes 1. The value is
        // thus not expected to come back as it was stored.
        s.Save("Fitting", "FitOption", "2");
        for (const char* key : {"LockRotX", "LockRotY", "LockRotZ", "LockShiftX", "LockShiftY", "LockShiftZ"})
            s.Save("Fitting", key, "1");
        s.Save("Shape", "TopAngle", "abc");  // not a number: the default
        s.Save("Settings", "PlaneHeight", "x7");
        // Key 2 is left out on purpose. The load has to go on past the gap to find the entry under
        // key 3.
        s.Save("Recent", "1", "/a/1.3dd");
        s.Save("Recent", "3", "/b/1.3dd");
        s.Save("Shape", "ShiftZ", "40");
        s.Flush();
    }
    LoadFittingWorkspace(w.st);
    FittingWorkspace& ws = w.ws();
    // The stored shift z is in side-view pixels: 260 + 40 x 50 / 100 on the top view (the scales
    // swapped would give 340).
    EXPECT_DOUBLE_EQ(w.p.Obj_Pos_z[w.st.stonemodel.PlanSlot], 280);
    EXPECT_EQ(ws.F.Options.FitOption, -1);
    // Each of the six locks has a bit of its own, so all of them together give 1 + 2 + 4 + 8 + 16
    // + 32 = 63.
    EXPECT_EQ(ws.Fitter->LockOptions, 63);
    EXPECT_EQ(ws.Fitter->FitOptions, 1 | 2 | 8);  // no option chosen: no binary search bit
    EXPECT_EQ(ws.F.TopAngle, "35");
    // "x7" is refused as a whole. The 7 in it is not picked out, and the default of 5 applies.
    EXPECT_EQ(ws.F.PlaneHt, 5);
    EXPECT_EQ(ws.Recent, QStringList({"/a/1.3dd", "/b/1.3dd"}));
    UnloadFittingWorkspace(w.st);
    EXPECT_FALSE(FittingWorkspaceLoaded(w.st));
    // Opened only after the unload, since the unload is what writes the values checked below.
    SettingsStore s = w.Store();
    EXPECT_EQ(s.Value("Fitting", "FitOption", ""), "1");
    // The list is written back without its gap, so the path that was stored under key 3 is now
    // under key 2 and key 3 has to be removed.
    EXPECT_EQ(s.Value("Recent", "1", ""), "/a/1.3dd");
    EXPECT_EQ(s.Value("Recent", "2", ""), "/b/1.3dd");
    EXPECT_FALSE(s.Value("Recent", "3"));  // the next load reads A, B, not A, B, B
    // In mm per pixel: 1 / 100 for the side view's 100 pixels per mm. The second view's 50 would
    // give 0.02.
    EXPECT_EQ(s.Value("Settings", "Calibration", ""), "0.01");
    EXPECT_EQ(s.Value("Shape", "Type", ""), "0");
}

// A load before start-up is done puts the stored shape into slot 0. Once StartupDoneFlag is set,
// the workspace has to take its shape from the current plan instead and leave the plan, the view
// and the image set alone.
TEST(FittingLoad, AFirstUseAfterStartUpKeepsTheOperatorsPlanAndView) {
    Workspace w;
    {
        SettingsStore s = w.Store();
        // Type 2 and top angle 30 differ from the oval's 4 and 34, so a load that applied the
        // stored shape would show in the plan.
        s.Save("Shape", "Type", "2");
        s.Save("Shape", "TopAngle", "30");
        s.Flush();
    }
    w.st.core.StartupDoneFlag = true;
    // Slot 1 and not 0, because a load that set the plan anew would go back to slot 0.
    w.st.stonemodel.PlanSlot = 1;
    w.OvalPlan(0.9);
    // A full copy of the plan arrays, taken before the click that loads the workspace.
    const PlanParameters before = w.p;
    // View flag 0 is the top view, in which the snapshot click writes no pictures. The load is
    // then the only effect left to check.
    w.st.core.ViewFlag = 0;
    w.st.core.EncoderAngle = 40;
    w.st.mapping3d.ImageSetLoaded = true;
    Label52_Click(w.st);  // the first use: the top view writes nothing
    EXPECT_FALSE(QFile::exists(w.st.FilePath("p7.bmp")));
    EXPECT_EQ(w.st.stonemodel.PlanSlot, 1);
    EXPECT_EQ(w.p.ShapeType[1], 4);
    EXPECT_EQ(w.p.TopAngle[1], before.TopAngle[1]);
    EXPECT_EQ(w.p.Diameter[1], before.Diameter[1]);
    EXPECT_EQ(w.st.core.EncoderAngle, 40);
    EXPECT_TRUE(w.st.mapping3d.ImageSetLoaded);
    // Neither the refresh nor a shape key may be sent, as either would act on the operator's
    // current plan.
    EXPECT_TRUE(w.shortcuts.empty());
    // The shape is the operator's plan.
    EXPECT_EQ(w.ws().Shape->ShapeType(), 4);
    EXPECT_EQ(w.ws().Shape->nnn1(), 1);
}

// No load is called here: the first toggle works on a workspace that nothing has loaded
// explicitly. It hides the fitting frame, which a load leaves shown.
TEST(FittingLoad, HideResultsTwiceShowsTheResultsAgain) {
    Workspace w;
    HideResultsToggle(w.st);
    EXPECT_FALSE(w.ws().F.FittingFrame);
    HideResultsToggle(w.st);
    EXPECT_TRUE(w.ws().F.FittingFrame);
    EXPECT_FALSE(w.ws().F.HideResults);
}

// ---- The user's settings store ----

namespace {

// A "registry.ini" as an older station wrote it into its program folder.
const QByteArray OldRegistryIni =
    "[station]\n"
    "Settings\\Density=7\n"
    "Settings\\PlaneHeight=9\n"
    "Fitting\\FitOption=1\n"
    "Fitting\\LockRotY=1\n"
    "Recent\\1=/stones/a/1.3dd\n"
    "Shape\\TopAngle=33\n";

// The entry at path is still of the kind and size it was.
void ExpectAsItWas(const QFileInfo& before, const QString& path) {
    const QFileInfo after(path);
    EXPECT_EQ(after.isFile(), before.isFile());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.size(), before.size());
}

}  // namespace

// The import runs in one direction and once. Values go from the program folder's file into the
// user's store, and from then on only the store is read and written.
TEST(FittingSettings, AFirstUseTakesRegistryIniOnceAndTheSettingsStayWithTheUser) {
    Workspace w;
    w.ts.WriteFile("registry.ini", OldRegistryIni);
    LoadFittingWorkspace(w.st);
    EXPECT_EQ(w.ws().F.Density, "7");
    EXPECT_EQ(w.ws().F.PlaneHt, 9);
    EXPECT_EQ(w.ws().F.Options.FitOption, 1);
    // LockRotY is the only lock in the file, and its bit is 16.
    EXPECT_EQ(w.ws().Fitter->LockOptions, 16);
    EXPECT_EQ(w.ws().Recent, QStringList({"/stones/a/1.3dd"}));
    EXPECT_EQ(w.ws().F.TopAngle, "33");
    // A value that differs from the imported 7, so that the store's content can be told from the
    // old file's.
    w.ws().F.Density = "8";
    UnloadFittingWorkspace(w.st);
    // The unload writes the user's store; the program folder's file stays as it was.
    EXPECT_EQ(w.ts.ReadFile("registry.ini"), OldRegistryIni);
    // Opens the store's file directly by title and path, so the check does not go through the
    // opening code that also handles the import.
    EXPECT_EQ(SettingsStore(FittingSettingsTitle, w.st.seams.UserSettingsFile).Value("Settings", "Density", ""),
              "8");
    // The old file is taken once: a later change to it is not read.
    w.ts.WriteFile("registry.ini", QByteArray(OldRegistryIni).replace("Density=7", "Density=3"));
    LoadFittingWorkspace(w.st);
    EXPECT_EQ(w.ws().F.Density, "8");
    EXPECT_EQ(w.ws().F.Options.FitOption, 1);
    // Taking over the old file is silent. Only a file that is refused leads to a message.
    EXPECT_TRUE(w.ts.Prompts().History.empty());
}

// While it lives, the user's settings folder ($XDG_CONFIG_HOME) is another one.
class ConfigHomeMoved {
public:
    // The old value is saved in the initialiser list, before the body overwrites the variable. The
    // environment belongs to the whole process, so the change also reaches code that knows nothing
    // of this object.
    explicit ConfigHomeMoved(const QString& folder) : old_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
    }
    // A variable that was not set comes back as an empty one. The XDG rules treat both alike, so
    // the default folder applies again.
    ~ConfigHomeMoved() { qputenv("XDG_CONFIG_HOME", old_); }

private:
    QByteArray old_;
};

TEST(FittingSettings, TheUsersOwnStoreIsNamedAfterTheApplicationTitle) {
    Workspace w;
    // Declared before the ConfigHomeMoved object, so it is destroyed after it: the variable points
    // elsewhere again before the folder is deleted.
    QTemporaryDir home;
    // The user's own store, its folder moved to one of this test.
    ConfigHomeMoved moved(home.path());
    // With no file given, the store falls back to the user's own settings folder. This has to
    // happen before the load, which opens the store.
    w.st.seams.UserSettingsFile.clear();
    LoadFittingWorkspace(w.st);
    w.ws().F.Density = "12";
    UnloadFittingWorkspace(w.st);
    // Read with plain QSettings, so both the file's place and its INI layout are checked without
    // the help of SettingsStore.
    QSettings stored(home.filePath("station/station.conf"), QSettings::IniFormat);
    EXPECT_EQ(stored.value("Settings/Density").toString(), "12");
    EXPECT_EQ(stored.value("ShapeDft1/Shape").toString(), "Brill");
    EXPECT_FALSE(QFileInfo::exists(w.st.FilePath("registry.ini")));
}

// For each kind the load must go on with the defaults, give one message that names the file and
// the reason, and stay silent at later loads of the same station.
TEST(FittingSettings, ARegistryIniThatIsNoSettingsFileIsNamedOnceAndLeftAlone) {
    enum class Kind { Pipe, Folder, TenMegabytes, LinkToItself };
    const struct {
        Kind kind;
        const char* name;
        const char* why;
    } cases[] = {
        {Kind::Pipe, "a named pipe", "not a regular file"},
        {Kind::Folder, "a folder", "folder"},
        {Kind::TenMegabytes, "10 MB", "bytes long"},
        {Kind::LinkToItself, "a link to itself", "registry.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        const QString path = w.st.FilePath("registry.ini");
        switch (c.kind) {
        // Opening a named pipe for reading blocks until someone writes to it. A load that opened
        // the file before looking at its kind would hang here.
        case Kind::Pipe: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        case Kind::TenMegabytes: w.ts.WriteFile("registry.ini", QByteArray(10 * 1024 * 1024, '[')); break;
        // The link's target is relative, so it resolves to the link itself and following it can
        // never end at a file.
        case Kind::LinkToItself: ASSERT_EQ(symlink("registry.ini", QFile::encodeName(path).constData()), 0); break;
        }
        const QFileInfo before(path);
        LoadFittingWorkspace(w.st);
        // The defaults are in force and the operator is told which file was not taken.
        EXPECT_EQ(w.ws().F.Density, "10");
        EXPECT_EQ(w.ws().F.PlaneHt, 5);
        // ASSERT, because the next line reads the first entry and an empty history would be read
        // out of bounds.
        ASSERT_EQ(w.ts.Prompts().History.size(), 1u);
        const QString text = w.ts.Prompts().History[0].Text;
        EXPECT_TRUE(text.startsWith("\"registry.ini\": ")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
        UnloadFittingWorkspace(w.st);
        // A second load and unload, after which the count of messages must still be 1.
        LoadFittingWorkspace(w.st);
        UnloadFittingWorkspace(w.st);
        EXPECT_EQ(w.ts.Prompts().History.size(), 1u);
        ExpectAsItWas(before, path);
    }
}

// Unlike a bad "registry.ini", a bad store also cannot take what the unload writes. Changes made
// in the session are therefore gone at the next load, and the message has to say that the defaults
// are used.
TEST(FittingSettings, AUserStoreThatIsNoSettingsFileIsNamedOnceAndLeftAlone) {
    // The user's own store (under $XDG_CONFIG_HOME) and a store file given in its place.
    enum class Kind { Pipe, Folder, TwoMegabytes, LinkToItself };
    const struct {
        Kind kind;
        bool usersOwn;
        const char* name;
        const char* why;
    } cases[] = {
        {Kind::Folder, true, "a folder", "folder"},
        {Kind::TwoMegabytes, false, "2 MB", "2097152 bytes long"},
        {Kind::LinkToItself, true, "a link to itself", "symbolic links"},
        {Kind::Pipe, true, "a named pipe", "not a regular file"},
        {Kind::Pipe, false, "a named pipe given in its place", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace w;
        QTemporaryDir home;
        ConfigHomeMoved moved(home.path());
        QString path = w.st.seams.UserSettingsFile;
        // The user's own store has its path worked out from the moved config folder. In the other
        // cases the path given by the test station stays in force.
        if (c.usersOwn) {
            w.st.seams.UserSettingsFile.clear();
            path = home.filePath("station/station.conf");
            // Neither mkfifo nor symlink creates missing parent folders, so the "station" folder
            // has to exist first.
            ASSERT_TRUE(QDir().mkpath(home.filePath("station")));
        }
        // The head is a valid settings file, and ';' starts a comment line in INI files. The size
        // is then the only reason to refuse the file, and a load that took it would show a density
        // of 4.
        const QByteArray head("[Settings]\nDensity=4\n");
        const QByteArray big = head + QByteArray(2 * 1024 * 1024 - head.size(), ';');
        switch (c.kind) {
        case Kind::Pipe: ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0); break;
        case Kind::Folder: ASSERT_TRUE(QDir().mkpath(path)); break;
        case Kind::TwoMegabytes: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Compares the number of bytes written, so a short write cannot leave a file below the
            // intended size. The 2 * 1024 * 1024 is the 2097152 that the message must name.
            ASSERT_EQ(f.write(big), 2 * 1024 * 1024);
            break;
        }
        case Kind::LinkToItself:
            ASSERT_EQ(symlink("station.conf", QFile::encodeName(path).constData()), 0);
            break;
        }
        // An old "registry.ini" is not taken into a store that cannot keep it.
        w.ts.WriteFile("registry.ini", OldRegistryIni);
        const QFileInfo before(path);
        LoadFittingWorkspace(w.st);
        // The defaults are in force (not the 4 of the big file, not the 7 of "registry.ini").
        EXPECT_EQ(w.ws().F.Density, "10");
        EXPECT_EQ(w.ws().F.PlaneHt, 5);
        EXPECT_EQ(w.ws().F.TopAngle, "35");
        ASSERT_EQ(w.ts.Prompts().History.size(), 1u);
        const QString text = w.ts.Prompts().History[0].Text;
        // The store is named by its full path, whereas "registry.ini" is named without its folder.
        EXPECT_TRUE(text.startsWith("\"" + path + "\": ")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
        EXPECT_TRUE(text.contains("defaults")) << text.toStdString();
        // The 12 cannot be stored, so the load after the unload must show 10 again.
        w.ws().F.Density = "12";
        UnloadFittingWorkspace(w.st);
        LoadFittingWorkspace(w.st);
        EXPECT_EQ(w.ws().F.Density, "10");
        UnloadFittingWorkspace(w.st);
        // Said once, and the file stays as it was.
        EXPECT_EQ(w.ts.Prompts().History.size(), 1u);
        ExpectAsItWas(before, path);
        // A folder in the store's place must not gain a file, such as a temporary one, from the
        // attempts to save.
        if (c.kind == Kind::Folder) EXPECT_TRUE(QDir(path).isEmpty());
        if (c.kind == Kind::TwoMegabytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), big);
        }
    }
}

// ---- View ----

TEST(FittingView, PresetsSetTheSharedAnglesAndTheViewFields) {
    struct Case {
        double rotX, rotZ;
        int preset;
        double viewAngle;
    } cases[] = {
        {0, 0, 4, 0},  // rotation Z 0: t = 90, s = 90
        {0, 0, 5, 90},
        {-30, 60, 4, -63},  // t = atan(0.5) = 26.57, a = 27, s = 6 x 4.5 = 27
        {-30, 60, 5, 27},
    };
    for (const Case& c : cases) {
        Workspace w;
        LoadFittingWorkspace(w.st);
        // Set after the load, which puts the plan's rotations back to 0.
        w.p.Obj_Rot_x[0] = c.rotX;
        w.p.Obj_Rot_z[0] = c.rotZ;
        // Any angle other than 0 will do; the preset has to reset it.
        w.st.core.EncoderAngle = 33;
        optPreset_Click(w.st, c.preset);
        EXPECT_DOUBLE_EQ(w.st.core.ViewAngle, c.viewAngle) << c.preset << " " << c.rotZ;
        EXPECT_EQ(w.st.core.EncoderAngle, 0);
        EXPECT_EQ(w.ws().F.ViewRotY, static_cast<int>(c.viewAngle));
        EXPECT_EQ(w.ws().View->RotationY(), static_cast<int>(c.viewAngle));
        EXPECT_EQ(w.ws().F.Preset, c.preset);
    }
    Workspace w;
    // Preset 6 gives the turns a known start, from which the first click on preset 3 arrives at
    // 90.
    optPreset_Click(w.st, 6);
    optPreset_Click(w.st, 3);
    EXPECT_EQ(w.st.core.ViewAngle, 90);
    EXPECT_EQ(w.ws().F.ViewRotY, 90);
    optPreset_Click(w.st, 3);
    EXPECT_EQ(w.st.core.ViewAngle, 180);
    EXPECT_EQ(w.ws().F.ViewRotY, 180);
    // A third turn leaves the field's range: it is folded back into it.
    optPreset_Click(w.st, 3);
    // 270 - 360 = -90, which lies inside the field's range of -180 to 180.
    EXPECT_EQ(w.ws().F.ViewRotY, -90);
    // An operator's own view field change selects "User".
    SetViewRotation(w.st, 0, 20);
    EXPECT_EQ(w.ws().F.Preset, 4);
}

// The click turns the view for its pictures and has to put the operator's angles back afterwards,
// unrounded, although the fields show them folded and in whole degrees.
TEST(FittingView, SnapshotsWriteEightPicturesOfTheirOwnViewAndRestoreTheAngles) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    w.OvalPlan(1.2);
    w.p.Obj_Rot_z[0] = 20;
    // Takes the plan over into the shape, so the pictures show this oval and not the shape left by
    // the load.
    convertto_Click(w.st);
    w.st.core.ViewTiltX = 10;
    w.st.core.ViewAngle = 270;
    w.st.core.EncoderAngle = 12.4;
    // Clears what the load and the conversion may have counted, so that only the click's own
    // refresh is left.
    w.refreshes = 0;
    Label52_Click(w.st);
    EXPECT_EQ(w.st.core.ViewTiltX, 10);
    EXPECT_EQ(w.st.core.ViewAngle, 270);
    EXPECT_EQ(w.st.core.EncoderAngle, 12.4);
    // The fields take the angles folded into -180..180, the stone angle to a whole degree.
    EXPECT_EQ(w.ws().F.ViewRotY, -90);
    EXPECT_EQ(w.ws().F.ViewRotZ, 12);
    // One refresh for the whole series, not one for each picture.
    EXPECT_EQ(w.refreshes, 1);
    for (int n = 0; n <= 7; ++n) {
        const QImage picture(w.st.FilePath("p" + QString::number(n) + ".bmp"));
        // A missing file and one that cannot be decoded both give a null image. The loop stops at
        // the first of them, before the size and the pixels are compared.
        ASSERT_FALSE(picture.isNull()) << n;
        EXPECT_EQ(picture.size(), QSize(FittingDisplayWidth, FittingDisplayHeight));
        // Converted to one pixel format first, so the comparison does not depend on the format in
        // which the BMP is read back.
        EXPECT_TRUE(MatchesBaseline(picture.convertToFormat(QImage::Format_RGB32),
                                    "mapping3d/fitting_p" + QString::number(n), 0, 0))
            << n;
    }
}

TEST(FittingView, TheTopViewWritesNoSnapshot) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    // Flag 0 selects the top view. The angle of 5 set below has to survive as well, since nothing
    // is drawn.
    w.st.core.ViewFlag = 0;
    w.st.core.ViewAngle = 5;
    Label52_Click(w.st);
    EXPECT_FALSE(QFile::exists(w.st.FilePath("p7.bmp")));
    EXPECT_EQ(w.st.core.ViewAngle, 5);
}

// ---- Shape Ref, stored fits and the results list ----

TEST(FittingShape, ShapeRefAndBackKeepThePlan) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    w.OvalPlan(0.8);
    w.p.Obj_Pos_y[0] = 200;
    w.p.Obj_Rot_z[0] = 30;
    const double diameter = w.p.Diameter[0];
    convertto_Click(w.st);
    // ShiftY = 300 - 200 - D x 3 / 100.
    EXPECT_EQ(w.ws().Shape->ShiftY(), num::ToInt16(100 - diameter * 0.03));
    EXPECT_FLOAT_EQ(w.ws().Shape->Enlargement(), 0.8f);
    EXPECT_EQ(w.ws().F.ShapeRotZ, 30);
    // Size and rotation are spoiled on purpose, so the values found afterwards can only have come
    // from the shape.
    w.p.Diameter[0] = 1;
    w.p.Obj_Rot_z[0] = 0;
    ShowShapeSize(w.st);
    // A small tolerance, because the diameter has gone through the shape's enlargement and back.
    EXPECT_NEAR(w.p.Diameter[0], diameter, 1e-4);
    EXPECT_EQ(w.p.Obj_Rot_z[0], 30);
}

TEST(FittingResults, LinesStandInYieldOrderAndPointAtTheirFits) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    w.st.stonemodel.UserWeight = 0;  // no weight: the caller's yield is stored
    // Fits 1 to 3 in the order they are added. Fit 2 has the best yield, and of the equal fits 1
    // and 3 the earlier one stands higher, which gives 2, 1, 3.
    for (float y : {0.40f, 0.55f, 0.40f}) AddResult(w.st, y);
    EXPECT_EQ(w.LineIndexes(), (std::vector<int>{2, 1, 3}));
    // The Insert key: "Shape Ref" and a fit with yield 1.
    FitResultListKey(w.st, 45);
    EXPECT_EQ(w.LineIndexes(), (std::vector<int>{4, 2, 1, 3}));
    EXPECT_FLOAT_EQ(w.ws().Results[3].Yield, 1.0f);
    // Two adjacent lines selected and deleted; their fits stay.
    SelectFitResults(w.st, {false, true, true, false});
    FitResultListKey(w.st, 46);
    EXPECT_EQ(w.LineIndexes(), (std::vector<int>{4, 3}));
    // The stored fits must not shrink with the list. The remaining lines find theirs by number,
    // and fit 4 is still Results[3].
    EXPECT_EQ(w.ws().Results.size(), 4u);
    // "C": two questions, both answered Yes, clear the list; a No keeps it.
    w.ts.Prompts().Answers = {PromptAnswer::Yes, PromptAnswer::No};
    FitResultListKey(w.st, 67);
    EXPECT_EQ(w.LineIndexes().size(), 2u);
    w.ts.Prompts().Answers = {PromptAnswer::Yes, PromptAnswer::Yes};
    FitResultListKey(w.st, 67);
    EXPECT_TRUE(w.LineIndexes().empty());
    EXPECT_EQ(w.ts.Prompts().History.back().Text, "Confirm - Delete All Entries ?");
    EXPECT_EQ(w.ts.Prompts().History.back().Title, "Confirm Delete All Records");
}

TEST(FittingResults, TheYieldComesFromTheRoughThenTheStoneWeight) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    w.OvalPlan();
    convertto_Click(w.st);
    w.p.Weight[0] = 0.5;
    w.st.stonemodel.UserWeight = 2;
    // The caller's 0.9 is ignored as long as the plan's weight and the stone's weight give a
    // yield.
    EXPECT_FLOAT_EQ(AddResult(w.st, 0.9f), 0.25f);  // 0.5 / 2
    // A rough of weight 0 (no planes): the caller's yield.
    w.ws().Rough = std::make_shared<clsObject>();
    EXPECT_FLOAT_EQ(AddResult(w.st, 0.9f), 0.9f);
    // The front line is the one with yield 0.9, which sorts above the 0.25 added first.
    EXPECT_TRUE(w.st.mapping3d.FitResultList.front().Text.startsWith("Oval  "));
}

TEST(FittingResults, RestorePutsBackExactlyItsFit) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    w.OvalPlan(0.7);
    // Position and rotation all differ from what OvalPlan sets, so a field that is not restored
    // shows up.
    w.p.Obj_Pos_x[0] = 410;
    w.p.Obj_Pos_y[0] = 280;
    w.p.Obj_Pos_z[0] = 270;
    w.p.Obj_Rot_x[0] = 5;
    w.p.Obj_Rot_y[0] = -7;
    w.p.Obj_Rot_z[0] = 40;
    convertto_Click(w.st);
    AddResult(w.st, 0);
    const PlanParameters stored = w.p;
    // Both the plan and the shape are replaced. The values that come back can then only stem from
    // the stored fit.
    w.OvalPlan(0.5);
    convertto_Click(w.st);
    SelectFitResults(w.st, {true});
    w.refreshes = 0;
    cmdRstCfg_Click(w.st);
    EXPECT_NEAR(w.p.Diameter[0], stored.Diameter[0], 1e-4);
    EXPECT_NEAR(w.p.Obj_Pos_x[0], 410, 1e-9);
    // The fit's whole-pixel ShiftY = nint(300 - 280 - D x 3 %), back: 300 - ShiftY - D x 3 %.
    const double d = stored.Diameter[0];
    // Only the shift is rounded, so Y may come back up to half a pixel off. With a diameter of
    // 110, 20 - 3.3 = 16.7 is stored as 17, and Y returns as 300 - 17 - 3.3 = 279.7 instead of
    // 280.
    EXPECT_NEAR(w.p.Obj_Pos_y[0], 300 - num::Nearest(20 - d * 0.03) - d * 0.03, 1e-4);
    EXPECT_NEAR(w.p.Obj_Pos_z[0], 270, 1e-4);
    EXPECT_EQ(w.p.Obj_Rot_x[0], 5);
    EXPECT_EQ(w.p.Obj_Rot_y[0], -7);
    EXPECT_EQ(w.p.Obj_Rot_z[0], 40);
    EXPECT_EQ(w.refreshes, 1);
    // Nothing selected: the plan stays, the class tables, the shape and the refresh run.
    SelectFitResults(w.st, {false});
    w.OvalPlan(0.5);
    const double before = w.p.Diameter[0];
    cmdRstCfg_Click(w.st);
    EXPECT_EQ(w.p.Diameter[0], before);
    // Counted since the reset before the first restore: one refresh from each click, with or
    // without a selection.
    EXPECT_EQ(w.refreshes, 2);
}

// ---- The fit button ----

namespace {

// A station whose workspace fits into a saved square rough of half-side h.
struct FitButton : Workspace {
    // The order matters. The load comes first because it sets the plan, the rough is saved before
    // it is opened, and the oval goes in last so that nothing overwrites it.
    explicit FitButton(int h = 40) {
        LoadFittingWorkspace(st);
        SaveRough(SquareRough(15, h), st.ProgramFolder());
        // Only the folder of this path counts: the open command looks for "1.3dd" beside the file
        // last chosen. The picture itself need not exist.
        st.core.MainDialogFile = st.FilePath("chosen.bmp");
        MnuOpen_Click(st);
        OvalPlan(0.5);
        // Without a pause between pumps, a test can count them instead of depending on the speed
        // of the machine.
        ws().Fitter->PumpIntervalMs = 0;
    }
};

}  // namespace

TEST(FittingFitButton, TheSweepAddsALinePerJogBestYieldFirst) {
    // The straight sweep yields 14 lines and the other one 26. Each run has a new station, so the
    // counts do not add up.
    for (bool straight : {false, true}) {
        FitButton w;
        ASSERT_TRUE(w.ws().Rough);
        // The fitter holds its own pointer to the rough. It must be the same object as the
        // workspace's, or the sweep would fit into another stone.
        ASSERT_EQ(w.ws().Fitter->Rough(), w.ws().Rough);
        FitButtonClick(w.st, straight);
        const auto& lines = w.st.mapping3d.FitResultList;
        EXPECT_EQ(lines.size(), straight ? 14u : 26u);
        // Compares neighbouring lines through their fits; Index counts from 1, hence the - 1.
        // Equal yields are allowed.
        for (size_t i = 1; i < lines.size(); ++i)
            EXPECT_GE(w.ws().Results[lines[i - 1].Index - 1].Yield, w.ws().Results[lines[i].Index - 1].Yield);
        // The flag must be set again at the end, because while a fit runs it keeps a further press
        // from starting another.
        EXPECT_TRUE(w.st.mapping3d.FitIdleFlag);
        EXPECT_FALSE(w.st.mapping3d.FitProgress.Visible);
    }
}

// All four ways to start a fit share the same duties on failure: no line, the NoFitFound text, the
// old size and row back in the plan, and the idle flag set again.
TEST(FittingFitButton, AFitThatFindsNothingAddsNoLineAndSaysSoInTheStatusPanel) {
    // A rough one pixel either side of its axis: the oval fits nowhere at size 0.1 or more.
    struct Case {
        const char* what;
        std::function<void(Station&)> press;
    } cases[] = {
        {"fit button", [](Station& st) { FitButtonClick(st, false); }},
        {"Full-Fit", cmdFindBest_Click},
        {"Quick Fit", cmdQuickFit_Click},
        {"Jog Fit", cmdJogFit_Click},
    };
    for (const Case& c : cases) {
        FitButton w(1);
        w.ws().Fitter->FindInitialPosition = true;
        convertto_Click(w.st);
        RefreshProportions(w.st);
        // Noted after the shape and the proportions have been brought up to date. The comparisons
        // below are exact, so the search has to put back the very same values.
        const double diameter = w.p.Diameter[0], row = w.p.Obj_Pos_y[0];
        c.press(w.st);
        EXPECT_TRUE(w.st.mapping3d.FitResultList.empty()) << c.what;
        EXPECT_EQ(w.ws().F.Status.toStdString(), clsFitter::NoFitFound.toStdString()) << c.what;
        EXPECT_EQ(w.p.Diameter[0], diameter) << c.what;
        EXPECT_EQ(w.p.Obj_Pos_y[0], row) << c.what;
        EXPECT_TRUE(w.st.mapping3d.FitIdleFlag) << c.what;
    }
}

// The pump runs inside the fit, so this callback stands for an operator who presses keys during
// the sweep. The nested press has to return at once, and Esc has to take effect before more than
// one further test is made.
TEST(FittingFitButton, EscStopsTheSweepWithinOneTestAndASecondPressStartsNothing) {
    FitButton w;
    clsFitter& fitter = *w.ws().Fitter;
    // Stays at -1 if the fit ends before the 200th pump. The ASSERT_GE after the sweep then
    // reports that Esc was never sent.
    int64_t testsAtEsc = -1;
    int pumps = 0;
    std::vector<double> diameters;
    fitter.PumpEvents = [&] {
        // Equality, not "at least", so the keys are pressed once however long the sweep goes on.
        if (++pumps == 200) {
            // The operator presses the fit button again, then Esc.
            const size_t lines = w.st.mapping3d.FitResultList.size();
            FitButtonClick(w.st, false);
            // Checked while the outer sweep is still stopped inside the pump, so a new line could
            // only come from the second press.
            EXPECT_EQ(w.st.mapping3d.FitResultList.size(), lines);
            // Key 27 is Esc. The number of tests is read directly after it, as the base for the
            // limit of one more.
            HandleCommandKey(w.st, 27);
            testsAtEsc = fitter.RunCounts().Tests;
            diameters.push_back(w.p.Diameter[0]);
        }
    };
    FitButtonClick(w.st, false);
    ASSERT_GE(testsAtEsc, 0);
    EXPECT_LE(fitter.RunCounts().Tests - testsAtEsc, 1);
    EXPECT_TRUE(w.st.mapping3d.FitIdleFlag);
    // 26 is the length of a full sweep, so a shorter list shows that this one was cut off.
    EXPECT_LT(w.st.mapping3d.FitResultList.size(), 26u);
    EXPECT_GT(w.p.Diameter[0], 0);
}

// ---- Rough and image set ----

TEST(FittingRough, OpenSaveAndRecentFiles) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    QStringList paths;
    // The roughs get 4, 5 and 6 planes in turn, so the number of planes later tells which file was
    // opened.
    for (const char* name : {"A", "B", "C"})
        paths << w.SaveRough(SquareRough(4 + static_cast<int>(paths.size()), 30), w.st.FilePath(name));
    w.ws().Recent = paths;
    // The index counts from 0, so 2 opens C with its 6 planes. The opened path moves to the front
    // and the others keep their order.
    mnuRecent_Click(w.st, 2);
    EXPECT_EQ(w.ws().Recent, QStringList({paths[2], paths[0], paths[1]}));
    ASSERT_TRUE(w.ws().Rough);
    EXPECT_EQ(w.ws().Rough->Planes().size(), 6u);
    EXPECT_EQ(w.ws().Fitter->Rough(), w.ws().Rough);
    EXPECT_TRUE(w.ws().F.RoughOk);
    // A missing recent file beeps only.
    w.ws().Recent = QStringList{w.st.FilePath("gone/1.3dd")};
    mnuRecent_Click(w.st, 0);
    EXPECT_EQ(w.ts.Prompts().Beeps, 1);
    // Open before any file dialog was used: the data folder.
    w.st.core.DataFolder = w.st.FilePath("B");
    MnuOpen_Click(w.st);
    EXPECT_EQ(w.ws().Rough->Planes().size(), 5u);
    // Save with an empty folder: the program folder; it loads back equal.
    w.ws().F.ObjDesc = "stone 7";
    ASSERT_TRUE(MnuSaveAs_Click(w.st, QString()));
    clsObject back;
    ASSERT_TRUE(back.LoadFromFile(w.st.FilePath("1.3dd")));
    // Compares the two roughs in their file form, which covers all that is saved and not only the
    // planes.
    EXPECT_EQ(back.FileBytes(), w.ws().Rough->FileBytes());
    EXPECT_EQ(back.ObjectName, "stone 7");
}

TEST(FittingRough, ARoughThatCannotBeReadIsNamedAndTheOldOneStays) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    const QString path = w.SaveRough(SquareRough(6, 30), w.st.FilePath("D"));
    w.st.core.MainDialogFile = w.st.FilePath("D/x.jpg");
    MnuOpen_Click(w.st);
    // A second owner keeps this object alive, so the later comparison of pointers really tests for
    // the same rough and cannot be misled by a reused address.
    auto rough = w.ws().Rough;
    ASSERT_TRUE(rough);
    w.st.stonemodel.UserWeight = 0;
    // A result line that belongs to the old rough. It must survive, because the failed open does
    // not replace the stone.
    AddResult(w.st, 0.5f);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cut to half, the file still exists and can be opened, so the failure has to be noticed while
    // its content is read. It is closed before the load looks at it.
    f.resize(f.size() / 2);
    f.close();
    MnuOpen_Click(w.st);
    EXPECT_EQ(w.ws().Rough, rough);
    EXPECT_EQ(w.st.mapping3d.FitResultList.size(), 1u);
    EXPECT_EQ(w.st.core.AbortFlag, -1);
    ASSERT_FALSE(w.ts.Prompts().History.empty());
    EXPECT_TRUE(w.ts.Prompts().History.back().Text.contains(path));
}

TEST(FittingRough, AFailedSaveIsToldAndLeavesTheOldFileWhole) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    const QString folder = w.st.FilePath("E");
    w.SaveRough(SquareRough(3, 20), folder);
    QFile old(QDir(folder).filePath("1.3dd"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray before = old.readAll();
    old.close();
    // Bigger than the 3 planes on disk, so a save that got through, even in part, would change the
    // bytes.
    w.ws().Rough = SquareRough(8, 30);
    // No file may grow past 64 bytes while the save runs (so the write fails even for root).
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored, the write returns an error instead, and that is the path under test.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays, so a process without special rights can
    // raise the limit again.
    rlimit small = was;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = MnuSaveAs_Click(w.st, folder);
    // Limit and handler are restored before anything is checked, since they apply to the whole
    // process, including a report that is written to a file.
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    ASSERT_FALSE(w.ts.Prompts().History.empty());
    EXPECT_TRUE(w.ts.Prompts().History.back().Text.contains("not saved"));
    // Opened again by name, so it reads whatever file now stands at the path, even if the save had
    // put a new one there.
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), before);
}

// Pictures 0 to 79 are required and number 80 is optional. Ending at 78 leaves the set unloaded
// with abort flag 0, and ending at 77 also sets the flag to -1.
TEST(FittingRough, AnImageSetCountsAsLoadedOnlyWhenItCameInWhole) {
    struct Case {
        int last;
        bool loaded;
        int abortFlag;
    } cases[] = {{80, true, 0}, {79, true, 0}, {78, false, 0}, {77, false, -1}};
    for (const Case& c : cases) {
        Workspace w;
        LoadFittingWorkspace(w.st);
        const QString folder = w.st.FilePath("set");
        QDir().mkpath(folder);
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int n = 0; n <= c.last; ++n) picture.save(QDir(folder).filePath(QString::number(n) + ".jpg"));
        // The flag starts as true, so a load that comes up short must clear it and not just leave
        // it unset.
        w.st.mapping3d.ImageSetLoaded = true;  // an older set
        // Any picture of the folder may be chosen. The load takes the folder from it and starts at
        // picture 0, not at 5.
        w.ts.Prompts().FileAnswers = {QDir(folder).filePath("5.jpg")};
        loadimages(w.st);
        EXPECT_EQ(w.st.mapping3d.ImageSetLoaded, c.loaded) << c.last;
        EXPECT_EQ(w.st.core.AbortFlag, c.abortFlag) << c.last;
        if (c.last == 80) {
            EXPECT_GE(w.st.mapping3d.StoredFrames.size(), 81u);
            EXPECT_EQ(w.st.measurement.PhotoMode, 1);
            EXPECT_FALSE(w.ws().Rough);
        }
    }
    // No file answer is queued for this station, which makes the dialog return as cancelled.
    Workspace w;
    loadimages(w.st);  // the dialog cancelled
    EXPECT_EQ(w.st.core.AbortFlag, -1);
}

// The message names the picture, its folder and the range read before it. A bad picture 80 still
// leaves the set loaded, because the 80 pictures before it are enough.
TEST(FittingRough, APictureThatCannotBeReadIsNamedWithWhatWasLoaded) {
    struct Case {
        int bad;
        bool pipe;  // a named pipe in its place, else a damaged file
        bool loaded;
        const char* said;
    } cases[] = {
        {0, false, false, "No picture was loaded before it; the image set is not loaded."},
        {40, true, false, "Pictures 0 to 39 were loaded before it; the image set is not loaded."},
        {80, false, true, "Pictures 0 to 79 were loaded before it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        Workspace w;
        LoadFittingWorkspace(w.st);
        const QString folder = w.st.FilePath("set");
        QDir().mkpath(folder);
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int n = 0; n <= 80; ++n) {
            const QString path = QDir(folder).filePath(QString::number(n) + ".jpg");
            if (n != c.bad) {
                picture.save(path);
            } else if (c.pipe) {
                // As with the settings file, opening the pipe would block, so the loader must look
                // at the kind of file first.
                ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            } else {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // The first two bytes are the start marker of a JPEG, so the file looks right at
                // its beginning and fails only when it is decoded.
                f.write("\xff\xd8 not a picture");
            }
        }
        w.ts.Prompts().FileAnswers = {QDir(folder).filePath("1.jpg")};
        loadimages(w.st);
        EXPECT_EQ(w.st.mapping3d.ImageSetLoaded, c.loaded);
        const auto& asked = w.ts.Prompts().History;
        ASSERT_EQ(asked.size(), 2u);  // the open dialog, then the message
        const QString text = asked[1].Text;
        EXPECT_TRUE(text.contains("\"" + QString::number(c.bad) + ".jpg\" cannot be read")) << text.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.said)) << text.toStdString();
        // Compares two truth values: the reason must appear for the pipe and must be absent for a
        // damaged file.
        EXPECT_EQ(text.contains("not a regular file"), c.pipe) << text.toStdString();
        EXPECT_EQ(asked[1].Icon, PromptIcon::Warning);
    }
}

// Both files of the calibration, "pln_" and "pln2_", have to be whole. A fault in either one
// refuses the pair, so the two views cannot end up with scales from different sources.
TEST(FittingRough, AnImageSetCalibrationIsUsedOnlyWhenItIsWhole) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    const QString folder = w.st.FilePath("cal");
    QDir().mkpath(folder);
    QByteArray record(200, '\0');
    record[0] = 50;  // 50.00 pixels per mm
    QFile(QDir(folder).filePath("pln_")).open(QIODevice::WriteOnly);
    auto write = [&](const char* name, const QByteArray& b) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    };
    // One byte short of the 200 of a whole record. The message must give the length that was
    // found.
    write("pln_", record.left(199));
    write("pln2_", record);
    EXPECT_TRUE(ImageSetCalibrationProblem(folder).contains("199 bytes"));
    write("pln_", record);
    EXPECT_TRUE(ImageSetCalibrationProblem(folder).isEmpty());
    // The length is right this time, so it is the content that is refused, and in the second file,
    // which shows that both are examined.
    write("pln2_", QByteArray(200, '\0'));  // no factor
    EXPECT_FALSE(ImageSetCalibrationProblem(folder).isEmpty());
    // Through the image set's load: the refusal is told, the calibration stays.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.save(QDir(folder).filePath("0.jpg"));
    write("pln_", record.left(199));
    // The station's 100 pixels per mm. Had the folder's record been applied, it would read 50.
    const double ppm = w.st.definitions.PixelsPerMm;
    w.ts.Prompts().FileAnswers = {QDir(folder).filePath("0.jpg")};
    loadimages(w.st);
    EXPECT_EQ(w.st.definitions.PixelsPerMm, ppm);
    // The refused file must not be copied into the program folder either.
    EXPECT_FALSE(QFile::exists(w.st.FilePath("Pln_")));
    ASSERT_FALSE(w.ts.Prompts().History.empty());
    EXPECT_TRUE(w.ts.Prompts().History.back().Text.contains("199 bytes"));
}

TEST(FittingRough, TheDensityCheck) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    // Half-side 50 gives sections of 100 x 100 pixels.
    w.ws().Rough = SquareRough(11, 50);
    // Density 3 and weight 7 serve as markers: a refused entry must leave both untouched.
    w.ws().Rough->Density = 3;
    w.st.stonemodel.UserWeight = 7;
    // The beeps are a running total over both rows. "0" beeps once, and the 1 expected after "abc"
    // means that this entry adds none.
    struct Case {
        const char* text;
        bool cancel;
        const char* status;
        int beeps;
    } cases[] = {{"0", true, "The density value must be greater than zero", 1}, {"abc", true, "", 1}};
    for (const Case& c : cases) {
        // Cleared for each row, so the message about "0" cannot be taken for one about "abc".
        w.ws().F.Status.clear();
        w.ws().F.Density = c.text;
        // A result of true means the entry is refused.
        EXPECT_EQ(txtDensity_Validate(w.st, false), c.cancel) << c.text;
        EXPECT_EQ(w.ws().F.Status, c.status) << c.text;
        EXPECT_EQ(w.ts.Prompts().Beeps, c.beeps) << c.text;
        EXPECT_EQ(w.ws().Rough->Density, 3);
        EXPECT_EQ(w.st.stonemodel.UserWeight, 7);
    }
    w.ws().F.Density = "12.5";
    EXPECT_FALSE(txtDensity_Validate(w.st, false));
    // 12.5 has an exact binary form, so comparing for equality is sound here, whereas 0.01 below
    // needs the float comparison.
    EXPECT_EQ(w.ws().Rough->Density, 12.5f);
    EXPECT_FLOAT_EQ(w.ws().Rough->calibration, 0.01f);
    // 11 sections of 100 x 100 pixels: 10 slabs of 5 pixels, 5e5 cubic pixels = 0.5 mm3 at
    // 0.01 mm per pixel, 6.25 ct at 12.5 ct per mm3.
    EXPECT_NEAR(w.st.stonemodel.UserWeight, std::round(w.ws().Rough->Weight() * 1000) / 1000, 1e-9);
    EXPECT_NEAR(w.st.stonemodel.UserWeight, 6.25, 0.2);
    EXPECT_EQ(w.ws().Shape->Density(), 12.5f);
}

TEST(FittingRough, TheBuildFromTheImageSetHandsTheRoughToTheFitter) {
    Workspace w;
    LoadFittingWorkspace(w.st);
    knownsolids::ImageFrame frame;
    w.st.mapping3d.StoredFrames = knownsolids::Views(knownsolids::Cylinder(60, 120), frame);
    w.st.mapping3d.ImageSetLoaded = true;
    // The build needs the row on which the solid stands in the pictures. Views has filled it into
    // frame, so this line has to come after that call.
    w.p.XLine[0] = frame.BaseRow;
    InitCreate(w.st);
    // The status text is printed on failure, since that is where the build leaves its reason.
    ASSERT_TRUE(w.ws().Rough) << w.ws().F.Status.toStdString();
    EXPECT_EQ(w.ws().Fitter->Rough(), w.ws().Rough);
    EXPECT_TRUE(w.ws().F.RoughOk);
    EXPECT_EQ(w.ws().F.PlaneY, 1);
    // The planes are numbered from 1, so the field's other end equals the number of planes.
    EXPECT_EQ(w.ws().F.PlaneYMin, static_cast<int>(w.ws().Rough->Planes().size()));
    // Without a loaded set nothing is built.
    w.ws().Rough.reset();
    w.st.mapping3d.ImageSetLoaded = false;
    InitCreate(w.st);
    EXPECT_FALSE(w.ws().Rough);
}
