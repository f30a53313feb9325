#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "core/core_services.h"
#include "core/information_box.h"
#include "core/window/menu_actions.h"
#include "reports/reports_services.h"
#include "test_support.h"

namespace {

TEST(SmallServices, TheInformationBoxIsOneWindowThatDoesNotWait) {
    TestStation ts(false);
    ShowInformation(*ts, "first");
    // Back at once, with the box showing and nothing asked.
    FrmMSG* box = ts->windows.Find<FrmMSG>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ts.Prompts().History.empty());
    EXPECT_EQ(box->windowTitle(), "Girvomat Information");
    EXPECT_EQ(box->lblHeading->text(), "nformation");
    EXPECT_EQ(box->BtnOK->text(), "OK");
    EXPECT_TRUE(box->BtnOK->isDefault());
    EXPECT_EQ(box->lblinfo->text(), "first");
    // The next message replaces the text of the same window.
    ShowInformation(*ts, "second");
    EXPECT_EQ(ts->windows.Find<FrmMSG>(), box);
    EXPECT_EQ(box->lblinfo->text(), "second");
    EXPECT_EQ(QApplication::topLevelWidgets().count(box), 1);
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FrmMSG" && w->isVisible()) ++boxes;
    EXPECT_EQ(boxes, 1);
}

TEST(SmallServices, EscEnterAndOkCloseTheInformationBox) {
    TestStation ts(false);
    const std::function<void(FrmMSG&)> closers[] = {
        [](FrmMSG& b) { QTest::keyClick(&b, Qt::Key_Escape); },
        [](FrmMSG& b) { QTest::keyClick(&b, Qt::Key_Return); },
        [](FrmMSG& b) { QTest::keyClick(&b, Qt::Key_Enter); },
        [](FrmMSG& b) { QTest::mouseClick(b.BtnOK, Qt::LeftButton); },
        // The keys reach the box whichever of its controls has the focus.
        [](FrmMSG& b) { QTest::keyClick(b.BtnOK, Qt::Key_Escape); },
    };
    for (size_t i = 0; i < std::size(closers); ++i) {
        SCOPED_TRACE(i);
        ShowInformation(*ts, "text " + QString::number(i));
        QPointer<FrmMSG> box = ts->windows.Find<FrmMSG>();
        ASSERT_TRUE(box && box->isVisible());
        closers[i](*box);
        EXPECT_TRUE(box.isNull() || !box->isVisible());
        // Closed, the next message shows a box again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(ts->windows.Find<FrmMSG>(), nullptr);
    }
}

TEST(SmallServices, TheOverlayDeviceAnswersNothing) { EXPECT_EQ(MciCommand("freeze vb  wait "), ""); }

TEST(SmallServices, UserBatchRunsFromTheProgramFolderAndAMissingOneIsReportedOnce) {
    TestStation ts(false);
    RunUserBatch(*ts);
    RunUserBatch(*ts);
    ASSERT_EQ(ts.Prompts().History.size(), 1u);
    EXPECT_TRUE(ts.Prompts().History[0].Text.contains("your.bat"));
    ts.WriteFile("your.bat", "echo ran > ran.txt\n");
    RunUserBatch(*ts);
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo::exists(ts->FilePath("ran.txt")); }));
}

TEST(SmallServices, AboutBox) {
    TestStation ts(false);
    abou box(*ts);
    EXPECT_EQ(box.windowTitle(), "ABOUT US");
    EXPECT_EQ(box.VerDetails->text(), QString("Version: %1.%2.%3")
                                          .arg(STATION_VERSION_MAJOR)
                                          .arg(STATION_VERSION_MINOR)
                                          .arg(STATION_VERSION_PATCH));
    EXPECT_TRUE(box.Text5->text().startsWith("Date: "));
    EXPECT_TRUE(box.Text5->isReadOnly());
    box.show();
    QTest::keyClick(&box, Qt::Key_Escape);
    EXPECT_FALSE(box.isVisible());
}

}  // namespace
