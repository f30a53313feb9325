// Rough directories without a window: saved with pictures, rough, calibration copies and plan
// records, loaded on a fresh station, the overwrite that deletes only what a rough directory
// owns, the plan records that are skipped, and "&Delete".
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <array>
#include <sys/stat.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "mapping3d/fit_plan.h"
#include "mapping3d/fitting_services.h"
#include "mapping3d/fitting_workspace.h"
#include "mapping3d/mapping3d_services.h"
#include "mapping3d/rough_model.h"
#include "measurement/fake_camera.h"
#include "records/records_services.h"
#include "stonemodel/class_tables_fixture.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

// A station after start-up defaults with calibrated views, as the fitting workspace needs it.
struct RoughStation {
    // st and p are references into ts, so ts must stay declared first: members are initialised in
    // declaration order.
    TestStation ts;
    Station& st = *ts;
    PlanParameters& p = st.stonemodel.Plans;

    RoughStation() {
        InitTextTables(st);
        SetPlanStartupDefaults(st, 768);
        fixtures::FillBrilliantClassTables(st.definitions);
        auto& d = st.definitions;
        d.PixelsPerMm = 100;
        d.SecondViewPixelsPerMm = 100;
        d.SideViewCentre = {400, 300};
        d.TopViewCentre = {380, 260};
        st.measurement.ScaleHeight = 700;
    }
    // The current plan an oval of L/W 1.2 at enlargement e.
    void OvalPlan(double e) {
        // Writes the slot that is current at the call: a test that sets PlanSlot to 1 first fills
        // plan 1 and leaves plan 0 as it was.
        const int k = st.stonemodel.PlanSlot;
        p.ShapeType[k] = 4;
        p.AspectRatio[k] = 1.2;
        p.TopAngle[k] = 34;
        p.BottomAngle[k] = 41;
        p.Girdle[k] = 3;
        p.CrownHeight[k] = 15;
        p.TaperAngle[k] = 0;
        p.Diameter[k] = fitplan::DiameterOf(st, 4, 1.2, e);
        p.Obj_Pos_x[k] = 400;
        // The diameter must be set first, as the plan's y follows from it: a diameter of 200
        // pixels gives 300 - 200 * 0.03 = 294.
        p.Obj_Pos_y[k] = 300 - p.Diameter[k] * 0.03;
        p.Obj_Pos_z[k] = 260;
        p.Obj_Rot_x[k] = p.Obj_Rot_y[k] = p.Obj_Rot_z[k] = 0;
    }
    // An image set of 81 small grey pictures, each with its own mark, a rough of square sections and
    // three results lines.
    void StoneWithThreeResults() {
        LoadFittingWorkspace(st);
        auto& frames = st.mapping3d.StoredFrames;
        frames.clear();
        for (int n = 0; n <= 80; ++n) {
            QImage picture(96, 64, QImage::Format_RGB32);
            picture.fill(Qt::white);
            // Marks start at x 0 to 79 and are 12 wide, so they stay inside the 96 pixels. Picture
            // 80 wraps to x 0 like picture 0, but its grey is 100 against 20, so the two still
            // differ. The temporary painter ends with this statement, before the picture is copied
            // into the list.
            QPainter(&picture).fillRect(n % 80, 10, 12, 30, QColor(20 + n, 20 + n, 20 + n));
            frames.push_back(picture);
        }
        st.mapping3d.ImageSetLoaded = true;
        auto rough = std::make_shared<clsObject>();
        rough->PlaneHeight = 5;
        // Twelve squares from Y 60 down to 60 - 5 * 11 = 5, spaced by the same 5 as PlaneHeight.
        for (int i = 0; i < 12; ++i) {
            auto plane = std::make_shared<clsPlane>();
            plane->SetY(60 - 5 * i);
            for (auto [x, z] : {std::pair{-150, -150}, {150, -150}, {150, 150}, {-150, 150}})
                plane->AddPoint(x, z);
            rough->Planes().push_back(plane);
        }
        Fitting(st).Rough = rough;
        NewRough(st);
        // Each pass plans, converts and then adds one line. The enlargement reaches the plan
        // through its diameter and the y that follows from it, so the three lines stand for
        // different sizes.
        for (double e : {0.5, 0.6, 0.7}) {
            OvalPlan(e);
            convertto_Click(st);
            AddResult(st, 1);
        }
    }
    QStringList LineTexts() const {
        QStringList t;
        for (const auto& l : st.mapping3d.FitResultList) t << l.Text;
        return t;
    }
};

// What was asked, one question a line.
std::string Asked(const ScriptedPrompts& prompts) {
    QStringList texts;
    for (const auto& a : prompts.History) texts << a.Title + ": " + a.Text;
    return texts.join("\n").toStdString();
}

QStringList Files(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

// Both sides go to one format first, so an 8-bit grey picture equals a 32-bit one that shows the
// same colours. Pictures of different size are unequal.
bool SamePixels(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

// The saving station lives in its own block and is gone before the loading one is made, so what
// station b shows must have come from the folder. The lines, pictures and plane count are copied
// out beforehand for the comparison.
TEST(RoughDirectory, SavedIntoANewFolderAndLoadedOnAFreshStationBringsTheStoneBack) {
    QTemporaryDir place;
    const QString folder = QDir(place.path()).filePath("stone1");
    QStringList lines;
    std::vector<QImage> frames;
    size_t planes = 0;
    {
        RoughStation a;
        a.StoneWithThreeResults();
        lines = a.LineTexts();
        frames = a.st.mapping3d.StoredFrames;
        planes = Fitting(a.st).Rough->Planes().size();
        a.ts.Prompts().SaveFileAnswers = {folder};
        a.ts.Prompts().Answers = {PromptAnswer::Yes};  // "Create new folder ?"
        RoughDirectoryCommand(a.st, 0);
        const auto& asked = a.ts.Prompts().History;
        ASSERT_EQ(asked.size(), 2u) << Asked(a.ts.Prompts());  // the save dialog and the question
        EXPECT_EQ(asked[1].Text, "Create new folder ?");
        EXPECT_EQ(asked[1].Title, "New Folder");
        EXPECT_EQ(asked[1].Icon, PromptIcon::Critical);
        EXPECT_EQ(asked[1].Buttons, PromptButtons::YesNo);
    }
    ASSERT_EQ(lines.size(), 3);
    QStringList expected{"1.3dd", "1.dat", "2.dat", "3.dat", "Pln2_", "Pln_"};
    for (int n = 0; n <= 80; ++n) expected << QString::number(n) + ".bmp";
    expected.sort();
    EXPECT_EQ(Files(folder), expected);
    // A plan record has a fixed size, the same 2008 bytes that PackResultRecord yields in the test
    // of the skipped records.
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(QFileInfo(QDir(folder).filePath(QString::number(k) + ".dat")).size(), 2008) << k;

    RoughStation b;
    b.ts.Prompts().FileAnswers = {QDir(folder).filePath("0.bmp")};
    RoughDirectoryCommand(b.st, 3);
    // The one entry is the file dialog itself, so neither the load nor the search past the last
    // record raised a message.
    EXPECT_EQ(b.ts.Prompts().History.size(), 1u) << Asked(b.ts.Prompts());
    ASSERT_TRUE(b.st.mapping3d.ImageSetLoaded);
    ASSERT_GE(b.st.mapping3d.StoredFrames.size(), 81u);
    for (int n = 0; n <= 80; ++n) EXPECT_TRUE(SamePixels(b.st.mapping3d.StoredFrames[n], frames[n])) << n;
    ASSERT_TRUE(Fitting(b.st).Rough);
    EXPECT_EQ(Fitting(b.st).Rough->Planes().size(), planes);
    // Three lines, no fourth from the missing "4.dat".
    EXPECT_EQ(b.LineTexts(), lines);
}

namespace {

// A camera of 5 x 3 pictures: a grey silhouette on white for the first revolution, a colour
// photo for the second.
struct TwoRevolutionCamera : FakeCamera {
    QImage Silhouette{5, 3, QImage::Format_RGB32}, Photo{5, 3, QImage::Format_RGB32};
    TwoRevolutionCamera() {
        Silhouette.fill(Qt::white);
        Silhouette.setPixel(1, 1, qRgb(30, 30, 30));
        Silhouette.setPixel(2, 1, qRgb(30, 30, 30));
        Silhouette.setPixel(3, 2, qRgb(100, 100, 100));
        // Red, green and blue differ in the ground and in both marks, so swapped channels show up.
        // The marks sit in opposite corners, (0, 0) and (4, 2), which tells top from bottom and
        // left from right.
        Photo.fill(qRgb(10, 120, 200));
        Photo.setPixel(0, 0, qRgb(250, 5, 60));
        Photo.setPixel(4, 2, qRgb(1, 2, 3));
    }
    bool CaptureStill(StillCapture& out) override {
        // Captures 0 to 80 give the silhouette, later ones the photo. The picture has to be chosen
        // before the base class is called, since that call hands out the still.
        Picture = Captures < 81 ? Silhouette : Photo;
        return FakeCamera::CaptureStill(out);
    }
};

// A station whose camera is a TwoRevolutionCamera and whose view is the camera's size.
struct SmallSetStation : RoughStation {
    TwoRevolutionCamera* cam = nullptr;
    SmallSetStation() {
        auto c = std::make_unique<TwoRevolutionCamera>();
        // Taken before the move leaves c empty. The station owns the camera from then on, and cam
        // stays valid as long as the station keeps it.
        cam = c.get();
        st.platform.Cam = std::move(c);
        st.measurement.ScaleWidth = 5;
        st.measurement.ScaleHeight = 3;
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 1;
    }
};

// Four bytes, lowest first, as a number. The casts to uint8_t keep a negative char from spreading
// its sign into the higher bits, and the top byte is widened before its shift because a value of
// 128 or more would not fit a signed int. Bytes 1, 0, 24, 0 give 1 + 24 * 65536.
uint32_t Le32(const QByteArray& b, int at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Blue, green and red of pixel (x, y) of a 5 x 3 24-bit BMP: rows bottom up, 16 bytes a row.
std::array<int, 3> BmpPixel(const QByteArray& b, int x, int y) {
    // Pixel (4, 2) is in the bottom row, which the file stores first: 54 + 0 + 12 = 66. Pixel (0,
    // 0) is in the top row: 54 + 2 * 16 = 86.
    const int at = 54 + (2 - y) * 16 + 3 * x;
    return {static_cast<uint8_t>(b[at]), static_cast<uint8_t>(b[at + 1]), static_cast<uint8_t>(b[at + 2])};
}

}  // namespace

TEST(RoughDirectory, ACapturedSetIsWrittenAsTwentyFourBitPicturesAndLoadsBackInItsOwnForms) {
    QTemporaryDir folder;
    {
        SmallSetStation a;
        a.ts.Prompts().Answers = {PromptAnswer::Ok};  // the real photos' lights
        CaptureImageSet(a.st);
        ASSERT_TRUE(a.st.mapping3d.ImageSetLoaded);
        ASSERT_EQ(a.st.mapping3d.StoredFrames.size(), 162u);
        SaveImageSet(a.st, folder.path());
    }
    // A file that cannot be opened reads as empty, which is how the absence of 161.bmp is checked
    // below.
    const auto read = [&](int n) {
        QFile f(QDir(folder.path()).filePath(QString::number(n) + ".bmp"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (int n : {0, 40, 80, 81, 160}) {
        SCOPED_TRACE(n);
        const QByteArray b = read(n);
        ASSERT_EQ(b.size(), 54 + 3 * 16);  // rows of 15 bytes padded to 16
        EXPECT_EQ(b.left(2), "BM");
        EXPECT_EQ(Le32(b, 2), 102u);             // file size
        EXPECT_EQ(Le32(b, 10), 54u);             // pixels from byte 54
        EXPECT_EQ(Le32(b, 14), 40u);             // info header
        EXPECT_EQ(Le32(b, 18), 5u);              // width
        EXPECT_EQ(Le32(b, 22), 3u);              // height, bottom row first
        EXPECT_EQ(Le32(b, 26), 1u | 24u << 16);  // one plane, 24 bits a pixel
        EXPECT_EQ(Le32(b, 30), 0u);              // no compression
        EXPECT_EQ(Le32(b, 34), 48u);             // pixel bytes
        using P = std::array<int, 3>;
        if (n <= 80) {
            EXPECT_EQ(BmpPixel(b, 0, 0), (P{255, 255, 255}));
            EXPECT_EQ(BmpPixel(b, 1, 1), (P{30, 30, 30}));
            EXPECT_EQ(BmpPixel(b, 2, 1), (P{30, 30, 30}));
            EXPECT_EQ(BmpPixel(b, 3, 2), (P{100, 100, 100}));
        } else {
            EXPECT_EQ(BmpPixel(b, 0, 0), (P{60, 5, 250}));
            EXPECT_EQ(BmpPixel(b, 4, 2), (P{3, 2, 1}));
            EXPECT_EQ(BmpPixel(b, 2, 1), (P{200, 120, 10}));
        }
        for (int row = 0; row < 3; ++row) EXPECT_EQ(b[54 + 16 * row + 15], 0) << row;  // padding
    }
    EXPECT_TRUE(read(161).isEmpty());  // the set on disk ends at picture 160

    // Loaded on a fresh station: the silhouettes in 8-bit grey, the photos in 24-bit colour.
    RoughStation b;
    b.st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 1;
    b.ts.Prompts().FileAnswers = {QDir(folder.path()).filePath("0.bmp")};
    RoughDirectoryCommand(b.st, 4);
    ASSERT_TRUE(b.st.mapping3d.ImageSetLoaded);
    const auto& frames = b.st.mapping3d.StoredFrames;
    ASSERT_GE(frames.size(), 161u);
    TwoRevolutionCamera cam;
    for (int n = 0; n <= 160; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(frames[n].format(), n <= 80 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        EXPECT_TRUE(SamePixels(frames[n], n <= 80 ? cam.Silhouette : cam.Photo));
    }
}

TEST(RoughDirectory, OverwriteDeletesOnlyTheFilesARoughDirectoryOwns) {
    RoughStation w;
    w.StoneWithThreeResults();
    QTemporaryDir place;
    const QString folder = place.path();
    // Two names a rough directory owns, 1.3dd and 7.dat, stand among near misses: x.data merely
    // begins like .dat, and 161.bmp is one past the last picture, 160.
    for (const char* name : {"notes.txt", "x.data", "1.3dd", "7.dat", "161.bmp"}) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept?");
    }
    // The typed name does not exist, so the new-folder question comes first; the No to it makes
    // the existing folder around it the target.
    w.ts.Prompts().SaveFileAnswers = {QDir(folder).filePath("typed")};
    w.ts.Prompts().Answers = {PromptAnswer::No, PromptAnswer::Yes};  // no new folder; overwrite
    RoughDirectoryCommand(w.st, 1);
    const auto& asked = w.ts.Prompts().History;
    ASSERT_EQ(asked.size(), 3u) << Asked(w.ts.Prompts());
    EXPECT_EQ(asked[2].Title, "Overwrite");
    EXPECT_TRUE(asked[2].Text.startsWith("Want to overwrite all files ?"));
    EXPECT_TRUE(asked[2].Text.contains("1.3dd") && asked[2].Text.contains("7.dat"));
    EXPECT_FALSE(asked[2].Text.contains("notes.txt") || asked[2].Text.contains("x.data") ||
                 asked[2].Text.contains("161.bmp"));
    const QStringList left = Files(folder);
    for (const char* kept : {"notes.txt", "x.data", "161.bmp", "Pln_", "Pln2_", "0.bmp", "80.bmp"})
        EXPECT_TRUE(left.contains(kept)) << kept;
    // 1.dat was not there before: the station holds three results, yet command 1 writes no plan
    // record and no rough.
    for (const char* gone : {"1.3dd", "7.dat", "1.dat"}) EXPECT_FALSE(left.contains(gone)) << gone;
}

TEST(RoughDirectory, TheProgramFolderIsNeverOverwritten) {
    RoughStation w;
    w.StoneWithThreeResults();
    const QStringList before = Files(w.st.ProgramFolder());
    w.ts.Prompts().SaveFileAnswers = {w.st.FilePath("x")};
    w.ts.Prompts().Answers = {PromptAnswer::No, PromptAnswer::Yes};
    RoughDirectoryCommand(w.st, 1);
    EXPECT_EQ(Files(w.st.ProgramFolder()), before);
    const auto& asked = w.ts.Prompts().History;
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(asked[2].Text.contains("program folder")) << asked[2].Text.toStdString();
    EXPECT_EQ(asked[2].Buttons, PromptButtons::Ok);
}

TEST(RoughDirectory, FitsOfPlanOneAreSavedAndLoadedWithTheirOwnPlanAndDiameter) {
    QTemporaryDir folder;
    std::vector<double> saved;
    {
        RoughStation a;
        a.StoneWithThreeResults();
        // Drops the three fits made on plan 0, so the records written are those of plan 1 alone.
        a.st.mapping3d.FitResultList.clear();
        // Plan 0 stays as the stone was planned; two fits are made on plan 1.
        a.OvalPlan(0.3);
        // From here OvalPlan and the saved diameter work on plan 1. Plan 0 keeps the diameter of
        // enlargement 0.3, so a mix-up of plans would give wrong sizes.
        a.st.stonemodel.PlanSlot = 1;
        for (double e : {0.5, 0.7}) {
            a.OvalPlan(e);
            saved.push_back(a.p.Diameter[1] / a.st.definitions.PixelsPerMm);  // millimetres
            convertto_Click(a.st);
            AddResult(a.st, 1);
        }
        ASSERT_NE(saved[0], saved[1]);
        SavePlanRecords(a.st, folder.path());
        EXPECT_TRUE(a.ts.Prompts().History.empty()) << Asked(a.ts.Prompts());
        for (const char* name : {"1.dat", "2.dat"}) {
            QFile f(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
            // Fields are 8 characters wide, so field 4 starts at byte 32; the number stands left
            // with blanks after it.
            EXPECT_EQ(f.readAll().mid(4 * 8, 8), "1       ") << name;  // the plan number
        }
    }
    RoughStation b;
    LoadFittingWorkspace(b.st);
    LoadPlanRecords(b.st, folder.path());
    ASSERT_EQ(b.st.mapping3d.FitResultList.size(), 2u);
    std::vector<double> loaded;
    for (size_t line = 0; line < 2; ++line) {
        // One line at a time is selected, and the click then puts that fit's plan and diameter
        // back into the station, where they are read.
        std::vector<bool> selected(2, false);
        selected[line] = true;
        SelectFitResults(b.st, selected);
        cmdRstCfg_Click(b.st);
        EXPECT_EQ(b.st.stonemodel.PlanSlot, 1);
        loaded.push_back(b.p.Diameter[1] / b.st.definitions.PixelsPerMm);
    }
    // The list need not come back in the order of saving, so both sides are sorted. Rounding to
    // hundredths is off by at most 0.005, which the tolerance of 0.006 just covers.
    std::sort(saved.begin(), saved.end());
    std::sort(loaded.begin(), loaded.end());
    // The record keeps the diameter in hundredths of a millimetre (the folder's calibration
    // copies may give the loading station another scale).
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(loaded[i], saved[i], 0.006) << i;
}

// One sound record is packed and then damaged in different ways. Good records stand before,
// between and after the bad ones, so a loader that stopped at the first fault would miss the count
// of three.
TEST(RoughDirectory, PlanRecordsThatAreNotOneGoodRecordAreSkippedAndTheOthersLoad) {
    RoughStation w;
    LoadFittingWorkspace(w.st);
    w.OvalPlan(0.6);
    PackResultRecord(w.st);
    const QByteArray good = w.st.records.ResultWriteBuffer.Bytes();
    ASSERT_EQ(good.size(), 2008);
    QByteArray slotNine = good;
    // Eight characters replace eight, so the record keeps its 2008 bytes and fails on its content,
    // not on its length.
    slotNine.replace(32, 8, "9       ");  // the plan number field
    QByteArray notANumber = good;
    notANumber.replace(48, 8, "abc     ");  // the diameter field
    QTemporaryDir folder;
    const QByteArray pipe = "a named pipe";
    const std::pair<const char*, QByteArray> files[] = {
        {"1.dat", good},       {"2.dat", slotNine}, {"3.dat", good.left(1500)},
        {"4.dat", notANumber}, {"5.dat", good},     {"6.dat", pipe},
        {"7.dat", good},
    };
    for (const auto& [name, bytes] : files) {
        const QString path = QDir(folder.path()).filePath(name);
        if (bytes == pipe) {
            // Opening a pipe for reading waits until somebody opens it for writing, so the loader
            // has to look at the kind of file first; otherwise this test would hang.
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            continue;
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LoadPlanRecords(w.st, folder.path());
    EXPECT_EQ(w.st.mapping3d.FitResultList.size(), 3u);
    const auto& asked = w.ts.Prompts().History;
    // All four faults go into one message instead of one box for each file.
    ASSERT_EQ(asked.size(), 1u);
    for (const char* bad : {"2.dat", "3.dat", "4.dat", "6.dat"})
        EXPECT_TRUE(asked[0].Text.contains(bad)) << bad;
    EXPECT_FALSE(asked[0].Text.contains("1.dat") || asked[0].Text.contains("5.dat") ||
                 asked[0].Text.contains("7.dat"));
    EXPECT_TRUE(asked[0].Text.contains("1500 bytes"));
    EXPECT_TRUE(asked[0].Text.contains("not a regular file"));
}

TEST(RoughDirectory, DeleteOnlyShowsItsMessage) {
    RoughStation w;
    // No answer is scripted and no folder is chosen: the command ends with its notice.
    RoughDirectoryCommand(w.st, 6);
    const auto& asked = w.ts.Prompts().History;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "Try to Remove through Windows Explorer or by [Deltree xxx ] ");
    EXPECT_EQ(asked[0].Buttons, PromptButtons::Ok);
}
