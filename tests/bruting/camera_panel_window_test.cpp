// The camera, light and jog panel: typed and scrolled brightness and contrast reach the camera,
// the magnifier switch, the Y-line slider and the command buttons.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "bruting/auto_form1.h"
#include "bruting/side_panel_widgets.h"
#include "core/core_services.h"
#include "core/window/main_window_services.h"
#include "core/window/main1.h"
#include "platform/sim/sim_camera.h"
#include "test_support.h"

namespace {

class CameraPanel : public ::testing::Test {
protected:
    void SetUp() override {
        st.core.StartupDoneFlag = true;
        RecordDispatchedKeys(st, [this](int code, int) { keys.push_back(code); }, DispatchedKeys::Characters);
    }
    Auto_Form1& Panel() {
        Auto_Form1& w = st.windows.Get<Auto_Form1>(st);
        w.show();
        return w;
    }
    VideoValues Camera() { return st.platform.SimCamera->GetVideoValues(); }
    // Double click into the box, type, Enter: as the operator edits it.
    void Type(QLineEdit* box, const QString& text) {
        QTest::mouseDClick(box, Qt::LeftButton);
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    TestStation ts;
    Station& st = *ts;
    std::vector<int> keys;
};

TEST_F(CameraPanel, TypedValuesReachTheCameraOnlyWithinTheScrollRange) {
    Auto_Form1& w = Panel();
    w.ScrBright->setValue(120);
    w.ScrContrast->setValue(140);
    ASSERT_EQ(Camera().Brightness, 120);
    struct Case {
        const char* typed;
        bool brightness;
        int applied;        // the scroll bar and the camera afterwards
        const char* shown;  // the box afterwards
    } cases[] = {
        {"200", true, 200, "200"},  {"300", true, 200, "200"}, {"-5", true, 200, "200"},
        {"abc", true, 200, "200"},  {"0", true, 0, "0"},       {"255", false, 255, "255"},
        {"256", false, 255, "255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* box = c.brightness ? w.TxtBrightVal : w.TxtContrastVal;
        QScrollBar* bar = c.brightness ? w.ScrBright : w.ScrContrast;
        Type(box, c.typed);
        EXPECT_EQ(bar->value(), c.applied);
        EXPECT_EQ(c.brightness ? Camera().Brightness : Camera().Contrast, c.applied);
        EXPECT_EQ(st.definitions.Calibration2[c.brightness ? 28 : 29], c.applied);
        EXPECT_EQ(box->text(), c.shown);
        EXPECT_TRUE(box->isReadOnly());
    }
}

TEST_F(CameraPanel, LoadAppliesTheValuesOnlyOnceStartUpIsDone) {
    VideoValues start = Camera();
    start.Brightness = 77;
    st.platform.SimCamera->SetVideoValues(start);
    st.core.StartupDoneFlag = false;
    st.windows.Get<Auto_Form1>(st);
    EXPECT_EQ(Camera().Brightness, 77);

    st.windows.Release<Auto_Form1>();
    ProcessEventsFor(10);
    st.core.StartupDoneFlag = true;
    Auto_Form1& w = st.windows.Get<Auto_Form1>(st);
    EXPECT_EQ(Camera().Brightness, w.ScrBright->value());
    EXPECT_EQ(Camera().Contrast, w.ScrContrast->value());
}

TEST_F(CameraPanel, TwoClicksOnTheCentreReturnTheMagnifierToItsFirstVisibility) {
    main1& m = GetMain1(st);
    m.show();
    QWidget* magnifier = m.findChild<QWidget*>("magnify_");
    if (!magnifier) {
        magnifier = new QLabel(&m);
        magnifier->setObjectName("magnify_");
    }
    Auto_Form1& w = Panel();
    for (const bool first : {false, true}) {
        SCOPED_TRACE(first);
        magnifier->move(40, 50);
        magnifier->setVisible(first);
        QTest::mouseClick(w.center_, Qt::LeftButton);
        EXPECT_EQ(st.View().MagnifierShown(), !first);
        EXPECT_TRUE(w.CenterPicture.endsWith(first ? "images/center.jpg" : "images/center_.jpg"))
            << w.CenterPicture.toStdString();
        QTest::mouseClick(w.center_, Qt::LeftButton);
        EXPECT_EQ(st.View().MagnifierShown(), first);
        // Shown by the panel, it sits at the top left corner.
        if (!first) EXPECT_EQ(magnifier->pos(), QPoint(0, 0));
    }
}

TEST_F(CameraPanel, SliderSetsTheYLineAngleAndButtonsHandOnTheirKeys) {
    Auto_Form1& w = Panel();
    w.FlatScrollBar1->setValue(35);
    EXPECT_EQ(w.Label1->text(), " Ang= 35");
    EXPECT_FLOAT_EQ(st.stonemodel.YLineAngle, 35);
    QTest::mouseClick(w.Command1[0], Qt::LeftButton);
    QTest::mouseClick(w.Command1[1], Qt::LeftButton);
    QTest::keyClick(&w, 'k');
    EXPECT_EQ(keys, (std::vector<int>{1, 'A', 'V', 'k'}));
    EXPECT_EQ(w.Command1[0]->text(), "Measure- \"A\"");
    EXPECT_EQ(w.Command1[1]->text(), "Entry-\"V\"");
}

}  // namespace
