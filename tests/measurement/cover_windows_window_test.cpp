/*
 * Checks the cover that lies over the main view during a measurement, and the toolbar window with
 * the fit results. The fixture puts recorders in place of the key dispatch and the view's press
 * handler; both add to one order list, so a test can tell which came first. ShowBusyCover and
 * ShowProcessOver put the cover up, and CoverWindow returns null once a hide, a click or a report
 * has taken it down. The toolbar test makes its own stations, because the setting must be in place
 * before the window is made.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "core/window/main_window_services.h"
#include "measurement/cover_windows.h"
#include "measurement/measurement_services.h"
#include "test_support.h"

namespace {

struct Cover : ::testing::Test {
    TestStation ts;
    Station& st = *ts;
    std::vector<int> keys;
    struct Press {
        int button, shift;
        double x, y;
    };
    std::vector<Press> presses;
    std::vector<QString> order;  // what happened, in order

    void SetUp() override {
        RecordDispatchedKeys(
            st,
            [this](int code, int) {
                keys.push_back(code);
                order.push_back("key");
            },
            DispatchedKeys::Characters);
        st.events.MeasuringViewPress = [this](int b, int s, double x, double y) {
            presses.push_back({b, s, x, y});
            order.push_back("press");
        };
        // Differs in size and colour from the red 32 x 16 "over.bmp" written later, so a test can
        // tell which of the two the cover shows.
        st.measurement.MeasuringPicture = QImage(64, 48, QImage::Format_RGB32);
        st.measurement.MeasuringPicture.fill(Qt::darkGray);
    }
};

TEST_F(Cover, ShowsTheGrabbedPictureAndTheProgressBar) {
    ShowBusyCover(st);
    mains1* cover = CoverWindow(st);
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->objectName(), "mains1");
    EXPECT_EQ(cover->Picture, st.measurement.MeasuringPicture);
    EXPECT_EQ(cover->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(st.measurement.Progress.Visible);
    HideBusyCover(st);
    EXPECT_EQ(CoverWindow(st), nullptr);
}

TEST_F(Cover, AClickForwardsThePressThenSendsSpaceAndCloses) {
    ShowBusyCover(st);
    mains1* cover = CoverWindow(st);
    ASSERT_NE(cover, nullptr);
    // The press must arrive as button 1 with shift 1 and with the point unchanged, (30, 40).
    QTest::mouseClick(cover, Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 40));
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].button, 1);
    EXPECT_EQ(presses[0].shift, 1);
    EXPECT_EQ(presses[0].x, 30);
    EXPECT_EQ(presses[0].y, 40);
    EXPECT_EQ(keys, std::vector<int>{32});
    // The press has to come before the space, so that whatever the space sets going finds the
    // click already handled.
    EXPECT_EQ(order, (std::vector<QString>{"press", "key"}));
    EXPECT_EQ(CoverWindow(st), nullptr);
}

TEST_F(Cover, TypingWorksAsOnTheMainWindow) {
    ShowBusyCover(st);
    mains1* cover = CoverWindow(st);
    ASSERT_NE(cover, nullptr);
    // A plain U key arrives as a small 'u', while the typed 'A' keeps its case: the characters are
    // dispatched, not the key numbers.
    QTest::keyClick(cover, Qt::Key_U);
    QTest::keyClick(cover, Qt::Key_Escape);
    QTest::keyClick(cover, 'A');
    EXPECT_EQ(keys, (std::vector<int>{'u', 27, 'A'}));
    EXPECT_NE(CoverWindow(st), nullptr);  // keys leave the cover up
}

TEST_F(Cover, ProcessOverShowsTheOverPictureAndBeeps) {
    QImage over(32, 16, QImage::Format_RGB32);
    over.fill(Qt::red);
    // Saved before the call, since the cover takes its picture from this file when the process is
    // over.
    ASSERT_TRUE(over.save(st.FilePath("over.bmp"), "BMP"));
    ShowProcessOver(st);
    ASSERT_NE(CoverWindow(st), nullptr);
    EXPECT_EQ(st.measurement.ProcessOverShown, 1);
    EXPECT_EQ(ts.Prompts().Beeps, 1);
    EXPECT_EQ(CoverWindow(st)->Picture.size(), QSize(32, 16));
    EXPECT_EQ(CoverWindow(st)->Picture.pixel(3, 3), QColor(Qt::red).rgb());
    EXPECT_FALSE(st.measurement.Progress.Visible);  // the run is over: no bar across the view
    // Hiding also resets ProcessOverShown to 0, so the second showing below starts from a clear
    // state.
    HideBusyCover(st);
    EXPECT_EQ(st.measurement.ProcessOverShown, 0);
    EXPECT_EQ(CoverWindow(st), nullptr);

    // Without the picture file the cover keeps the grabbed picture.
    QFile::remove(st.FilePath("over.bmp"));
    ShowProcessOver(st);
    ASSERT_NE(CoverWindow(st), nullptr);
    EXPECT_EQ(CoverWindow(st)->Picture, st.measurement.MeasuringPicture);
}

TEST_F(Cover, ACannotMeasureReportClosesTheCover) {
    ShowBusyCover(st);
    ReportCannotMeasure(st);
    EXPECT_EQ(CoverWindow(st), nullptr);
}

TEST(Toolbar, HoldsTheFitResultsAndTheStraightFitChoice) {
    // Slot 78 decides the check box at creation: 0 leaves it clear and 1 checks it.
    for (double slot78 : {0.0, 1.0}) {
        TestStation ts;
        Station& st = *ts;
        st.definitions.GeneralSettings[78] = slot78;
        main14& w = ToolbarWindow(st);
        EXPECT_EQ(&w, &ToolbarWindow(st));  // one window, made on first use
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.windowTitle(), "ToolBar Window");
        ASSERT_EQ(w.findChild<QCheckBox*>("Check1"), w.Check1);
        EXPECT_EQ(w.Check1->text(), "S");
        EXPECT_EQ(w.Check1->toolTip(), "Click Here for Straight Fits Only");
        EXPECT_EQ(w.Check1->isChecked(), slot78 == 1);
        ASSERT_EQ(w.findChild<QListWidget*>("lstResults"), w.lstResults);
        EXPECT_EQ(w.lstResults->selectionMode(), QAbstractItemView::MultiSelection);
    }
}

}  // namespace
