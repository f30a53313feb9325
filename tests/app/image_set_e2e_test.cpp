// The image set on the running station: Ctrl+K on the main window captures and freezes it,
// "&File" > "&Rough" > "&Save Images and All Data" writes it into a new folder, and "&Load Images
// and All Data" on a fresh station brings the same pictures back.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "core/window/main_menus.h"
#include "definitions/definitions_services.h"
#include "measurement/sim_fixture.h"
#include "test_support.h"

TEST(ImageSetEndToEnd, CtrlKCapturesTheSetAndTheRoughMenuSavesAndLoadsIt) {
    QTemporaryDir place;
    const QString folder = QDir(place.path()).filePath("stone1");
    std::vector<QImage> captured;
    {
        TestStation ts;
        Station& st = *ts;
        ASSERT_TRUE(LoadMainWindow(st));
        simfix::CalibrateToSimulator(st);
        st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 0;
        ts.Prompts().History.clear();  // start-up's note of the missing planning export
        main1& w = GetMain1(st);
        QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(st.mapping3d.ImageSetLoaded)
            << (ts.Prompts().History.empty() ? std::string() : ts.Prompts().History[0].Text.toStdString());
        EXPECT_EQ(st.core.StepCounter[0], 800);
        ASSERT_TRUE(w.freez);
        EXPECT_EQ(w.freez->text(), "Un&Freeze");
        // Picture 0 is shown, converted once for the screen from the grey silhouette it is kept as.
        EXPECT_EQ(st.mapping3d.StoredFrames[0].format(), QImage::Format_Grayscale8);
        EXPECT_EQ(st.View().Still().format(), QImage::Format_RGB32);
        EXPECT_EQ(st.View().Still(), st.mapping3d.StoredFrames[0].convertToFormat(QImage::Format_RGB32));
        captured.assign(st.mapping3d.StoredFrames.begin(), st.mapping3d.StoredFrames.begin() + 81);

        ts.Prompts().SaveFileAnswers = {folder};
        ts.Prompts().Answers = {PromptAnswer::Yes};  // "Create new folder ?"
        QAction* save = MainMenuItem(st, "mnuRoughItem_0");
        ASSERT_TRUE(save);
        EXPECT_EQ(save->text(), "&Save Images and All Data");
        save->trigger();
        EXPECT_EQ(ts.Prompts().History.size(), 2u);
    }
    for (int n = 0; n <= 80; ++n)
        ASSERT_TRUE(QFile::exists(QDir(folder).filePath(QString::number(n) + ".bmp"))) << n;

    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    st.definitions.GeneralSettings[SlotIndex(GeneralSlot::RealPhotos)] = 0;
    ts.Prompts().FileAnswers = {QDir(folder).filePath("0.bmp")};
    QAction* load = MainMenuItem(st, "mnuRoughItem_3");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->text(), "&Load Images and All Data");
    load->trigger();
    ASSERT_TRUE(st.mapping3d.ImageSetLoaded);
    for (int n = 0; n <= 80; ++n)
        EXPECT_EQ(st.mapping3d.StoredFrames[n].convertToFormat(QImage::Format_RGB32),
                  captured[n].convertToFormat(QImage::Format_RGB32))
            << n;
    EXPECT_EQ(st.View().Still().convertToFormat(QImage::Format_RGB32),
              captured[0].convertToFormat(QImage::Format_RGB32));
}
