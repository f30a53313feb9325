/*
 * Checks how a rough, a clsObject made of planes with outline points, becomes a text file of
 * numbered records and comes back. The tests build a rough or write raw file bytes with the
 * helpers at the top, save or load through a temporary folder, and compare fields, volume and
 * bytes. The failure tests start from a filled rough or an old file and require it to outlive a
 * load or save that goes wrong, with the reason left in StatusText. Volume is tied to the file: it
 * is computed on demand, saved once computed, and taken from the file unless that holds 0.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

#include "mapping3d/rough_model.h"
#include "test_support.h"

namespace {

// The fixed seed makes the bytes the same on every run, so a failure can be repeated.
QByteArray GarbageBytes(int n) {
    QRandomGenerator gen(7);
    QByteArray b(n, '\0');
    for (char& c : b) c = static_cast<char>(gen.bounded(256));
    return b;
}

PlaneRef Plane(int y, std::initializer_list<std::pair<int, int>> pts) {
    auto p = std::make_shared<clsPlane>();
    p->SetY(y);
    for (const auto& [x, z] : pts) p->AddPoint(x, z);
    return p;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A rough whose planes are squares of half-side 100, 61 planes from Y 150 down to -150.
clsObject SquarePrism() {
    clsObject o;
    o.PlaneHeight = 5;
    for (int y = 150; y >= -150; y -= 5)
        o.Planes().push_back(Plane(y, {{100, 100}, {-100, 100}, {-100, -100}, {100, -100}}));
    return o;
}

}  // namespace

TEST(RoughModel, NewObjectIsEmpty) {
    const clsObject o;
    EXPECT_EQ(o.Volume(), 0);
    EXPECT_EQ(o.Weight(), 0);
    EXPECT_EQ(o.MaxY(), 0);
    EXPECT_EQ(o.MinY(), 0);
}

TEST(RoughModel, OnePlaneOfThreePointsIsEightLines) {
    clsObject o;
    o.ObjectName = "R1";
    o.Comments = "c";
    o.PlaneHeight = 5;
    o.SourceDir = "/img";
    o.Planes().push_back(Plane(150, {{10, 0}, {0, 10}, {-10, 0}}));
    // The second number of "03" is 0 because no volume was asked for before writing. The points
    // follow "15" as x and z in turn, with a comma after the last as well.
    EXPECT_EQ(o.FileBytes(),
              "\"01\",\"R1\"\r\n\"02\",\"c\"\r\n\"03\",5,0\r\n\"04\",\"/img\"\r\n\"05\",0\r\n"
              "\"10\",150,3\r\n\"15\"\r\n10,0,0,10,-10,0,\r\n");
}

TEST(RoughModel, SaveAndLoadKeepEverythingByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("1.3dd");
    clsObject o = SquarePrism();
    o.ObjectName = "Rough, \"A\"";  // a quote would break the record: it becomes a blank
    o.Comments = "two\r\nlines";
    o.SourceDir = "/data/images/7";
    o.Offset = -7.5f;
    // It has to survive the trip with a count of 0, and it counts for the lowest Y, -152 below.
    o.Planes().push_back(Plane(-152, {}));  // a plane without points
    clsFitResults fit;
    fit.ShiftX = 3;
    fit.ShiftY = -4;
    fit.ShiftZ = 5;
    fit.SetRotationX(-160);
    fit.SetRotationY(20);
    fit.SetRotationZ(7);
    fit.Enlargement = 1.26f;
    o.BestDiameters().push_back(fit);
    // Without this call "03" would carry a 0, as in the one-plane test above.
    o.PixelVolume();  // computed, so written
    ASSERT_TRUE(o.SaveToFile(path)) << o.StatusText().toStdString();

    clsObject back;
    ASSERT_TRUE(back.LoadFromFile(path)) << back.StatusText().toStdString();
    // Each quote became one blank while the comma stayed; in the comment text, the carriage return
    // and the line feed gave one blank apiece.
    EXPECT_EQ(back.ObjectName, "Rough,  A ");
    EXPECT_EQ(back.Comments, "two  lines");
    EXPECT_EQ(back.SourceDir, "/data/images/7");
    EXPECT_EQ(back.PlaneHeight, 5);
    EXPECT_FLOAT_EQ(back.Offset, -7.5f);
    ASSERT_EQ(back.Planes().size(), o.Planes().size());
    for (size_t i = 0; i < o.Planes().size(); ++i) {
        EXPECT_EQ(back.Planes()[i]->Y(), o.Planes()[i]->Y());
        ASSERT_EQ(back.Planes()[i]->Count(), o.Planes()[i]->Count());
        // Point numbers start at 1, unlike the plane index.
        for (int k = 1; k <= o.Planes()[i]->Count(); ++k) {
            EXPECT_EQ(back.Planes()[i]->Point(k).XInt(), o.Planes()[i]->Point(k).XInt());
            EXPECT_EQ(back.Planes()[i]->Point(k).YInt(), o.Planes()[i]->Point(k).YInt());
        }
    }
    ASSERT_EQ(back.BestDiameters().size(), 1u);
    const clsFitResults& f = back.BestDiameters()[0];
    EXPECT_EQ(f.ShiftX, 3);
    EXPECT_EQ(f.ShiftY, -4);
    EXPECT_EQ(f.ShiftZ, 5);
    EXPECT_EQ(f.RotationX(), -160);
    EXPECT_EQ(f.RotationY(), 20);
    EXPECT_EQ(f.RotationZ(), 7);
    EXPECT_FLOAT_EQ(f.Enlargement, 1.26f);
    EXPECT_EQ(back.MaxY(), 150);
    EXPECT_EQ(back.MinY(), -152);
    EXPECT_FLOAT_EQ(back.PixelVolume(), o.PixelVolume());
    // Saved again, the same bytes.
    EXPECT_EQ(back.FileBytes(), Read(path));
}

TEST(RoughModel, ReadingRulesUnknownRecordsMergedPointsAndVolume) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.3dd");
    // LF line ends, an unknown record, an offset in exponent form, two points 1 pixel apart.
    Write(path,
          "\"01\",\"x\"\n\"99\",\"x\"\n\"03\",5,0\n\"05\",-7.5E+0\n\"10\",10,4\n\"15\"\n"
          "0,0,1,1,10,0,0,10,\n\"10\",0,4\n\"15\"\n0,0,20,0,20,20,0,20,\n");
    clsObject o;
    o.calibration = 0.02f;
    ASSERT_TRUE(o.LoadFromFile(path)) << o.StatusText().toStdString();
    EXPECT_EQ(o.ObjectName, "x");
    EXPECT_FLOAT_EQ(o.Offset, -7.5f);
    ASSERT_EQ(o.Planes().size(), 2u);
    // Points (0, 0) and (1, 1) became one, the first of them: the triangle left has the area 10 *
    // 10 / 2 = 50 used below, where keeping (1, 1) would give 40.
    EXPECT_EQ(o.Planes()[0]->Count(), 3);
    // "03" held 0: the volume comes from the planes, the slab between them 10 high with their
    // mean area, (50 + 400) / 2.
    EXPECT_FLOAT_EQ(o.PixelVolume(), 2250);
    EXPECT_FLOAT_EQ(o.calibration, 0.02f);  // calibration and density are not in the file

    // A volume in the file is kept, not recomputed: 1 000 000 cubic pixels.
    Write(path, "\"03\",5,1\r\n\"10\",10,3\r\n\"15\"\r\n0,0,100,0,0,100,\r\n");
    clsObject v;
    v.calibration = 0.02f;
    v.Density = 0.0035f;
    ASSERT_TRUE(v.LoadFromFile(path)) << v.StatusText().toStdString();
    EXPECT_FLOAT_EQ(v.PixelVolume(), 1000000);
    // 1 000 000 * 0.02 * 0.02 * 0.02 = 8, and 8 * 0.0035 = 0.028 for the weight.
    EXPECT_FLOAT_EQ(v.Volume(), 8);
    EXPECT_FLOAT_EQ(v.Weight(), 0.028f);
}

TEST(RoughModel, BadFilesLeaveTheEarlierRoughAndNameTheFile) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* fault;
    } cases[] = {
        {"truncated.3dd", "\"03\",5,0\r\n\"10\",10,3\r\n\"15\"\r\n0,0,100,0,\r\n\"10\",5,3\r\n", "cut short"},
        {"ends.3dd", "\"03\",5,0\r\n\"10\",10,3\r\n", "ends before"},
        {"text.3dd", "\"03\",5,0\r\n\"10\",ten,3\r\n\"15\"\r\n0,0,100,0,0,100,\r\n",
         "\"ten\" is not a number"},
        {"bound.3dd", "\"03\",5,0\r\n\"10\",10,40000\r\n\"15\"\r\n0,0,\r\n", "out of range"},
        {"negative.3dd", "\"10\",10,-3\r\n\"15\"\r\n\r\n", "negative"},
        {"early.3dd", "\"03\",5,0\r\n\"15\"\r\n0,0,100,0,0,100,\r\n", "before any plane"},
        // A file of no plane is no rough: empty, a header alone, foreign bytes.
        {"empty.3dd", "", "no plane"},
        {"header.3dd", "\"01\",\"stone\"\r\n\"03\",5,0\r\n", "no plane"},
        {"garbage.3dd", GarbageBytes(4000), ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        Write(path, c.bytes);
        // A new station for each case, so an AbortFlag of -1 cannot be left over from the case
        // before.
        TestStation ts;
        // Filled beforehand, so a load that changed the object before meeting the fault would show
        // in the name or the plane count.
        clsObject o = SquarePrism();
        o.ObjectName = "earlier";
        EXPECT_FALSE(o.LoadFromFile(path, &*ts)) << c.name;
        EXPECT_TRUE(o.StatusText().contains(c.name)) << o.StatusText().toStdString();
        EXPECT_TRUE(o.StatusText().contains(c.fault)) << o.StatusText().toStdString();
        EXPECT_EQ(ts->core.AbortFlag, -1);
        EXPECT_EQ(o.ObjectName, "earlier");
        EXPECT_EQ(o.Planes().size(), 61u);
    }
    clsObject o = SquarePrism();
    // The station is optional: without one the fault is still told by the result and StatusText.
    EXPECT_FALSE(o.LoadFromFile(dir.filePath("missing.3dd")));
    EXPECT_TRUE(o.StatusText().contains("missing.3dd"));
}

TEST(RoughModel, AFailedSaveSaysSoAndKeepsTheOldFile) {
    QTemporaryDir dir;
    // A folder that is a plain file cannot be written into.
    Write(dir.filePath("plain"), "x");
    clsObject o = SquarePrism();
    EXPECT_FALSE(o.SaveToFile(dir.filePath("plain/1.3dd")));
    EXPECT_TRUE(o.StatusText().contains("1.3dd")) << o.StatusText().toStdString();

    // A write that fails halfway (the file-size limit, which holds even for root) leaves the
    // old file's bytes.
    const QString path = dir.filePath("1.3dd");
    Write(path, "old");
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    // The default action of SIGXFSZ ends the process; ignored, it lets the write fail with an
    // error that SaveToFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // 64 bytes are far too few for 61 planes. The hard limit is left alone, so the old soft limit
    // can be set back afterwards.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = o.SaveToFile(path);
    // Put back before the checks, as the limit holds for the whole process, including files a test
    // report may go to.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(o.StatusText().contains("could not be saved")) << o.StatusText().toStdString();
    EXPECT_EQ(Read(path), "old");
}
