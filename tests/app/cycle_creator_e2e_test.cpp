// The station of a new program folder: a cycle typed in the Cycle Creator that the register
// editor opens becomes the current cycle, and the camera panel's brightness reaches the camera.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_services.h"
#include "bruting/auto_form1.h"
#include "bruting/auto_form11.h"
#include "bruting/auto_form3.h"
#include "bruting/bruting_services.h"
#include "core/core_services.h"
#include "core/register/register_services.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

namespace {

double MeanGrey(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4) sum += qGray(image.pixel(x, y));
    return sum / ((image.height() / 4) * (image.width() / 4));
}

}  // namespace

TEST(CycleCreatorE2e, RegisterEditorsNewMakesATypedCycleCurrent) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    // A new folder holds no planning export: start-up's problem list says so, once.
    ts.Prompts().History.clear();
    st.core.SettingsAccess = true;  // the settings password was entered
    QWidget* editor = RegisterHolderWindow(st, 'E');
    editor->show();
    auto* tabs = editor->findChild<QTabBar*>("TabStrip1");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    auto* newCycle = editor->findChild<QPushButton*>("BtnNewCycle");
    ASSERT_TRUE(newCycle->isVisible());
    QTest::mouseClick(newCycle, Qt::LeftButton);

    Auto_Form11* creator = st.windows.Find<Auto_Form11>();
    ASSERT_NE(creator, nullptr);
    ASSERT_TRUE(creator->isVisible());
    EXPECT_EQ(creator->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(creator->windowFlags() & Qt::WindowStaysOnTopHint);
    // "&New" by its key, then three rows typed as the operator types them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(creator));
    QTest::keyClick(creator, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(creator->DataRows(), 0);
    const char* rows[3][5] = {
        {"5", "1", "30", "2", "16"}, {"20", "1", "60", "1", "16"}, {"10", "1", "45", "1", "16"}};
    for (const auto& row : rows) {
        QTest::mouseClick(creator->BtnPlus, Qt::LeftButton);
        for (const char* value : row) {
            QWidget* typing = QApplication::focusWidget();
            ASSERT_EQ(typing, creator->Txt);
            QTest::keyClicks(typing, value);
            QTest::keyClick(typing, Qt::Key_Return);
        }
    }
    const QString path = ts.Folder.filePath("mine");
    creator->ChooseFile = [&](bool save) { return save ? path : QString(); };
    creator->MnuSaveAs->trigger();
    EXPECT_TRUE(ts.Prompts().History.empty());
    const QByteArray written = ts.ReadFile("mine.CYS");
    EXPECT_TRUE(written.contains("Total Cycles ~ 3\r\n"));
    EXPECT_LT(written.indexOf("Microns    ~20"), written.indexOf("Microns    ~10"));
    EXPECT_LT(written.indexOf("Microns    ~10"), written.indexOf("Microns    ~5"));
    EXPECT_EQ(editor->findChild<QLineEdit*>("TxtCycle")->text(), path + ".CYS");
    creator->close();
    UnloadMainWindow(st);
}

TEST(CycleCreatorE2e, CamButtonShowsThePanelWhoseBrightnessReachesTheCamera) {
    TestStation ts;
    Station& st = *ts;
    ASSERT_TRUE(LoadMainWindow(st));
    Auto_Form3& side = GetAuto_Form3(st);
    QTest::mouseClick(side.BtnPLOAD, Qt::LeftButton);
    Auto_Form1* camera = st.windows.Find<Auto_Form1>();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->isVisible());
    auto type = [&](const char* value) {
        QTest::mouseDClick(camera->TxtBrightVal, Qt::LeftButton);
        ASSERT_FALSE(camera->TxtBrightVal->isReadOnly());
        QTest::keyClicks(camera->TxtBrightVal, value);
        QTest::keyClick(camera->TxtBrightVal, Qt::Key_Return);
    };
    type("100");
    const double darker = MeanGrey(st.platform.SimCamera->LiveFrame());
    type("200");
    EXPECT_EQ(camera->ScrBright->value(), 200);
    EXPECT_EQ(st.platform.SimCamera->GetVideoValues().Brightness, 200);
    EXPECT_GT(MeanGrey(st.platform.SimCamera->LiveFrame()), darker + 10);
    UnloadMainWindow(st);
}
