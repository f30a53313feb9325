// The file camera and the camera choice of station.ini.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

#include "platform/file_camera.h"
#include "platform/platform_services.h"
#include "platform/sim/sim_camera.h"
#include "platform/usb_camera.h"

namespace {

// A picture whose top-left pixel says which one it is.
void WritePicture(const QString& path, int tag, const char* format) {
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(qRgb(tag, 100, 200));
    // ASSERT_TRUE leaves only this helper when the save fails, so the calling test runs on without
    // the picture. PNG and BMP are lossless, which keeps the tag exact.
    ASSERT_TRUE(img.save(path, format));
}

// Undoes WritePicture: red holds the tag, so a tag must lie in 0 to 255 and come back unchanged.
int Tag(const StillCapture& still) { return qRed(still.Image.pixel(0, 0)); }

}  // namespace

TEST(FileCamera, ServesAFolderInNameOrderAndWraps) {
    QTemporaryDir dir;
    // Written out of order on purpose: compared as text, "10.png" would come before "2.bmp", while
    // the series expected below is 1, 2, 10. The upper-case extension must count as a picture too.
    WritePicture(dir.filePath("10.png"), 10, "PNG");
    WritePicture(dir.filePath("2.bmp"), 2, "BMP");
    WritePicture(dir.filePath("1.BMP"), 1, "BMP");
    QFile note(dir.filePath("notes.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a picture");
    note.close();

    FileCamera cam(dir.path());
    EXPECT_TRUE(cam.IsAvailable());
    ASSERT_EQ(cam.Files().size(), 3);
    // The live frame shows the picture the next still will serve and does not use up its turn: the
    // first capture below still gets 1.
    EXPECT_EQ(qRed(cam.LiveFrame().pixel(0, 0)), 1);
    std::vector<int> served;
    for (int i = 0; i < 4; ++i) {
        StillCapture still;
        ASSERT_TRUE(cam.CaptureStill(still));
        served.push_back(Tag(still));
        // Bmp must decode as a BMP with the same pixel as Image, also on the turn whose source
        // file is a PNG.
        EXPECT_EQ(QImage::fromData(still.Bmp, "BMP").pixel(0, 0), still.Image.pixel(0, 0));
    }
    EXPECT_EQ(served, (std::vector<int>{1, 2, 10, 1}));
    EXPECT_EQ(qRed(cam.LiveFrame().pixel(0, 0)), 2);  // the next one
}

TEST(FileCamera, FixedFileAndBadSources) {
    QTemporaryDir dir;
    WritePicture(dir.filePath("one.bmp"), 7, "BMP");
    // A path to a single file acts as a series of one, so each capture serves it again.
    FileCamera fixed(dir.filePath("one.bmp"));
    for (int i = 0; i < 2; ++i) {
        StillCapture still;
        ASSERT_TRUE(fixed.CaptureStill(still));
        EXPECT_EQ(Tag(still), 7);
    }

    for (const QString& path : {QString(), dir.filePath("missing"), dir.filePath("empty")}) {
        SCOPED_TRACE(path.toStdString());
        // Only the last path is created, as a folder with nothing in it; the other two stay an
        // empty path and one that does not exist.
        if (path.endsWith("empty")) QDir().mkpath(path);
        FileCamera cam(path);
        EXPECT_FALSE(cam.IsAvailable());
        EXPECT_TRUE(cam.LiveFrame().isNull());
        StillCapture still;
        EXPECT_FALSE(cam.CaptureStill(still));
        EXPECT_TRUE(still.Bmp.isEmpty());
    }

    // A file that is not a picture fails its turn and the series goes on.
    QDir().mkpath(dir.filePath("series"));
    QFile bad(dir.filePath("series/1.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("BM garbage");
    bad.close();
    WritePicture(dir.filePath("series/2.bmp"), 2, "BMP");
    FileCamera series(dir.filePath("series"));
    StillCapture still;
    // The failed turn is still used up. If the series stayed on 1.bmp, the next capture would fail
    // as well and 2.bmp would never be reached.
    EXPECT_FALSE(series.CaptureStill(still));
    ASSERT_TRUE(series.CaptureStill(still));
    EXPECT_EQ(Tag(still), 2);
}

TEST(CameraFactory, StationIniChoosesTheCamera) {
    QTemporaryDir dir;
    WritePicture(dir.filePath("a.bmp"), 3, "BMP");

    PlatformConfig config;
    Platform sim = Platform::Create(config);
    ASSERT_NE(sim.SimCamera, nullptr);
    // SimCamera is a plain pointer to the same object that Cam holds, not a second camera. The
    // cast makes both sides Camera pointers for the comparison.
    EXPECT_EQ(sim.Cam.get(), static_cast<Camera*>(sim.SimCamera));

    config.Camera = "files";
    config.CameraFolder = dir.path();
    Platform files = Platform::Create(config);
    EXPECT_EQ(files.SimCamera, nullptr);
    ASSERT_NE(dynamic_cast<FileCamera*>(files.Cam.get()), nullptr);
    StillCapture still;
    ASSERT_TRUE(files.Cam->CaptureStill(still));
    // Tag 3 shows that CameraFolder reached the camera, beyond the right type having been made.
    EXPECT_EQ(Tag(still), 3);

    // CameraFolder is still set from the step before; Camera alone decides the type.
    config.Camera = "usb";
    Platform usb = Platform::Create(config);
    EXPECT_EQ(usb.SimCamera, nullptr);
    ASSERT_NE(dynamic_cast<UsbCamera*>(usb.Cam.get()), nullptr);
}

TEST(UsbCamera, WithoutAnyCameraNothingIsAvailableAndTheMessageNamesTheDeviceAskedFor) {
    // The expectations hold only on a machine with no video input, so the test is skipped where
    // one is attached.
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "a camera is attached";
    for (const QString& device : {QString(), QString("/dev/video7")}) {
        SCOPED_TRACE(device.toStdString());
        const UsbCamera cam(device, 50);
        EXPECT_FALSE(cam.IsAvailable());
        const QString problem = cam.Problem();
        EXPECT_TRUE(problem.startsWith("No camera found")) << problem.toStdString();
        // Compares two truths: the quoted device name appears exactly when a device was asked for,
        // and is absent for the empty one.
        EXPECT_EQ(problem.contains("\"/dev/video7\""), !device.isEmpty()) << problem.toStdString();
        EXPECT_TRUE(problem.contains("gstreamer1.0-plugins-good")) << problem.toStdString();
    }
    UsbCamera cam(QString(), 50);
    EXPECT_FALSE(cam.IsAvailable());
    EXPECT_TRUE(cam.LiveFrame().isNull());
    StillCapture still;
    EXPECT_FALSE(cam.CaptureStill(still));
    EXPECT_TRUE(still.Bmp.isEmpty());
    // The values are held by the object itself, so they read back with no device to apply them to.
    cam.SetVideoValues({10, 20, 30});
    EXPECT_EQ(cam.GetVideoValues(), (VideoValues{10, 20, 30}));
}
