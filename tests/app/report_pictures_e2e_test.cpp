// On the running station after Ctrl+A: Ctrl+3 saves the stone and shows its standard report, the
// Reports menu's picture report writes the view's four pictures and starts its batch, and the File
// menu's picture commands ("&Real Image", the print-screen) write theirs.
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "base/numeric.h"
#include "core/window/main1.h"
#include "core/window/main_window_services.h"
#include "definitions/definitions_services.h"
#include "records/records_services.h"
#include "reports/report_windows.h"
#include "test_support.h"

namespace {

QAction* Item(main1& w, const char* name) { return w.findChild<QAction*>(name); }

qint64 DataRecords(const Station& st) { return QFileInfo(ResultDataFilePath(st)).size() / 2008; }

struct MeasuredStation {
    TestStation ts;
    Station& st = *ts;
    main1* w = nullptr;
    void Start() {
        ASSERT_TRUE(LoadMainWindow(st));
        w = &GetMain1(st);
        ASSERT_NO_FATAL_FAILURE(MeasureWithCtrlA(ts));
        auto& g = st.definitions.GeneralSettings;
        g[SlotIndex(GeneralSlot::SizePercent)] = 150;
        g[SlotIndex(GeneralSlot::Ghat)] = 1;  // no view snapshots of the fitting window
        g[SlotIndex(GeneralSlot::SaveWithoutAsking)] = 1;
        g[SlotIndex(GeneralSlot::NoSaveWithoutAsking)] = 0;
        ts.Prompts().History.clear();
    }
    bool Exists(const QString& name) const { return QFile::exists(st.FilePath(name)); }
};

}  // namespace

TEST(ReportPicturesEndToEnd, CtrlThreeSavesAndReportsAndThePictureReportStartsItsBatch) {
    MeasuredStation m;
    ASSERT_NO_FATAL_FAILURE(m.Start());
    Station& st = m.st;
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::SaveWithoutAsking)] = 0;
    const qint64 before = DataRecords(st);

    // Ctrl+3: report 0 after the save, which asks.
    m.ts.Prompts().Answers = {PromptAnswer::Yes};
    QTest::keyClick(m.w, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(DataRecords(st), before + 1);
    solan1* report = st.windows.Find<solan1>();
    ASSERT_TRUE(report && report->isVisible());
    EXPECT_EQ(report->field[4]->text(),
              num::Format(st.measurement.Stats.Dia_Mean / st.definitions.PixelsPerMm, u"0.00"));
    report->exit->trigger();

    // "&Reports" > "&14.Dos_1_Pics": the four pictures of the side view, then "dos1.BAT".
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::SaveWithoutAsking)] = 1;
    m.ts.WriteFile("dos1.BAT", "echo ran > dos1_ran.txt\n");
    for (const char* name : {"u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp"}) QFile::remove(st.FilePath(name));
    QAction* pics = Item(*m.w, "mnuReport_14");
    ASSERT_TRUE(pics);
    EXPECT_EQ(pics->text(), "&14.Dos_1_Pics");
    pics->trigger();
    for (const char* name : {"u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp"}) EXPECT_TRUE(m.Exists(name)) << name;
    EXPECT_EQ(QImage(st.FilePath("u8.bmp")).size(), QImage(st.FilePath("u1.bmp")).size() * 1.5);
    EXPECT_TRUE(WaitUntil([&] { return m.Exists("dos1_ran.txt"); }));
    EXPECT_EQ(st.reports.MainWindowReshow, 2);
}

TEST(ReportPicturesEndToEnd, TheFileMenusPictureCommands) {
    MeasuredStation m;
    ASSERT_NO_FATAL_FAILURE(m.Start());
    Station& st = m.st;
    // The two save items do nothing and are offered disabled.
    EXPECT_FALSE(Item(*m.w, "mnuSaveJpg")->isEnabled());
    EXPECT_FALSE(Item(*m.w, "mnuSaveBmp")->isEnabled());

    // "&Real Image": a new frame, real-image side pictures though "Outline" is on, which it stays.
    double& outline = st.definitions.GeneralSettings[SlotIndex(GeneralSlot::OutlinePictures)];
    outline = 1;
    const int grabs = st.measurement.GrabCount;
    Item(*m.w, "autopr1")->trigger();
    EXPECT_EQ(outline, 1);
    EXPECT_GT(st.measurement.GrabCount, grabs);
    for (const char* name : {"u1.bmp", "u3.bmp", "u8.bmp", "u11.bmp"}) EXPECT_TRUE(m.Exists(name)) << name;
    // The frame, not white: the backlit stone is dark.
    const QImage u1(st.FilePath("u1.bmp"));
    int dark = 0;
    for (int y = 0; y < u1.height(); ++y)
        for (int x = 0; x < u1.width(); ++x) dark += qGreen(u1.pixel(x, y)) < 60;
    EXPECT_GT(dark, 10000);
    EXPECT_EQ(Item(*m.w, "freez")->text(), "Un&Freeze");

    // "&Real Image PrintScrenn": the screen on the clipboard, the bare frame in "u1.bmp".
    st.measurement.FrozenFlag = 0;
    QGuiApplication::clipboard()->clear();
    Item(*m.w, "mnuRealImagePrintScreen")->trigger();
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
    EXPECT_EQ(QImage(st.FilePath("u1.bmp")).convertToFormat(QImage::Format_RGB32),
              st.measurement.MeasuringPicture.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(st.reports.PrintScreenRequest, 0);
    EXPECT_TRUE(m.ts.Prompts().History.empty());
}
