/*
 * Drives the station's camera view through its click, tick and pointer functions and checks what
 * comes out: frame files, captions, the values sent to the camera, overlay opacities and colours.
 * Most tests share a fixture whose fake camera moves into the station while a raw pointer stays
 * behind to make grabs fail and to read what was sent. Two others need more of a camera: one puts
 * a USB camera on a fake device, the other uses the station's simulated camera. Results are read
 * from the shared state in the station's measurement and core parts, and from the widgets that
 * must agree with it.
 */
#include <QDir>
#include <QCheckBox>
#include <QScrollBar>
#include <QSlider>
#include <functional>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "fake_camera.h"
#include "fake_video_device.h"
#include "measurement/measurement_services.h"
#include "measurement/video_windows.h"
#include "platform/sim/sim_camera.h"
#include "platform/usb_camera.h"
#include "stonemodel/stonemodel_services.h"
#include "test_support.h"

namespace {

struct VideoFixture : ::testing::Test {
    TestStation ts;
    // Does not own the camera: it is null until SetUp, and afterwards valid only as long as the
    // station keeps that camera.
    FakeCamera* cam = nullptr;
    void SetUp() override {
        auto c = std::make_unique<FakeCamera>();
        // The address is taken before the move, which leaves c null.
        cam = c.get();
        ts->platform.Cam = std::move(c);
        ts->measurement.ScaleWidth = 768;
        ts->measurement.ScaleHeight = 576;
        ts->stonemodel.Plans.Obj_Rot_z[0] = 90;  // lying, as start-up leaves it: the brut line is a row
    }
};

}  // namespace

TEST_F(VideoFixture, GrabWritesBothFrameFilesAndTheMeasuringPicture) {
    cam->Picture.setPixel(10, 20, qRgb(1, 2, 3));
    ASSERT_TRUE(GrabFrame(*ts));
    const QByteArray two = ts.ReadFile("2.bmp");
    ASSERT_GE(two.size(), 54);
    EXPECT_EQ(two.left(2), "BM");
    QImage one(ts->FilePath("1.bmp"));
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(one.size(), QSize(768, 576));
    EXPECT_EQ(ts->measurement.MeasuringPicture.pixel(10, 20), qRgb(1, 2, 3));
}

TEST_F(VideoFixture, AFrameOfTheViewSizeIsWrittenOnceForBothFilesAndNoScratchIsLeft) {
    cam->Picture = QImage(768, 576, QImage::Format_RGB32);
    cam->Picture.fill(qRgb(200, 200, 200));
    // The second round writes over files that already exist, so replacing them is covered as well
    // as creating them.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(GrabFrame(*ts));
    EXPECT_EQ(ts.ReadFile("1.bmp"), ts.ReadFile("2.bmp"));
    EXPECT_EQ(QDir(ts.Folder.path()).entryList({"*.part"}, QDir::Files), QStringList());
}

TEST_F(VideoFixture, FailedGrabKeepsTheOldFrameAndReportsFailure) {
    ASSERT_TRUE(GrabFrame(*ts));
    const QByteArray before = ts.ReadFile("1.bmp");
    // A QImage shares its pixels until one side is written to, so this copy keeps the old content
    // for the comparison below.
    const QImage picture = ts->measurement.MeasuringPicture;
    cam->Fail = true;
    EXPECT_FALSE(GrabFrame(*ts));
    EXPECT_EQ(ts.ReadFile("1.bmp"), before);
    EXPECT_EQ(ts->measurement.MeasuringPicture, picture);
    EXPECT_EQ(ts->measurement.GrabCount, 1);
}

TEST_F(VideoFixture, FreezeTwiceReturnsToLiveAndGrabWhileFrozenChangesNothing) {
    main1& w = GetMain1(*ts);
    FreezeClick(*ts);
    EXPECT_EQ(w.freez->text(), "Un&Freeze");
    EXPECT_EQ(ts->measurement.FrozenFlag, 1);
    EXPECT_FALSE(w.BackgroundPicture.isNull());
    // Counted after the freeze, so a frame taken by the freeze itself does not disturb the
    // comparison.
    const int captures = cam->Captures;
    GrabClick(*ts);  // frozen: only lets events run
    EXPECT_EQ(cam->Captures, captures);
    EXPECT_EQ(ts->measurement.FrozenFlag, 1);
    FreezeClick(*ts);
    EXPECT_EQ(w.freez->text(), "&Freeze");
    EXPECT_EQ(ts->measurement.FrozenFlag, 0);
    EXPECT_TRUE(w.BackgroundPicture.isNull());
}

TEST_F(VideoFixture, GrabWhileLiveTakesOneFrameAndStaysLive) {
    main1& w = GetMain1(*ts);
    // Counted after the main window exists, so that only the click can add to it.
    const int captures = cam->Captures;
    GrabClick(*ts);
    EXPECT_EQ(cam->Captures, captures + 1);
    EXPECT_EQ(w.freez->text(), "&Freeze");
    EXPECT_EQ(ts->measurement.FrozenFlag, 0);
    EXPECT_TRUE(w.BackgroundPicture.isNull());
}

TEST_F(VideoFixture, FreezeWithoutAFrameStaysLiveWithAMessage) {
    cam->Fail = true;
    main1& w = GetMain1(*ts);
    FreezeClick(*ts);
    EXPECT_EQ(w.freez->text(), "&Freeze");
    EXPECT_EQ(ts->measurement.FrozenFlag, 0);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
}

TEST_F(VideoFixture, LiveAndPreviewSwitchTheTimer) {
    main1& w = GetMain1(*ts);
    LivePreviewClick(*ts);
    EXPECT_EQ(w.prviu->text(), "&Preview");
    EXPECT_TRUE(w.Timer5->isActive());
    EXPECT_EQ(ts->core.PreviewFlag, 1);
    // Called by hand, so the test does not depend on the timer's interval or on an event loop.
    LivePreviewTick(*ts);
    EXPECT_FALSE(w.BackgroundPicture.isNull());
    LivePreviewClick(*ts);
    EXPECT_EQ(w.prviu->text(), "&Live");
    EXPECT_FALSE(w.Timer5->isActive());
    EXPECT_EQ(ts->core.PreviewFlag, 0);
}

TEST_F(VideoFixture, BrightnessToggleSendsOnlyBrightnessAndContrast) {
    auto& c1 = ts->definitions.Calibration1;
    auto& c2 = ts->definitions.Calibration2;
    // Brightness, contrast and saturation lie at 28, 29 and 30 in the measuring set, but at 28, 29
    // and 50 in the live set.
    c1[28] = 90, c1[29] = 100, c1[30] = 110;
    c2[28] = 10, c2[29] = 20, c2[50] = 30;
    // Saturation 3 is in neither set, so finding it still there after both presses shows that it
    // was not sent.
    cam->Values = {1, 2, 3};
    BrightnessToggleClick(*ts);
    EXPECT_EQ(cam->Values, (VideoValues{90, 100, 3}));
    // The caption names the set that the next press sends, not the one now in force.
    EXPECT_EQ(GetMain1(*ts).ae0->text(), "&Brt-2");
    BrightnessToggleClick(*ts);
    EXPECT_EQ(cam->Values, (VideoValues{10, 20, 3}));
    EXPECT_EQ(GetMain1(*ts).ae0->text(), "&Brt-1");
}

TEST(VideoKeys, EachWritesExactlyTheControlsItNamesOnTheCamerasDevice) {
    // A USB camera on a table of controls: brightness -64..64, contrast 0..95, saturation 0..200
    // in steps of 10. The measuring set is 90, 100, 110 and the live set 10, 20, 30; the operator
    // set the saturation to 170 on the camera's property page.
    TestStation ts;
    ts->measurement.ScaleWidth = 768;
    ts->measurement.ScaleHeight = 576;
    constexpr uint32_t B = V4L2_CID_BRIGHTNESS, C = V4L2_CID_CONTRAST, S = V4L2_CID_SATURATION;
    auto device = std::make_unique<FakeDevice>(std::vector<VideoControlInfo>{
        Control(B, "Brightness", -64, 64), Control(C, "Contrast", 0, 95), Control(S, "Saturation", 0, 200, 10)});
    // Taken before the device moves into the camera: through these the test still sees the writes
    // and the held values afterwards.
    auto sets = device->sets;
    auto held = device->values;
    ts->platform.Cam = std::make_unique<UsbCamera>(std::move(device));
    auto& c1 = ts->definitions.Calibration1;
    auto& c2 = ts->definitions.Calibration2;
    c1[28] = 90, c1[29] = 100, c1[30] = 110;
    c2[28] = 10, c2[29] = 20, c2[50] = 30;
    // 170 is 17 whole steps of 10, so it is held as given, and neither set's saturation maps to
    // it: 110 gives 90 and 30 gives 20.
    ASSERT_TRUE(ts->platform.Cam->SetControl(S, 170));
    QAction* brt = GetMain1(*ts).ae0;
    using Set = FakeDevice::SetCall;
    const struct {
        // For the button's cases this is also the caption expected before the press.
        const char* key;
        std::function<void()> press;
        std::vector<Set> written;
        int32_t saturation;  // what the saturation control holds afterwards
    } cases[] = {
        // 90 -> 45.18 steps up from -64; 100 -> 37.25.
        {"&Brt-1", [&] { brt->trigger(); }, {{B, -19}, {C, 37}}, 170},
        // 10 -> 5.02 steps up from -64; 20 -> 7.45.
        {"&Brt-2", [&] { brt->trigger(); }, {{B, -59}, {C, 7}}, 170},
        // A measuring run applies all three: 110 -> 8.63 steps of 10.
        {"the measuring values", [&] { ApplyMeasuringVideoValues(*ts); }, {{B, -19}, {C, 37}, {S, 90}}, 90},
    };
    // The order of the cases counts, as they share one station: each press of the button flips the
    // set for the next, and the last case changes the saturation that the first two expect
    // untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        if (QString(c.key).startsWith("&Brt")) {
            ASSERT_EQ(brt->text(), c.key);
        }
        // Drops the writes of the setup and of earlier cases, so the list holds this press alone.
        sets->clear();
        c.press();
        EXPECT_EQ(*sets, c.written);
        EXPECT_EQ((*held)[S], c.saturation);
    }
    EXPECT_TRUE(ts.Prompts().History.empty());
}

TEST_F(VideoFixture, ClientMarkerKeepsVideoValuesFromTheCamera) {
    ts->core.ClientMarkerFlag = 1;
    ts->core.StartupDoneFlag = true;
    ts->core.DelayNanosPerCount = 1e7;  // would be 3 s if the wait were spent
    ApplyMeasuringVideoValues(*ts);
    EXPECT_TRUE(cam->SentValues.empty());
}

TEST_F(VideoFixture, VideoFileSetsCameraPropertiesAndSkipsABadValue) {
    // Line by line the values go to the properties 7, 8, 5, 6, 101 and 108. The third line, abc,
    // is no number: property 5 stays unset and the lines after it keep their places.
    ts.WriteFile("video_.txt", "1\r\n2\r\nabc\r\n4\r\n0.5\r\n6\r\n");
    StartCamera(*ts);
    EXPECT_TRUE(ts->measurement.CameraOk);
    EXPECT_EQ(cam->Properties[7], 1);
    EXPECT_EQ(cam->Properties[8], 2);
    // Asked with count, because reading a missing key with [] would insert it.
    EXPECT_EQ(cam->Properties.count(5), 0u);
    EXPECT_EQ(cam->Properties[6], 4);
    EXPECT_FLOAT_EQ(cam->Properties[101], 0.5f);
    EXPECT_EQ(cam->Properties[108], 6);
    // The file has no lines for these three; they are set to 1 all the same.
    for (int p : {107, 19, 112}) EXPECT_EQ(cam->Properties[p], 1) << p;
}

TEST_F(VideoFixture, WhatTheCameraFoundIsSaidOnceAtItsStartAndWhenValuesAreSent) {
    cam->PendingNotices = {"The camera /dev/video7 has no saturation control: the station's saturation does not "
                           "act on it."};
    StartCamera(*ts);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_EQ(ts.Prompts().History[0].Title, "Camera");
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("no saturation control"));
    ApplyLiveVideoValues(*ts);
    ApplyMeasuringVideoValues(*ts);
    // Still one: the notice was told at the start, and sending values twice finds nothing new to
    // tell.
    EXPECT_EQ(ts.Prompts().History.size(), 1u);
    // A value the camera refuses later is said when it is found.
    cam->PendingNotices = {"The camera /dev/video7 refused the station's contrast: Device or resource busy."};
    ApplyLiveVideoValues(*ts);
    ASSERT_EQ(ts.Prompts().History.size(), 2u);
    EXPECT_TRUE(ts.Prompts().History[1].Text.contains("refused the station's contrast"));
    ApplyLiveVideoValues(*ts);
    EXPECT_EQ(ts.Prompts().History.size(), 2u);
}

TEST_F(VideoFixture, ACameraWithoutControlsHasAnEmptyPropertyPage) {
    VideoSettingsItem(*ts);
    EXPECT_EQ(ts->windows.Find<CameraPropertyPage>(), nullptr);  // the camera is not started
    StartCamera(*ts);
    VideoSettingsItem(*ts);
    CameraPropertyPage* page = ts->windows.Find<CameraPropertyPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->Rows.empty());
    // With no controls to list, the page shows this label in place of rows.
    EXPECT_TRUE(page->lblNone->isVisible());
}

TEST(VideoSettings, ThePropertyPageOfTheSimulatedCameraShowsAndChangesItsValues) {
    TestStation ts;
    Station& st = *ts;
    StartCamera(st);
    st.platform.SimCamera->SetVideoValues({40, 50, 60});
    VideoSettingsItem(st);
    CameraPropertyPage* page = st.windows.Find<CameraPropertyPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->isModal());
    EXPECT_FALSE(page->lblNone->isVisible());
    ASSERT_EQ(page->Rows.size(), 3u);
    const char* names[3] = {"Brightness", "Contrast", "Saturation"};
    const int values[3] = {40, 50, 60};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const auto& row = page->Rows[i];
        EXPECT_EQ(row.Name->text(), names[i]);
        EXPECT_EQ(row.Slider->minimum(), 0);
        EXPECT_EQ(row.Slider->maximum(), 255);
        EXPECT_EQ(row.Slider->value(), values[i]);
        EXPECT_EQ(row.Value->text(), QString::number(values[i]));
    }
    // The picture shown so far, and the change makes the next one anew.
    st.platform.SimCamera->LiveFrame();
    // Noted after a live frame has been asked for, so that a new number below comes from the
    // slider and not from a first picture.
    const quint64 frame = st.platform.SimCamera->FrameNumber();
    // Setting a slider from code emits valueChanged just as dragging it does, and the value
    // reaches the camera without a confirming step.
    page->Rows[2].Slider->setValue(200);
    EXPECT_EQ(st.platform.SimCamera->GetVideoValues(), (VideoValues{40, 50, 200}));
    EXPECT_EQ(page->Rows[2].Value->text(), "200");
    EXPECT_NE(st.platform.SimCamera->FrameNumber(), frame);
    // Shown again, the page reads the camera afresh: one window.
    st.platform.SimCamera->SetVideoValues({1, 2, 3});
    VideoSettingsItem(st);
    EXPECT_EQ(st.windows.Find<CameraPropertyPage>(), page);
    ASSERT_EQ(page->Rows.size(), 3u);
    EXPECT_EQ(page->Rows[0].Slider->value(), 1);
    EXPECT_EQ(page->Rows[2].Value->text(), "3");
}

TEST_F(VideoFixture, GuideLinePickTogglesOpacitiesAndEditState) {
    auto& c = ts->core;
    auto& table = ts->measurement.OverlayColorTable;
    // Rows for the bruting line and the X-line, a column for the adjust line: a pick compares y
    // with the first two and x with the third.
    c.BrutLine = 100;
    c.XLinePosition = 300;
    c.AdjustLineColumn = 305;
    struct Case {
        double x, y;
        int state;
        int16_t brut, xline, adj;
    } cases[] = {
        {0, 98, EditStates::BrutingLine, 100, 0, 0},      // 2 rows above the bruting line
        {0, 111, EditStates::Nothing, 0, 0, 0},           // 11 rows below: not picked
        {302, 295, EditStates::AdjustLine, 0, 100, 100},  // X-line (a row) and adjust line both
        {302, 500, EditStates::AdjustLine, 0, 0, 100},    // the X-line's column is no pick
    };
    for (const auto& k : cases) {
        c.EditState = EditStates::Nothing;
        // A pick toggles, so an opacity of 100 left by one case would be switched off by the next.
        for (auto& o : table) o.Opacity = 0;
        PickGuideLine(*ts, k.x, k.y);
        EXPECT_EQ(c.EditState, k.state) << k.x << "," << k.y;
        EXPECT_EQ(table[4].Opacity, k.brut);
        EXPECT_EQ(table[3].Opacity, k.xline);
        EXPECT_EQ(table[5].Opacity, k.adj);
    }
    // A second pick toggles back.
    for (auto& o : table) o.Opacity = 0;
    PickGuideLine(*ts, 0, 98);
    PickGuideLine(*ts, 0, 98);
    EXPECT_EQ(table[4].Opacity, 0);
}

TEST_F(VideoFixture, CameraEventsAddTheVideoOffsets) {
    auto& c = ts->core;
    // A plan the bruting line may lie on: the refresh keeps the line within the plan.
    ts->stonemodel.Plans.Obj_Pos_y[0] = 400;
    ts->stonemodel.Plans.Diameter[0] = 100;
    // Unequal offsets, so that mixing up x and y would show: row 200 must give 200 + 7, not 205.
    ts->measurement.VideoOffsetX = 5;
    ts->measurement.VideoOffsetY = 7;
    c.EditState = EditStates::XLine;
    CameraPointerEvent(*ts, 17, 100, 200);
    EXPECT_FLOAT_EQ(c.XLinePosition, 207);  // the pointer's row
    c.EditState = EditStates::BrutingLine;
    CameraPointerEvent(*ts, 17, 100, 200);
    EXPECT_DOUBLE_EQ(c.BrutLine, 207);
    ts->bruting.Run = RunState::Running;  // never while a run is running
    CameraPointerEvent(*ts, 17, 100, 300);
    EXPECT_DOUBLE_EQ(c.BrutLine, 207);
    // The run is still running, but the zoom point follows all the same: 10 + 5 and 20 + 7.
    CameraPointerEvent(*ts, 14, 10, 20);
    EXPECT_EQ(ts->measurement.ZoomPoint, QPoint(15, 27));
}

TEST_F(VideoFixture, ZoomBoxLineOffset) {
    struct Case {
        double row;
        int d;
    } cases[] = {{123.44, 4}, {123.96, 10}, {123.25, 2}, {123.75, 8}};
    // The digit is the row's fraction in tenths, rounded, with halves going to the even side: 2.5
    // gives 2 and 7.5 gives 8. 9.6 gives 10 and does not carry into the next row, so code that
    // uses the digit must take 10 too.
    for (const auto& k : cases) {
        ts->core.BrutLine = k.row;
        Peek(*ts);
        EXPECT_EQ(ts->measurement.ZoomOffsetDigit, k.d) << k.row;
    }
    EXPECT_EQ(ts->measurement.ZoomPicture.size(), QSize(4000, 2000));
}

TEST_F(VideoFixture, ColourSelectionKeepsTheColourWhenCancelledAndMixesTheWindow) {
    main1& w = GetMain1(*ts);
    ShowColorSelection(*ts);
    Color_Sel& cs = *ts->windows.Find<Color_Sel>();
    ts->measurement.OverlayColorTable[2].Color = 0x00FF00;
    cs.ChooseColor(2, nullptr);
    EXPECT_EQ(ts->measurement.OverlayColorTable[2].Color, 0x00FF00u);
    const QColor red(255, 0, 0);
    cs.ChooseColor(2, &red);
    EXPECT_EQ(ts->measurement.OverlayColorTable[2].Color, 0x0000FFu);  // red in the low byte

    cs.HScroll1[0]->setValue(60);
    // Moving the bar switches to flags 2, blending by alpha, and its value serves both as alpha
    // and as the opacity of table entry 0.
    EXPECT_EQ(ts->measurement.MainTransparency.Flags, 2);
    EXPECT_EQ(ts->measurement.MainTransparency.Alpha, 60);
    EXPECT_EQ(ts->measurement.OverlayColorTable[0].Opacity, 60);
    cs.HScroll1[0]->setValue(100);  // the bar's maximum: still partly transparent
    EXPECT_EQ(ts->measurement.MainTransparency.Alpha, 100);
    cs.Check1[0]->setChecked(true);  // back to the colour key at once
    // Flags 1 is the colour key; alpha returns to 150 although the bar was left at 100.
    EXPECT_EQ(ts->measurement.MainTransparency.Flags, 1);
    EXPECT_EQ(ts->measurement.MainTransparency.Alpha, 150);
    cs.close();
    EXPECT_EQ(ts->measurement.OverlayColorTable[2].Red, 255);
    (void)w;
}

TEST_F(VideoFixture, InAlphaModeTheVideoStillShowsWhereTheOverlayHasTheKeyColour) {
    main1& w = GetMain1(*ts);
    cam->Picture.fill(qRgb(100, 100, 100));
    (void)w.piicture1->grab();  // the view takes its size, and the overlay with it
    // An overlay of the key colour with one red row.
    QImage overlay(w.piicture1->size(), QImage::Format_RGB32);
    // Red and blue are equal here, so the colour matches the key 0xFF00FF set below in either byte
    // order.
    overlay.fill(qRgb(255, 0, 255));
    for (int x = 0; x < overlay.width(); ++x) overlay.setPixel(x, 10, qRgb(255, 0, 0));
    // Flags 1 ignores alpha and shows the line as it is. Flags 2 mixes it: at alpha 100 red is
    // (255 * 100 + 100 * 155) / 255 = 160.8 and green is 100 * 155 / 255 = 60.8. At alpha 0 only
    // the grey video is left.
    struct Case {
        int flags, alpha;
        QRgb line;  // red over grey at alpha / 255
    } cases[] = {{1, 150, qRgb(255, 0, 0)}, {2, 100, qRgb(161, 61, 61)}, {2, 0, qRgb(100, 100, 100)}};
    for (const Case& c : cases) {
        SetMainTransparency(*ts, 0xFF00FF, c.alpha, c.flags);
        ts->display.Overlay.Image = overlay;  // after the repaint that the change asks for
        const QImage view = w.piicture1->grab().toImage();
        EXPECT_EQ(view.pixel(5, 50), qRgb(100, 100, 100)) << c.flags << " " << c.alpha;  // never pink
        const QColor got = view.pixelColor(5, 10);
        EXPECT_NEAR(got.red(), qRed(c.line), 2) << c.flags << " " << c.alpha;
        EXPECT_NEAR(got.green(), qGreen(c.line), 2) << c.flags << " " << c.alpha;
    }
}

TEST_F(VideoFixture, BrightnessWindowNeedsTheSettingsPasswordAndStoresOnClose) {
    ShowVideoBrightnessWindow(*ts);
    EXPECT_FALSE(ts->windows.Find<form5>());
    ts->core.SettingsAccess = true;
    ts->definitions.Calibration1[28] = 77;
    ShowVideoBrightnessWindow(*ts);
    form5& f = *ts->windows.Find<form5>();
    EXPECT_EQ(f.HScroll2->value(), 77);
    EXPECT_EQ(f.Label2->text(), "77");
    f.HScroll3->setValue(33);  // "Gamma" sets saturation
    // The bar writes the calibration value and the camera's value at once, before the window is
    // closed.
    EXPECT_EQ(ts->definitions.Calibration1[30], 33);
    EXPECT_EQ(cam->Values.Saturation, 33);
    f.close();
    EXPECT_FALSE(ts->definitions.LiveCalibrationSave);
}

TEST_F(VideoFixture, TheFreezeItemShowsTheViewFrozenFlagOnEveryPath) {
    main1& w = GetMain1(*ts);
    // One sequence, not separate cases: each step starts from the state that the step before it
    // left.
    struct Step {
        const char* what;
        std::function<void()> act;
        bool frozen;
    } steps[] = {
        {"freeze", [&] { FreezeClick(*ts); }, true},
        {"unfreeze", [&] { FreezeClick(*ts); }, false},
        // "&Real Image" shows a still without the runs' frozen flag; the next click releases it.
        {"real image", [&] { RealImageClick(*ts); }, true},
        {"freeze after a real image", [&] { FreezeClick(*ts); }, false},
        {"real image again", [&] { RealImageClick(*ts); }, true},
        {"stone model reset", [&] { ResetStoneModel(*ts); }, false},
        {"grab while live", [&] { GrabClick(*ts); }, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(ts->measurement.ViewFrozen, s.frozen) << s.what;
        EXPECT_EQ(w.freez->text(), s.frozen ? "Un&Freeze" : "&Freeze") << s.what;
    }
    EXPECT_EQ(ts->measurement.FrozenFlag, 0);
}

TEST_F(VideoFixture, AMainWindowMadeWhileFrozenOffersToUnfreeze) {
    SetViewFrozen(*ts, true);  // no main window yet: only the flag
    // The new window takes its caption from the flag set before it existed.
    EXPECT_EQ(GetMain1(*ts).freez->text(), "Un&Freeze");
    FreezeClick(*ts);
    EXPECT_FALSE(ts->measurement.ViewFrozen);
    EXPECT_EQ(GetMain1(*ts).freez->text(), "&Freeze");
}
